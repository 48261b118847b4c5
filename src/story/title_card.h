#pragma once
// A text typeset once and shown centred on a white (or black) window until
// a key other than F9 or F10 is pressed.
#include <cstddef>
#include <functional>
#include <string>

#include "sprites/sprite.h"
#include "util/Basis/Screen.h"

class TitleCard : public Basis::Screen {
 public:
  // dark: light text on black; otherwise black text on white. The text may
  // carry the typesetter's markup.
  TitleCard(const std::string& text, bool dark);

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  SpriteRef sprite;
  bool dark;
};

// At most this much of a message file is read, already more than a card
// shows legibly: the card shrinks the whole text until it fits.
constexpr size_t kMessageMaxBytes = size_t(16) << 10;

// The text of a message file, whatever the file is (a pipe or a FIFO too,
// see read_named_file): each line followed by "\n". Empty when the file
// cannot be read or is over kMessageMaxBytes (logged), or when stop (when
// given) ended the wait for it.
std::string read_message_text(const std::string& file_name,
                              const std::function<bool()>& stop = {});
