#pragma once
// The start-up sequences of the story's screens: the intros, the message
// card and the tutorial, between fades and loading screens. The loading
// screen lives above this layer, so the caller hands it in: wait(phase,
// under) allows that phase, shows a loading screen over `under` (may be
// null) until it is loaded, and answers true when the user quit everything
// meanwhile. A sequence stops when the user quits everything during one of
// its loading screens; a window close during any other of its screens ends
// only that screen.
#include <functional>
#include <memory>
#include <string>

#include "story/intro.h"

namespace Basis {
class Screen;
}

using WaitForPhase = std::function<bool(unsigned phase, Basis::Screen* under)>;

// The normal start (pause: white until Space first): phase 2, the two
// intros, then phase 4 over the held product intro. Returns that intro,
// silenced, for the menu of teams to take its letters; null when the user
// quit everything during loading (pause still shows its white first).
std::unique_ptr<IntroOrmik> run_start_intros(bool pause, const WaitForPhase& wait);
// "intro": both intros between fades; the product intro runs on held until
// a key, then fades to white.
void run_intro_mode(const WaitForPhase& wait);
// "message" and "intro-message": the file's text on a light card until a
// key (after the intros: shown and taken away by fades, Space ends it).
// False, with "Pass a message to message mode." on the error stream, when
// the file gives no text. An end requested while the file is awaited ends
// the mode as a quit.
bool run_message_mode(const std::string& file_name, bool after_intros, const WaitForPhase& wait);
// "tutorial": phase 5, then the tutorial.
void run_tutorial_mode(const WaitForPhase& wait);
