#pragma once
// Encodes small Ogg Vorbis files for tests with libvorbisenc, so no audio is
// taken from anywhere: each channel is given as a function of the frame. The
// synthesiser of the shipped sounds writes its files with the same encoder.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace ogg_fixture {

// The Ogg bytes of frames frames of channels channels at rate, with
// value(channel, frame) as the signal, handed to the encoder chunk frames at
// a time into a stream of the given serial. Empty when the encoder refuses
// the format or quality.
inline std::string encode_vorbis(int channels, long rate, long frames,
                                 const std::function<float(int, long)>& value, float quality,
                                 int serial, long chunk) {
  std::string bytes;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return bytes;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comm, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comm);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  auto put = [&](const ogg_page& p) {
    bytes.append(reinterpret_cast<const char*>(p.header), size_t(p.header_len));
    bytes.append(reinterpret_cast<const char*>(p.body), size_t(p.body_len));
  };
  while (ogg_stream_flush(&os, &og) != 0) put(og);
  long done = 0;
  bool eos = false;
  while (!eos) {
    long n = std::min(chunk, frames - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (int c = 0; c < channels; ++c)
        for (long i = 0; i < n; ++i) buf[c][i] = value(c, done + i);
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return bytes;
}

// encode_vorbis in 1024-frame chunks with a fixed serial; aborts when the
// encoder refuses.
inline std::string encode(int channels, long rate, long frames,
                          const std::function<float(int, long)>& value, float quality = 0.6f) {
  std::string bytes = encode_vorbis(channels, rate, frames, value, quality, 12345, 1024);
  if (bytes.empty()) abort();
  return bytes;
}

inline void write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A sine of the given frequency in cycles per frame, scaled.
inline std::function<float(int, long)> sine(double per_frame, float gain = 0.5f) {
  return [=](int, long i) { return gain * float(std::sin(2 * M_PI * per_frame * double(i))); };
}

}  // namespace ogg_fixture
