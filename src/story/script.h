#pragma once
// Cut-scene scripts: the text format of the story scenes, its parser, the
// resource that finds and parses one named script on the loader thread,
// and the registry of loaded scripts by name.
//
// A script is a list of directions separated by blank lines. In a
// direction, "<Actor:value>" moves an actor (the room, or one of the three
// characters), "(..##.) Speaker: text" is a spoken line whose balloon spans
// the '#' columns, "[##] text" is narration, and "#" starts a comment. A
// file may hold several scripts as sections, each under a header
// "--- name ---"; the next line beginning with '-' ends a section.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "core/loader.h"

// The actors a direction can place.
extern const std::string ActorRoom;  // "Room"
extern const std::string ActorProf;  // "Prof"
extern const std::string ActorKid1;  // "Kid1"
extern const std::string ActorKid2;  // "Kid2"

// One spoken or narrated line.
struct CutLine {
  std::string speaker;  // empty for narration; without the "~"
  std::string text;     // as written, variables still in braces
  int32_t from = 0;     // first '#' column of the directive
  int32_t to = 0;       // one past the last '#' of the first run
  int32_t of = 0;       // the directive's length: the number of columns
  bool mirror = false;  // the speaker was written "~Name"
};

// One step of a script: where the actors go and what is said meanwhile.
struct CutDirection {
  std::map<std::string, std::string> settings;  // actor to room, position, "exit-up" or "pad"
  std::vector<CutLine> lines;
  bool wait = false;  // set on every parsed direction: wait for the advance key
};

using CutScript = std::vector<CutDirection>;

// Clears out and parses the named section of the stream into it (the whole
// stream when section is empty). False only when a named section is not
// there. Bad lines are reported on the warning log and dropped.
bool load_cut_script(std::istream* in, CutScript& out, const std::string& section);

// Looks for a script by name in the game's "dialog" folder: first as the
// whole file of that name, then, splitting the name at its dashes from the
// left, as a section of a shorter file ("oracle-gem-greed": the file
// "oracle-gem-greed", then section "gem-greed" of "oracle"). Out stays
// empty when nothing provides it.
void find_cut_script(const std::string& name, CutScript& out);

// Loaded scripts by name; only scripts with at least one direction. The
// lists live in their resources and never change once registered.
std::map<std::string, const CutScript*>& cut_scripts();

// Calls f with each of the 22 story moments, in story order.
void for_each_cutscene_tag(const std::function<void(std::string)>& f);

// A script resource: parsed on the loader thread, registered on the main
// thread.
class LoadableCutScript : public Loadable {
 public:
  LoadableCutScript(unsigned phase, const std::string& name);

  std::string trace_name() const override { return "script " + name; }
  void do_threaded_loading() override;
  void do_mainthread_cleanup(bool& again) override;

  CutScript script;
  const std::string name;
};
