#include "story/startup.h"

#include "core/log.h"
#include "story/fade.h"
#include "story/title_card.h"
#include "story/tutorial.h"
#include "util/Basis/Basis.h"

namespace {

// Runs the screen; true when the user quit everything during it.
bool run(Basis::Screen* s) {
  bool quit_all = false;
  Basis::run(s, &quit_all);
  return quit_all;
}

// White until Space, then one more second.
bool wait_in_white() {
  Fade f(1, nullptr, true);
  return run(&f);
}

// The maker intro, then the product intro (its run time or a key); the
// product intro is returned held. Null when the user quit everything.
std::unique_ptr<IntroOrmik> run_both_intros() {
  {
    Intro maker;
    if (run(&maker)) return nullptr;
  }
  auto product = std::make_unique<IntroOrmik>();
  if (run(product.get())) return nullptr;
  product->hold = true;
  return product;
}

}  // namespace

std::unique_ptr<IntroOrmik> run_start_intros(bool pause, const WaitForPhase& wait) {
  if (wait(2, nullptr)) return nullptr;
  if (pause && wait_in_white()) return nullptr;
  std::unique_ptr<IntroOrmik> product = run_both_intros();
  if (!product) return nullptr;
  for (Letter& l : product->letters) l.sound = nullptr;  // the menu keeps them silent
  if (wait(4, product.get())) return nullptr;
  return product;
}

void run_intro_mode(const WaitForPhase& wait) {
  if (wait(2, nullptr)) return;
  if (wait_in_white()) return;
  std::unique_ptr<IntroOrmik> product = run_both_intros();
  if (!product) return;
  if (run(product.get())) return;  // held: until a key
  Fade out(1, product.get(), false);
  run(&out);
}

bool run_message_mode(const std::string& file_name, bool after_intros, const WaitForPhase& wait) {
  const std::string text = read_message_text(file_name);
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
  if (wait_in_white()) return true;
  std::unique_ptr<IntroOrmik> product = run_both_intros();
  if (!product) return true;
  {
    Fade out(1, product.get(), false);
    if (run(&out)) return true;
  }
  Fade in(0, &card, false);
  if (run(&in)) return true;
  Fade hold(1, &card, true);
  run(&hold);
  return true;
}

void run_tutorial_mode(const WaitForPhase& wait) {
  if (wait(5, nullptr)) return;
  Tutorial tutorial;
  run(&tutorial);
}
