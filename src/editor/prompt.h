#pragma once
// The editor's one-line text prompt (edits a string in place, completes
// against options, can insist on one of them) and the field editor that
// shows a record's fields as name/value lines and edits one value at a
// time through a prompt, applying every change at once.
#include <string>
#include <vector>

#include "core/text_data.h"
#include "editor/ifmode.h"
#include "editor/param_text.h"

class E_Poly;
struct E_Constraint;
struct E_PortalSide;
struct E_Gem;

class OptionProvider {
 public:
  virtual ~OptionProvider() = default;
  virtual std::vector<std::string> get_options(const std::string& prefix) = 0;
};

// The entries that begin with the prefix, in list order (case-sensitive).
class ListOptionProvider : public OptionProvider {
 public:
  explicit ListOptionProvider(std::vector<std::string> list) : list(std::move(list)) {}
  std::vector<std::string> get_options(const std::string& prefix) override;
  std::vector<std::string> list;
};

class IFMPrompt : public IFMode {
 public:
  std::string title;        // shown at the right end of the bar
  std::string* target;      // edited in place; not owned
  std::string saved_text;   // restored on cancel
  OptionProvider* option_provider;  // may be null; the opener frees it
  bool must_choose_option;
  bool warn;                // red bar (the save prompt)
  uint32_t cursor = 0;      // insertion point in bytes
  bool cancelled = true;    // false only once accepted
  double blink = 0.0;       // cursor glow phase in [0, 1)

  IFMPrompt(std::string title, std::string* target, OptionProvider* option_provider, bool must_choose_option,
            bool warn);
  ~IFMPrompt() override;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;

 private:
  void accept(IFModeController* con);
  void cancel(IFModeController* con);
};

// Reads and writes an object's fields as text pairs; never owns the object.
class Extractable {
 public:
  virtual ~Extractable() = default;
  virtual bool input(const ParamList& in) = 0;
  virtual void extract(ParamList& out) = 0;
};

class ExtractablePoly : public Extractable {
 public:
  explicit ExtractablePoly(E_Poly* poly);
  bool input(const ParamList& in) override;
  void extract(ParamList& out) override;
  E_Poly* poly;
};

// Any record with a distribute() over its fields.
template <typename T>
class Distributable : public Extractable {
 public:
  explicit Distributable(T* val) : val(val) { ASSERT(val); }
  bool input(const ParamList& in) override {
    InputData reader(in);
    val->distribute(reader);
    return !reader.failed;
  }
  void extract(ParamList& out) override {
    ParamList list;
    // Exact numbers, as the level text writes them: editing one field
    // never rounds another.
    ExactExtract writer(list);
    val->distribute(writer);
    out = std::move(list);
  }
  T* val;
};

class IFMData : public IFMode {
 public:
  uint32_t current_field = 0;
  ParamList fields;   // being edited
  Extractable* target;  // owned
  ParamList good;     // the last list the object accepted
  ParamList applied;  // the list as last offered to the object

  explicit IFMData(Extractable* target);
  ~IFMData() override;
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;
};
