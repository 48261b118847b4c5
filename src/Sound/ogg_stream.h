#pragma once
// Decoding Ogg Vorbis from the program's in-memory streams: a read-only
// callback set (no seek, so the decoder treats the stream as unseekable).
#include <istream>

#include <vorbis/vorbisfile.h>

namespace Sound {

// Opens vf on the stream; 0 on success, else libvorbisfile's error code.
int open_vorbis(OggVorbis_File* vf, std::istream* in);

}  // namespace Sound
