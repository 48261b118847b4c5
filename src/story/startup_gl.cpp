#include "story/startup.h"

#include "core/log.h"
#include "story/fade.h"
#include "story/title_card.h"
#include "story/tutorial.h"
#include "util/Basis/Basis.h"

namespace {

// Runs the screen to its end. Only the loading screens report a quit-all: a
// window close during any other screen of a sequence ends that screen and
// the sequence goes on.
void run(Basis::Screen* s) { Basis::run(s, nullptr); }

// White until Space, then one more second.
void wait_in_white() {
  Fade f(1, nullptr, true);
  run(&f);
}

// The maker intro, then the product intro (its run time or a key); the
// product intro is returned held.
std::unique_ptr<IntroOrmik> run_both_intros() {
  {
    Intro maker;
    run(&maker);
  }
  auto product = std::make_unique<IntroOrmik>();
  run(product.get());
  product->hold = true;
  return product;
}

}  // namespace

std::unique_ptr<IntroOrmik> run_start_intros(bool pause, const WaitForPhase& wait) {
  const bool quit = wait(2, nullptr);
  if (pause) wait_in_white();  // shown even after a quit-all
  if (quit) return nullptr;
  std::unique_ptr<IntroOrmik> product = run_both_intros();
  for (Letter& l : product->letters) l.sound = nullptr;  // the menu keeps them silent
  if (wait(4, product.get())) return nullptr;
  return product;
}

void run_intro_mode(const WaitForPhase& wait) {
  if (wait(2, nullptr)) return;
  wait_in_white();
  std::unique_ptr<IntroOrmik> product = run_both_intros();
  run(product.get());  // held: until a key
  Fade out(1, product.get(), false);
  run(&out);
}

bool run_message_mode(const std::string& file_name, bool after_intros, const WaitForPhase& wait) {
  // A FIFO's writer is waited for until an end signal or a window close;
  // the mode then ends as after a quit.
  const std::string text = read_message_text(file_name, Basis::end_or_close_requested);
  if (Basis::end_requested()) return true;
  if (text.empty()) {
    log_error() << "Pass a message to message mode." << std::endl;
    return false;
  }
  if (!after_intros) {
    if (wait(0, nullptr)) return true;
    TitleCard card(text, false);
    run(&card);
    return true;
  }
  if (wait(2, nullptr)) return true;
  TitleCard card(text, false);
  wait_in_white();
  std::unique_ptr<IntroOrmik> product = run_both_intros();  // held before the fade
  {
    Fade out(1, product.get(), false);
    run(&out);
  }
  Fade in(0, &card, false);
  run(&in);
  Fade hold(1, &card, true);
  run(&hold);
  return true;
}

void run_tutorial_mode(const WaitForPhase& wait) {
  if (wait(5, nullptr)) return;
  Tutorial tutorial;
  run(&tutorial);
}
