#include "Sound/ogg_stream.h"

#include <cerrno>

#include "core/assert.h"

namespace Sound {

namespace {

// The decoder clears errno before reading and takes 0 with errno set as an
// error, 0 without it as the end of the stream.
size_t read_stream(void* ptr, size_t size, size_t count, void* source) {
  std::istream* in = static_cast<std::istream*>(source);
  ASSERT(in);
  if (in->bad()) {
    errno = EBADF;
    return 0;
  }
  if (in->eof()) return 0;
  in->read(static_cast<char*>(ptr), std::streamsize(size * count));
  return size_t(in->gcount());
}

}  // namespace

int open_vorbis(OggVorbis_File* vf, std::istream* in) {
  ov_callbacks callbacks;
  callbacks.read_func = read_stream;
  callbacks.seek_func = nullptr;
  callbacks.close_func = nullptr;
  callbacks.tell_func = nullptr;
  return ov_open_callbacks(in, vf, nullptr, 0, callbacks);
}

}  // namespace Sound
