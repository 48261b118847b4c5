#pragma once
// The two start-up intros. Intro: on white, five coloured beams flood the
// letters of the maker's name one after another, each flashing with its
// own sound; it ends after seven seconds (fading to white) or on any key.
// IntroOrmik: the letters of the product name fade in from white, each
// trailing a wandering tail, and sound left to right; it ends after 5.5 s
// unless held, or on any key. Its letters pass on to the menu of teams.
#include <memory>
#include <vector>

#include "Sound/sample_nodes.h"
#include "story/intro_model.h"
#include "teams/team_menu.h"
#include "util/Basis/Screen.h"

class Intro : public Basis::Screen {
 public:
  Intro();
  ~Intro() override;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  std::vector<Beam> beams;
  Vector2f view_center = Vector2f(7.0f, 1.0f);
  float view_scale = 10.0f;  // grid units per view unit
  std::vector<std::unique_ptr<Sound::SampleNode>> sounds;  // one per letter
  float time = -1.4f;
};

class IntroOrmik : public Basis::Screen {
 public:
  IntroOrmik();
  ~IntroOrmik() override;

  void update(float dt) override;
  void handle_event(const SDL_Event& event) override;
  void draw() override;

  std::vector<Letter> letters;
  std::vector<std::unique_ptr<Sound::SampleNode>> sounds;
  Vector2f view_center = Vector2f(0.0f, 0.0f);
  float view_scale = 2.5f;  // sprite units per view unit
  float acc = 0.0f;
  float time = 0.0f;
  bool hold = false;
};

// The intro's letters as the menu of teams steps and draws them; the intro
// must outlive what is returned.
MenuLetters menu_letters(IntroOrmik& intro);

// A sample node on the manifest's sample of that name (silent when it is
// missing), feeding both game-sound buses.
std::unique_ptr<Sound::SampleNode> intro_sound(const std::string& name);
