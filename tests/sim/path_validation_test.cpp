// Validation by re-simulation: every verdict from a fixture, both ways in,
// the background queue order, and a path saved by one process validated by
// another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "captured_output.h"
#include "core/config.h"
#include "sim/paths_fixture.h"

namespace sim_path_validation_test {

namespace {

class PathValidation : public ::testing::Test {
 protected:
  ZonesFixture zones;
  Zone* floor = zones.add(make_floor_zone());
  Zone* box = zones.add(make_box_zone());
  Zone* fall = zones.add(make_void_zone());
  bool gold = debug_gold_states;

  void SetUp() override { debug_gold_states = true; }
  void TearDown() override {
    Path::stop_validation();
    debug_gold_states = gold;
  }

  // A run that leaves "floor" through "out", taking gem g.
  std::shared_ptr<Path> winning() {
    auto p = record_run(start_of(floor), {{thrust(0, 1), 3000}});
    EXPECT_TRUE(p->to_portal);
    return p;
  }
  static std::shared_ptr<Path> copy(const Path& p) {
    auto c = std::make_shared<Path>(p);
    c->validation_info = std::make_shared<ValidationInfo>();
    return c;
  }
  static ValidationInfo background(const PathPtr& p) {
    ValidationInfo info;
    for (int i = 0; i < 20000; ++i) {
      Path::poll_validation(p, info);
      if (info.state == ValidationInfo::DONE) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return info;
  }
};

}  // namespace

TEST_F(PathValidation, EveryVerdict) {
  auto w = winning();
  ASSERT_TRUE(w->to_portal);
  const uint32_t n = w->ticks;
  ASSERT_GE(w->gold_states.size(), 4u);

  struct Case {
    std::shared_ptr<Path> path;
    std::string message;
    bool gold;
  };
  std::vector<Case> cases;
  cases.push_back({copy(*w), "", false});
  {
    auto c = copy(*w);  // a zero-tick segment changes nothing, even at the end
    c->segs.insert(c->segs.begin(), DeadPathSeg{thrust(1, 1), 0});
    c->segs.push_back(DeadPathSeg{thrust(-1, 0), 0});
    cases.push_back({c, "", false});
  }
  {
    auto c = copy(*w);  // one tick more in the exit's segment
    ++c->segs.back().ticks;
    cases.push_back({c, "Won early.", false});
  }
  {
    auto c = copy(*w);  // one tick more in a segment of its own
    c->segs.push_back(DeadPathSeg{thrust(0, 0), 1});
    cases.push_back({c, "Won early.", false});
  }
  {
    auto c = copy(*w);
    --c->segs.back().ticks;
    cases.push_back({c, "Incorrect number of ticks.", false});
  }
  {
    auto c = copy(*w);  // no end
    c->to_portal = nullptr;
    c->ticks = 0xFFFFFFFF;
    cases.push_back({c, "Incorrect number of ticks.", false});
  }
  {
    auto c = copy(*w);
    c->to_portal = &floor->portals[2];
    cases.push_back({c, "Exited via a different portal.", false});
  }
  {
    auto c = copy(*w);  // g is collected but listed h: the extra gem is found first
    c->gems = {&floor->gems[1]};
    cases.push_back({c, "Got extra gem.", false});
  }
  {
    auto c = copy(*w);
    c->gems.push_back(&floor->gems[1]);
    cases.push_back({c, "Missed gem.", false});
  }
  {
    auto c = copy(*w);
    c->gold_states.push_back(c->gold_states.back());
    cases.push_back({c, "Different number of gold states.", true});
  }
  {
    auto c = copy(*w);
    c->gold_states.clear();  // without gold states: the gold step passes
    cases.push_back({c, "", false});
  }
  {
    // Falls out of the border long before its controls end.
    auto c = record_run(start_of(fall), {{thrust(0, 0), 5}});
    c->segs = {{thrust(0, 0), 1000}};
    c->to_portal = &fall->portals[1];
    c->ticks = 1000;
    cases.push_back({copy(*c), "Lost.", false});
    // The same with an end at tick 50: still playing there.
    c->segs = {{thrust(0, 0), 50}};
    c->ticks = 50;
    cases.push_back({copy(*c), "Didn't win.", false});
  }
  {
    // Lost on the very last tick of a path with an end.
    auto c = record_run(start_of(fall), {{thrust(0, 0), 5000}});
    ASSERT_EQ(c->to_portal, nullptr);
    uint32_t lost = 0;
    for (const DeadPathSeg& s : c->segs) lost += s.ticks;
    c->to_portal = &fall->portals[1];
    c->ticks = lost;
    cases.push_back({copy(*c), "Didn't win.", false});
  }

  for (const Case& c : cases) {
    std::string message = "x";
    bool gold_failed = !c.gold;
    EXPECT_EQ(c.path->validate(&message, &gold_failed), c.message.empty()) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(gold_failed, c.gold) << c.message;
    EXPECT_EQ(c.path->validation_info->state, ValidationInfo::PENDING);
  }
  // The same verdicts in the background.
  CapturedOutput out(CapturedOutput::Stdout);
  for (const Case& c : cases) {
    ValidationInfo info = background(c.path);
    EXPECT_EQ(info.state, ValidationInfo::DONE) << c.message;
    EXPECT_EQ(info.valid, c.message.empty());
    EXPECT_EQ(info.message, c.message);
  }
  const std::string log = out.text();
  EXPECT_NE(log.find("Path " + w->key() + " is invalid: Won early.\n"), std::string::npos) << log;
  (void)n;
}

TEST_F(PathValidation, GoldStateDifferencesBothWays) {
  auto w = winning();
  ASSERT_GE(w->gold_states.size(), 4u);
  auto c = copy(*w);
  c->gold_states[3].front_wheel.body.pos[0] += 1.0f;
  std::string message;
  bool gold_failed = false;
  EXPECT_FALSE(c->validate(&message, &gold_failed));
  EXPECT_TRUE(gold_failed);
  EXPECT_EQ(message,
            "data mis-match at .valid_state[3].front_wheel.body.pos.c0 [also] "
            "data mis-match at .path_state[3].front_wheel.body.pos.c0");
  ValidationInfo info;
  {
    CapturedOutput quiet(CapturedOutput::Stdout);
    info = background(c);
  }
  EXPECT_EQ(info.message,
            "different gold state: data mis-match at .valid_state[3].front_wheel.body.pos.c0 [also] "
            "different gold state: data mis-match at .path_state[3].front_wheel.body.pos.c0");
  EXPECT_FALSE(info.valid);
}

TEST_F(PathValidation, BackgroundPublishesTheReSimulatedTrail) {
  auto w = copy(*winning());
  ValidationInfo info;
  Path::poll_validation(w, info);
  EXPECT_NE(info.state, ValidationInfo::DONE);
  info = background(w);
  ASSERT_EQ(info.state, ValidationInfo::DONE);
  EXPECT_TRUE(info.valid);
  EXPECT_EQ(info.message, "");
  EXPECT_EQ(info.tick, w->ticks);
  ASSERT_FALSE(info.approx_frames.empty());
  EXPECT_EQ(info.approx_frames.back().tick, w->ticks);
  EXPECT_EQ(info.approx_frames.size(), w->approx_frames.size());
  EXPECT_EQ(info.gold_states.size(), w->gold_states.size());
  // Done paths queue nothing more.
  Path::poll_validation(w, info);
  EXPECT_EQ(info.state, ValidationInfo::DONE);
}

TEST_F(PathValidation, MostRecentlyPolledFirst) {
  // A long run keeps the thread busy while A, B and C are polled. On a
  // loaded machine the run may end before the polls do; then the order
  // says nothing, and the round is tried again with new paths.
  auto fall_path = [&](uint32_t ticks) {
    auto p = record_run(start_of(fall), {{thrust(0, 0), 5}});
    p->segs = {{thrust(0, 0), ticks}};
    p->to_portal = &fall->portals[1];
    p->ticks = ticks;
    p->gold_states.clear();
    return copy(*p);
  };
  bool tried = false;
  for (uint32_t round = 0; round < 5 && !tried; ++round) {
    // Standing still: a run that thrusts reaches a portal and ends early.
    auto busy = record_run(start_of(box), {{thrust(0, 0), 100}});
    busy->segs = {{thrust(0, 0), 29999 - round}};
    auto a = fall_path(50 + 3 * round), b = fall_path(51 + 3 * round), c = fall_path(52 + 3 * round);
    CapturedOutput out(CapturedOutput::Stdout);
    ValidationInfo info;
    Path::poll_validation(busy, info);
    for (int i = 0; i < 20000 && info.state == ValidationInfo::PENDING; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Path::poll_validation(busy, info);
    }
    if (info.state != ValidationInfo::RUNNING) continue;
    Path::poll_validation(a, info);
    Path::poll_validation(b, info);
    Path::poll_validation(c, info);
    Path::poll_validation(a, info);
    ValidationInfo busy_info;
    Path::poll_validation(busy, busy_info);
    tried = busy_info.state == ValidationInfo::RUNNING;
    // Polling a pending path moves it to the back; polling the one at the
    // back (the next to go) changes nothing. So wait on them in the order
    // they are expected to go.
    for (const auto& p : {a, c, b}) EXPECT_EQ(background(p).state, ValidationInfo::DONE);
    const std::string log = out.text();
    if (!tried) continue;
    const size_t pa = log.find("Path " + a->key()), pb = log.find("Path " + b->key()),
                 pc = log.find("Path " + c->key());
    ASSERT_NE(pa, std::string::npos);
    ASSERT_NE(pb, std::string::npos);
    ASSERT_NE(pc, std::string::npos);
    EXPECT_LT(pa, pc);
    EXPECT_LT(pc, pb);
  }
  EXPECT_TRUE(tried) << "the long run never outlasted the polls";
}

TEST_F(PathValidation, DroppedPathsAreDiscarded) {
  auto w = copy(*winning());
  CapturedOutput out(CapturedOutput::Stdout);
  // Standing still keeps the thread busy; a run that thrusts ends early.
  auto busy = record_run(start_of(box), {{thrust(0, 0), 10}});
  busy->segs = {{thrust(0, 0), 20000}};
  PathPtr keep = copy(*busy);
  ValidationInfo info;
  Path::poll_validation(keep, info);
  while (info.state == ValidationInfo::PENDING) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Path::poll_validation(keep, info);
  }
  std::weak_ptr<const Path> watch;
  {
    PathPtr dropped = copy(*w);
    watch = dropped;
    Path::poll_validation(dropped, info);
  }
  background(keep);
  // The queue holds the last reference: the path goes when the thread
  // discards it.
  for (int i = 0; i < 20000 && !watch.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(watch.expired());
  Path::stop_validation();
  const std::string log = out.text();
  EXPECT_NE(log.find("Discarding a path.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Waiting for validation thread to quit.\nValidation thread quitting.\n"),
            std::string::npos)
      << log;
}

// Validates a path read back from a file: the one SavedByOneProcessValidates-
// InAnother names when it runs this test in a process of its own, else one
// this process saves.
TEST_F(PathValidation, ValidatesASavedPath) {
  const char* given = getenv("ORMIK_VALIDATE_PATH_FILE");
  std::string file;
  if (given) {
    file = given;
    std::cout << "Validating " << file << std::endl;
  } else {
    file = ::testing::TempDir() + "validate_own_" + std::to_string(getpid()) + ".pth";
    std::ofstream out(file, std::ios::binary);
    winning()->save(out);
  }
  std::ifstream in(file, std::ios::binary);
  std::string error;
  auto p = Path::load(in, &error, nullptr);
  if (!given) std::remove(file.c_str());
  ASSERT_TRUE(p) << error;
  std::string message;
  EXPECT_TRUE(p->validate(&message, nullptr)) << message;
}

TEST_F(PathValidation, SavedByOneProcessValidatesInAnother) {
  auto w = winning();
  const std::string file = ::testing::TempDir() + "validate_" + std::to_string(getpid()) + ".pth";
  {
    std::ofstream out(file, std::ios::binary);
    w->save(out);
  }
  const std::string cmd = "ORMIK_VALIDATE_PATH_FILE=" + file + " /proc/" +
                          std::to_string(getpid()) +
                          "/exe --gtest_filter=PathValidation.ValidatesASavedPath 2>&1";
  std::string out;
  FILE* child = popen(cmd.c_str(), "r");
  ASSERT_NE(child, nullptr);
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, child)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(child), 0) << out;
  std::remove(file.c_str());
  // The child's own verdict on this very file, not only its exit status: a
  // filter that runs nothing also exits with 0.
  EXPECT_NE(out.find("Validating " + file + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[       OK ] PathValidation.ValidatesASavedPath ("), std::string::npos)
      << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}

}  // namespace sim_path_validation_test
