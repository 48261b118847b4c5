#pragma once
// One music track streamed from "%GAME%/music/NAME.ogg", decoded as it plays
// and looped for ever by reopening the file at its end. A source node: no
// inputs, outputs "l" and "r". It may be built on a worker thread while it
// is connected to nothing; a track that is not upstream of the output is not
// computed, so it pauses where it is.
#include <istream>
#include <memory>
#include <string>

#include <vorbis/vorbisfile.h>

#include "Sound/node.h"

namespace Sound {

class VorbisNode : public Node {
 public:
  explicit VorbisNode(const std::string& name);
  ~VorbisNode() override;
  void compute() override;

  // Whether a decoder is open; false once opening or reopening failed, after
  // which the node is silent.
  bool playing() const { return vf != nullptr; }

  BlockPort l{this, "l"};
  BlockPort r{this, "r"};

 private:
  void drop_decoder();

  std::string name;
  std::unique_ptr<OggVorbis_File> vf;
  std::unique_ptr<std::istream> stream;
  // Frames decoded since the file was last opened: a file that ends with
  // none is not reopened again and again.
  long frames_since_open = 0;
};

}  // namespace Sound
