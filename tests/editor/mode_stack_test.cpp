// The mode stack's dispatch orders, and the text prompt and field editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_records.h"
#include "editor/ifmode.h"
#include "editor/prompt.h"
#include "mode_test_util.h"

namespace editor_mode_stack_test {

namespace {

// Every Probe appends to this shared log in call order, including from its destructor, so tests
// can read dispatch and destruction order. Each test clears it first.
std::vector<std::string> journal;

// A mode that logs each call under its name. takes sets what handle_event returns, and so whether
// an event stops at this mode.
struct Probe : IFMode {
  std::string name;
  bool takes;
  IFMode* seen_return = nullptr;
  bool returned_alive = false;
  Probe(std::string n, bool takes = false) : name(std::move(n)), takes(takes) {}
  ~Probe() override { journal.push_back("~" + name); }
  bool handle_event(IFModeController*, const SDL_Event&) override {
    journal.push_back("event " + name);
    return takes;
  }
  void update(IFModeController*, double) override { journal.push_back("update " + name); }
  void draw_world(IFModeController*, unsigned above) override {
    journal.push_back("world " + name + " " + std::to_string(above));
  }
  void draw_screen(IFModeController*, unsigned above) override {
    journal.push_back("screen " + name + " " + std::to_string(above));
  }
  void returned_from(IFModeController*, IFMode* r) override {
    seen_return = r;
    // The popped mode has not been destroyed yet.
    returned_alive = std::find(journal.begin(), journal.end(), "~" + static_cast<Probe*>(r)->name) == journal.end();
  }
};

}  // namespace

// Events and updates go from top to root. Both kinds of drawing go from root to top, with above
// counting the modes over each one. The event reaches all three probes because only root takes it,
// which makes handle_event return true.
TEST(ModeStack, DispatchOrdersAndModesAbove) {
  journal.clear();
  {
    IFModeController con;
    con.push_mode(new Probe("root", true));
    con.push_mode(new Probe("mid"));
    con.push_mode(new Probe("top"));
    EXPECT_TRUE(con.handle_event(key_down(SDLK_a)));
    con.update(0.01);
    con.draw_world();
    con.draw_screen();
    EXPECT_EQ(journal, (std::vector<std::string>{"event top", "event mid", "event root", "update top", "update mid",
                                                 "update root", "world root 2", "world mid 1", "world top 0",
                                                 "screen root 2", "screen mid 1", "screen top 0"}));
    journal.clear();
  }
  // Destroyed top first.
  EXPECT_EQ(journal, (std::vector<std::string>{"~top", "~mid", "~root"}));
}

// An empty stack declines. The event stops at the first mode that takes it, so root never logs it.
// clear empties the stack, so the later push starts fresh.
TEST(ModeStack, AllDeclineAndEventStopsAtTaker) {
  journal.clear();
  IFModeController con;
  EXPECT_FALSE(con.handle_event(key_down(SDLK_a)));
  con.push_mode(new Probe("root"));
  con.push_mode(new Probe("top", true));
  EXPECT_TRUE(con.handle_event(key_down(SDLK_a)));
  EXPECT_EQ(journal, std::vector<std::string>{"event top"});
  con.clear();
  con.push_mode(new Probe("only"));
  EXPECT_FALSE(con.handle_event(key_down(SDLK_a)));
}

TEST(ModeStack, PopTellsTheModeBelowBeforeDestroying) {
  journal.clear();
  IFModeController con;
  auto* root = new Probe("root");
  auto* top = new Probe("top");
  con.push_mode(root);
  con.push_mode(top);
  con.pop_mode(top);
  EXPECT_EQ(root->seen_return, top);
  EXPECT_TRUE(root->returned_alive);
  EXPECT_EQ(journal.back(), "~top");
  con.pop_mode(root);  // the last mode: nobody is told
  EXPECT_TRUE(con.stack.empty());
}

// ----------------------------------------------------------------- prompt

namespace {

// Records, at the moment it is returned to, whether the prompt was cancelled and what its target
// held. The cast assumes the returned mode is an IFMPrompt.
struct Opener : IFMode {
  bool returned = false;
  bool cancelled = false;
  std::string text_then;
  void returned_from(IFModeController*, IFMode* r) override {
    auto* p = static_cast<IFMPrompt*>(r);
    returned = true;
    cancelled = p->cancelled;
    text_then = *p->target;
  }
};

// open pushes an Opener and then a prompt that edits text in place, with must_choose set by the
// caller and the options as the choices.
struct PromptFixture : ::testing::Test {
  IFModeController con;
  Opener* opener = nullptr;
  std::string text;
  ListOptionProvider options{{"poly", "ppoly", "ppoly*"}};
  IFMPrompt* open(const std::string& start, bool must_choose) {
    text = start;
    opener = new Opener;
    con.push_mode(opener);
    auto* p = new IFMPrompt("(t)", &text, &options, must_choose, false);
    con.push_mode(p);
    return p;
  }
  // Every key sent through this helper must be taken by the prompt.
  void type(SDL_Keycode k) { EXPECT_TRUE(con.handle_event(key_down(k))); }
};

}  // namespace

TEST_F(PromptFixture, EditsInPlaceFromTheStart) {
  IFMPrompt* p = open("abc", false);
  // The cursor starts at 0, so typed text goes before the opening text.
  EXPECT_TRUE(con.handle_event(text_input("x")));
  EXPECT_EQ(text, "xabc");
  type(SDLK_BACKSPACE);
  EXPECT_EQ(text, "abc");
  type(SDLK_BACKSPACE);  // at 0: nothing, still used
  type(SDLK_END);
  type(SDLK_DELETE);  // at the end: nothing
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(con.handle_event(text_input("de")));
  EXPECT_EQ(text, "abcde");
  type(SDLK_LEFT);
  type(SDLK_LEFT);
  type(SDLK_DELETE);
  EXPECT_EQ(text, "abce");
  // Two lefts from the end of "abcde" leave the cursor at 3; delete removes 'd', and the cursor
  // stays at 3.
  EXPECT_EQ(p->cursor, 3u);
  type(SDLK_F7);  // any key is used
  // Mouse buttons are declined, so they can reach the modes below.
  EXPECT_FALSE(con.handle_event(button_down(SDL_BUTTON_LEFT)));
  type(SDLK_RETURN);
  EXPECT_TRUE(opener->returned);
  EXPECT_FALSE(opener->cancelled);
  EXPECT_EQ(text, "abce");
}

TEST_F(PromptFixture, EscapeRestoresTheOpeningText) {
  open("abc", false);
  con.handle_event(text_input("zz"));
  type(SDLK_ESCAPE);
  EXPECT_TRUE(opener->cancelled);
  // Escape puts the opening text back into the target before the opener's returned_from reads it,
  // so the typed "zz" is lost.
  EXPECT_EQ(opener->text_then, "abc");
}

TEST_F(PromptFixture, TabCompletesToTheFirstOption) {
  IFMPrompt* p = open("pp", true);
  // "pp" is a prefix of both ppoly and ppoly*. Tab takes the first in list order and moves the
  // cursor to its end, 5.
  type(SDLK_TAB);
  EXPECT_EQ(text, "ppoly");
  EXPECT_EQ(p->cursor, 5u);
}

TEST_F(PromptFixture, MustChooseReturn) {
  struct Case {
    std::string typed;
    bool cancelled;
    std::string result;
  };
  // With must_choose, Return accepts an exact match or the single prefix match, and otherwise
  // closes cancelled.
  for (const Case& c : std::vector<Case>{{"pp", true, "pp"},          // two matches: closes cancelled
                                         {"ppoly", false, "ppoly"},   // exact beats the other prefix match
                                         {"pol", false, "poly"},      // one match completes
                                         {"", true, ""},              // several options
                                         {"q", true, "q"}}) {
    SCOPED_TRACE(c.typed);
    con.clear();
    open("", true);
    con.handle_event(text_input(c.typed.c_str()));
    type(SDLK_RETURN);
    EXPECT_TRUE(opener->returned);
    EXPECT_EQ(opener->cancelled, c.cancelled);
    // A cancelled prompt gives the target back its opening text.
    EXPECT_EQ(text, c.cancelled ? "" : c.result);
  }
  ListOptionProvider one{{"only"}};
  con.clear();
  opener = new Opener;
  con.push_mode(opener);
  text.clear();
  con.push_mode(new IFMPrompt("(t)", &text, &one, true, false));
  // With one option and empty text, the single prefix match is chosen.
  type(SDLK_RETURN);
  EXPECT_FALSE(opener->cancelled);
  EXPECT_EQ(text, "only");
}

// Matching is by case-sensitive prefix, results keep the list order, and an empty prefix matches
// every option.
TEST(ListOptions, PrefixIsCaseSensitiveAndKeepsOrder) {
  ListOptionProvider o({"b", "ab", "abc", "Ab"});
  EXPECT_EQ(o.get_options("ab"), (std::vector<std::string>{"ab", "abc"}));
  EXPECT_EQ(o.get_options("").size(), 4u);
  EXPECT_TRUE(o.get_options("abcd").empty());
}

// ----------------------------------------------------------- field editor

// Editing one field writes the record back whole: the others keep every
// digit.
TEST(FieldEditor, RenamingAGemKeepsItsPositionExact) {
  E_Gem gem;
  gem.name = "ruby";
  gem.pos = Vector3d(7.222222222222222, -0.1, 0.3);
  const Vector3d before = gem.pos;
  IFModeController con;
  con.push_mode(new IFMode);
  auto* data = new IFMData(new Distributable<E_Gem>(&gem));
  con.push_mode(data);
  ASSERT_EQ(data->fields[0].first, "name");
  // fields[0] is name: Return opens a prompt on it, End moves past "ruby", and the update writes
  // the changed record back to the gem.
  con.handle_event(key_down(SDLK_RETURN));
  con.handle_event(key_down(SDLK_END));
  con.handle_event(text_input("x"));
  con.update(0.01);
  EXPECT_EQ(gem.name, "rubyx");
  EXPECT_EQ(gem.pos, before);
}

TEST(FieldEditor, AppliesEditsAndKeepsTheLastGoodList) {
  E_PortalSide side;
  side.at = Vector2d(1.0, 2.0);
  side.up_dir = 4;
  side.name = "a";
  IFModeController con;
  con.push_mode(new IFMode);
  auto* data = new IFMData(new Distributable<E_PortalSide>(&side));
  con.push_mode(data);
  ASSERT_EQ(data->fields.size(), 4u);
  EXPECT_EQ(data->fields[2].first, "up_dir");
  // Up on the first field is still taken, but the field does not change; Down stops at the last
  // field, 3.
  EXPECT_TRUE(con.handle_event(key_down(SDLK_UP)));  // first line: stays
  EXPECT_EQ(data->current_field, 0u);
  for (int i = 0; i < 5; ++i) con.handle_event(key_down(SDLK_DOWN));
  EXPECT_EQ(data->current_field, 3u);  // last line: stays
  con.handle_event(key_down(SDLK_UP));
  // Return opens a prompt on the current field, up_dir, as a third mode on the stack.
  EXPECT_TRUE(con.handle_event(key_down(SDLK_RETURN)));
  ASSERT_EQ(con.stack.size(), 3u);
  auto* prompt = static_cast<IFMPrompt*>(con.stack.back());
  EXPECT_EQ(prompt->title, "(up_dir)");
  con.handle_event(key_down(SDLK_END));
  con.handle_event(text_input("1"));  // "41"
  con.update(0.01);
  EXPECT_EQ(side.up_dir, 41u);
  // good keeps the last field list that could be written back, so unreadable text such as "x41"
  // stays only in fields.
  EXPECT_EQ(data->good[2].second, "41");
  con.handle_event(key_down(SDLK_HOME));
  con.handle_event(text_input("x"));  // "x41" cannot be read
  con.update(0.01);
  EXPECT_EQ(data->good[2].second, "41");
  EXPECT_EQ(data->fields[2].second, "x41");
  // Escape cancels the prompt, whose target goes back to its opening "4", and the next update
  // writes that value back.
  con.handle_event(key_down(SDLK_ESCAPE));  // the prompt restores "4"
  con.update(0.01);
  EXPECT_EQ(side.up_dir, 4u);
  EXPECT_EQ(data->good, data->fields);
  EXPECT_FALSE(con.handle_event(key_down(SDLK_a)));  // declined, reaches the modes below
  // Escape on the field editor pops it, leaving only the base mode.
  con.handle_event(key_down(SDLK_ESCAPE));
  EXPECT_EQ(con.stack.size(), 1u);
}

}  // namespace editor_mode_stack_test
