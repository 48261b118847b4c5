/*
 * Streams one music track into the l and r blocks. compute decodes until the block is full; at the
 * end of the file it clears the stream's flags, seeks to the start and reopens the decoder. The
 * block is padded with zeros once vf is gone after a failure, or after a read error.
 */
#include "Sound/vorbis_node.h"

#include "Sound/ogg_stream.h"
#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"

namespace Sound {

VorbisNode::VorbisNode(const std::string& name)
    : name(name), vf(std::make_unique<OggVorbis_File>()) {
  stream = GameData::read(GamePath(P_GAME, "music", name + ".ogg"));
  if (!stream) {
    log_error() << "Error getting music file '" << name << "'." << std::endl;
    vf.reset();
    return;
  }
  if (open_vorbis(vf.get(), stream.get()) != 0) {
    log_error() << "Error opening file '" << name << "'." << std::endl;
    vf.reset();
  }
}

VorbisNode::~VorbisNode() {
  disconnect_outputs();
  if (vf) ov_clear(vf.get());
}

void VorbisNode::drop_decoder() {
  ov_clear(vf.get());
  vf.reset();
}

void VorbisNode::compute() {
  int read = 0;
  while (vf && read < AudioBufferLength) {
    float** decode = nullptr;
    int section = 0;
    // Asks for at most the room left in the block, so n never overruns l and r.
    long n = ov_read_float(vf.get(), &decode, AudioBufferLength - read, &section);
    if (n < 0) {
      log_error() << "Vorbis playback error." << std::endl;
      break;
    }
    if (n == 0) {
      if (frames_since_open == 0) {
        // Reopening would only find the same nothing.
        log_error() << "Music file '" << name << "' holds no sound." << std::endl;
        drop_decoder();
        break;
      }
      ov_clear(vf.get());
      // The last read left the stream's end-of-file state set; clearing it lets seekg and the next
      // read callback start again from the beginning.
      stream->clear();
      stream->seekg(0);
      frames_since_open = 0;
      if (open_vorbis(vf.get(), stream.get()) != 0) {
        log_error() << "Error re-opening file." << std::endl;
        vf.reset();
      }
      continue;
    }
    ASSERT(n <= long(AudioBufferLength - read));
    vorbis_info* info = ov_info(vf.get(), section);
    ASSERT(info);
    ASSERT(info->channels > 0);
    int src_l = 0;
    int src_r = 0;
    // Mono goes to both sides from channel 0. Stereo uses channels 0 and 1, and wider files take
    // the right side from channel 1 (four channels) or channel 2.
    if (info->channels == 2) {
      src_r = 1;
    } else if (info->channels > 2) {
      log_warning() << "Vorbis has too darn many channels." << std::endl;
      src_r = info->channels == 4 ? 1 : 2;
    }
    ASSERT(decode);
    ASSERT(decode[src_l]);
    ASSERT(decode[src_r]);
    for (long i = 0; i < n; ++i) {
      l.value[read + int(i)] = decode[src_l][i];
      r.value[read + int(i)] = decode[src_r][i];
    }
    read += int(n);
    frames_since_open += n;
  }
  for (int i = read; i < AudioBufferLength; ++i) {
    l.value[i] = 0;
    r.value[i] = 0;
  }
}

}  // namespace Sound
