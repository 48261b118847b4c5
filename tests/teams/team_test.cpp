/*
 * Exercises the Team life cycle in a temporary home: flags and seen scenes are saved only when
 * they change, and earlier failed saves are retried at each save point. It also covers script
 * names built from the team's prefix, creating, clearing and deleting teams, and loading the team
 * list on a worker thread before the main-thread clean-up. The fixture installs FakeScripts as
 * Team::scripts, so triggering a scene returns a marker recording the script name and dialog
 * variables. Several tests leave an entry unsaved in memory and compare the stored file, so any
 * save in between would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/frame_hooks.h"
#include "core/startup_options.h"
#include "core/stderr_capture.h"
#include "core/work_queue.h"
#include "sim/path_store.h"
#include "teams/load_teams.h"
#include "teams/teams_fixture.h"
#include "world/load_zones.h"

namespace teams_team_test {

namespace {

class TeamLife : public TeamsTest {
 protected:
  void SetUp() override {
    TeamsTest::SetUp();
    // Only "oracle-intro" ends in "-intro", which fixes the prefix Team::create picks;
    // "sheriff-intro" is absent for the missing-script test, and "oracle-gem-shiny" exists so an
    // unknown gem style still plays.
    scripts.list = {"oracle-intro", "oracle-lost", "oracle-gem-wrath", "oracle-gem-shiny",
                    "sheriff-lost", "tutorial-basics"};
    // A static pointer to this member; TeamsTest::TearDown sets it back to nullptr before the
    // fixture and its scripts go away.
    Team::scripts = &scripts;
  }
  // A listed, saved team.
  Team* listed(const std::string& prof) {
    // release hands the team to Team::all_teams, whose entries TeamsTest::TearDown deletes.
    Team::all_teams.push_back(tiny_team(prof, "B", "C", "D").release());
    EXPECT_TRUE(Team::all_teams.back()->save());
    return Team::all_teams.back();
  }
  // Modification stamp of the team's file; changes when it is saved.
  std::string stored(const Team* t) { return slurp(team_file(t->filename)); }

  FakeScripts scripts;
};

TEST_F(TeamLife, FlagsSaveOnlyWhenTheyChange) {
  Team* t = listed("A");
  // A new flag saves at once, so a fresh load from the file already has it.
  t->set_flag("flag-did-challenge");
  EXPECT_TRUE(t->has_flag("flag-did-challenge"));
  EXPECT_TRUE(Team::load(t->filename)->has_flag("flag-did-challenge"));

  // Unsaved changes in memory show whether a flag operation saved.
  t->cutscenes.insert("unsaved");
  const std::string before = stored(t);
  // A flag already set and a clear of one never set are no-ops; a save here would have written the
  // unsaved entry.
  t->set_flag("flag-did-challenge");
  t->clear_flag("flag-never-set");
  EXPECT_EQ(stored(t), before);
  // Clearing a set flag does save, and the save writes the whole team, so the unsaved entry
  // reaches the file too; has_flag also finds cutscenes entries.
  t->clear_flag("flag-did-challenge");
  EXPECT_FALSE(t->has_flag("flag-did-challenge"));
  std::unique_ptr<Team> back = Team::load(t->filename);
  EXPECT_FALSE(back->has_flag("flag-did-challenge"));
  EXPECT_TRUE(back->has_flag("unsaved"));
}

// A new flag or scene is a save point: besides the team, every save that
// failed before is tried again, another team's file and the runs not
// written; until then the lines for the screen say what failed and why.
TEST_F(TeamLife, FlagsAndScenesTryFailedSavesAgain) {
  Team* a = listed("A");
  Team* b = listed("B");
  Team* c = listed("C");
  a->cutscene_prefix = "oracle";
  // A folder where b's and c's files go, a file where a's paths folder goes.
  for (Team* t : {b, c}) {
    // A folder holding another folder at each info path makes b's and c's saves fail with "Is a
    // directory".
    std::filesystem::remove(team_file(t->filename));
    std::filesystem::create_directories(team_file(t->filename) + "/kept");
  }
  // A plain file where a's paths folder belongs makes storing a run fail with "Not a directory".
  const std::filesystem::path paths = PathStore::folder_for(a->filename).to_fs_path();
  put(paths.string(), "not a folder");
  {
    StderrCapture err;
    EXPECT_FALSE(b->save());
    EXPECT_FALSE(c->save());
    EXPECT_FALSE(PathsDB::add_new_path(paths_name(a), run(alpha.get(), 50)));
  }
  // Team failures share one counted line, the run has its own.
  EXPECT_EQ(failed_saves_lines(),
            "{col:f66}2 teams could not be saved:{col} Is a directory.\n"
            "{col:f66}A run could not be saved:{col} Not a directory.\n");
  {
    StderrCapture err;
    a->set_flag("flag-did-challenge");  // still failing: nothing changes
  }
  EXPECT_NE(failed_saves_lines(), "");

  // Only b's obstacle and the paths file go; c's folder stays, so one failure must survive the
  // next save point.
  std::filesystem::remove_all(team_file(b->filename));
  std::filesystem::remove(paths);
  {
    StderrCapture err;
    // A scene seen for the first time is also a save point: it retries b's save and the run.
    ASSERT_TRUE(a->trigger_cutscene("lost", false));
  }
  EXPECT_TRUE(Team::load(b->filename));
  EXPECT_EQ(GameData::list(PathStore::folder_for(a->filename)).size(), 1u);
  EXPECT_EQ(failed_saves_lines(), "{col:f66}The team could not be saved:{col} Is a directory.\n");

  std::filesystem::remove_all(team_file(c->filename));
  // A new flag is the next save point; with c's folder gone every failure clears.
  a->set_flag("flag-did-paths-computer");
  EXPECT_TRUE(Team::load(c->filename));
  EXPECT_EQ(failed_saves_lines(), "");
}

TEST_F(TeamLife, SceneOncePerTeamUnlessForced) {
  Team* t = listed("A");
  t->cutscene_prefix = "oracle";
  CutScenePtr first = t->trigger_cutscene("lost", false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->script, "oracle-lost");
  // What is recorded, and saved at once, is the tag "lost", not the script name.
  EXPECT_TRUE(Team::load(t->filename)->has_flag("lost"));

  t->cutscenes.insert("unsaved");
  const std::string before = stored(t);
  // Already seen: an unforced trigger returns null, while a forced one replays the script without
  // saving, as the unchanged file shows.
  EXPECT_FALSE(t->trigger_cutscene("lost", false));
  CutScenePtr forced = t->trigger_cutscene("lost", true);
  ASSERT_TRUE(forced);
  EXPECT_EQ(forced->script, "oracle-lost");
  EXPECT_EQ(stored(t), before);
}

TEST_F(TeamLife, ScriptNames) {
  Team* t = listed("A");
  t->cutscene_prefix = "sheriff";
  EXPECT_EQ(t->trigger_cutscene("lost", false)->script, "sheriff-lost");
  // This tag is played as it stands, without the "sheriff-" prefix, and recorded under the same
  // name.
  CutScenePtr tut = t->trigger_cutscene("tutorial-basics", false);
  ASSERT_TRUE(tut);
  EXPECT_EQ(tut->script, "tutorial-basics");
  EXPECT_TRUE(t->has_flag("tutorial-basics"));
}

TEST_F(TeamLife, GemScenesNameTheirGem) {
  Team* t = listed("A");
  t->cutscene_prefix = "oracle";
  CutScenePtr wrath = t->trigger_cutscene("gem-wrath", false);
  ASSERT_TRUE(wrath);
  EXPECT_EQ(wrath->extra.at("Gem"), "Wrath Ruby");

  StderrCapture err;
  CutScenePtr odd = t->trigger_cutscene("gem-shiny", false);
  ASSERT_TRUE(odd);
  // An unknown style still plays, with a placeholder gem name and a warning on stderr.
  EXPECT_EQ(odd->extra.at("Gem"), "Erroneous Gemerald");
  // The warning comes before the seen check, so it repeats.
  EXPECT_FALSE(t->trigger_cutscene("gem-shiny", false));
  const std::string warning = "Cutscene tag gem-shiny doesn't seem to correspond to any gem style.\n";
  EXPECT_EQ(err.text(), warning + warning);
}

TEST_F(TeamLife, MissingScriptIsStillRecorded) {
  Team* t = listed("A");
  t->cutscene_prefix = "sheriff";
  {
    StderrCapture err;
    EXPECT_FALSE(t->trigger_cutscene("intro", false));
    EXPECT_EQ(err.text(), "Could not find cutscene 'sheriff-intro'\n");
  }
  // The tag is recorded and saved even though nothing played, so the next trigger returns early
  // with no second error.
  EXPECT_TRUE(Team::load(t->filename)->has_flag("intro"));
  StderrCapture err;
  EXPECT_FALSE(t->trigger_cutscene("intro", false));
  EXPECT_EQ(err.text(), "");
}

TEST_F(TeamLife, CreateListsATeamWithWorldAndStory) {
  Team* t = Team::create("Ada", "Bo", "Cy", "Zed");
  ASSERT_TRUE(t);
  ASSERT_EQ(Team::all_teams, std::vector<Team*>{t});
  ASSERT_TRUE(t->world);
  EXPECT_EQ(t->world->name, "Tiny");
  EXPECT_EQ(t->cutscene_prefix, "oracle");  // the only "-intro" script
  EXPECT_EQ(t->filename, "");               // the caller saves
  // Nothing is written: not even the teams folder exists.
  EXPECT_FALSE(std::filesystem::exists(user() + "/teams"));
}

TEST_F(TeamLife, CreateWithoutWorldsListsNothing) {
  std::filesystem::remove_all(root + "/worlds");
  StderrCapture err;
  EXPECT_EQ(Team::create("Ada", "Bo", "Cy", "Zed"), nullptr);
  EXPECT_TRUE(Team::all_teams.empty());
  EXPECT_NE(err.text().find("Cannot choose a world"), std::string::npos);
}

TEST_F(TeamLife, ClearKeepsNamesAndFolder) {
  Team* t = listed("A");
  t->cutscenes.insert("intro");
  t->journey.push_back(run(alpha.get(), 5));
  t->clear();
  EXPECT_EQ(t->prof_name, "A");
  EXPECT_EQ(t->filename, "A-B-C-D");
  EXPECT_FALSE(t->world);
  EXPECT_TRUE(t->cutscenes.empty());
  EXPECT_TRUE(t->journey.empty());
  EXPECT_EQ(t->cutscene_prefix, "sheriff");
}

TEST_F(TeamLife, LooksComeFromTheInstalledBuilder) {
  std::vector<std::string> asked;
  Team::looks.prof = [&](const std::string& n) {
    asked.push_back("prof " + n);
    return SpriteRef();
  };
  Team::looks.car = [&](const std::string& n) {
    asked.push_back("car " + n);
    return SpriteRef();
  };
  Team t("A", "B", "C", "D");
  t.make_sprites();
  // The default builders return before any check, so a failing check cannot leave lambdas
  // capturing this local vector for later tests.
  Team::looks = TeamLooks();
  EXPECT_EQ(asked, (std::vector<std::string>{"prof A", "car D"}));
}

TEST_F(TeamLife, DeletingMovesRunsToSharedPathsUnderFreshNames) {
  std::vector<Team*> teams;
  for (const char* p : {"P1", "P2", "P3", "P4", "P5"}) teams.push_back(listed(p));
  Team* doomed = teams[1];
  const std::string dir = user() + "/teams/" + doomed->filename;
  put(dir + "/paths/run", "mine");
  put(dir + "/paths/other", "other");
  // "run" and "run-1" are taken in the shared folder, so the team's "run" must become "run-2";
  // "other" is free and keeps its name.
  put(user() + "/paths/run", "already there");
  put(user() + "/paths/run-1", "and this");

  Team::delete_team(doomed);
  EXPECT_EQ(Team::all_teams, (std::vector<Team*>{teams[0], teams[2], teams[3], teams[4]}));
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_EQ(slurp(user() + "/paths/run"), "already there");
  EXPECT_EQ(slurp(user() + "/paths/run-1"), "and this");
  EXPECT_EQ(slurp(user() + "/paths/run-2"), "mine");
  EXPECT_EQ(slurp(user() + "/paths/other"), "other");
  // Other teams are untouched.
  EXPECT_TRUE(Team::load(teams[0]->filename));
}

TEST_F(TeamLife, DeletingKeepsWhatCannotBeMoved) {
  Team* t = listed("A");
  const std::string dir = user() + "/teams/" + t->filename;
  put(dir + "/paths/.hidden", "kept");
  StderrCapture err;
  Team::delete_team(t);
  EXPECT_NE(err.text().find("Error removing"), std::string::npos);
  EXPECT_TRUE(Team::all_teams.empty());
  EXPECT_EQ(slurp(dir + "/paths/.hidden"), "kept");
}

TEST_F(TeamLife, DeletingAnUnsavedTeamTouchesNoFolder) {
  Team* saved = listed("A");
  // Same names as the saved team but an empty filename, so deleting it must not touch the saved
  // team's folder.
  Team* fresh = Team::create("A", "B", "C", "D");
  ASSERT_TRUE(fresh);
  Team::delete_team(fresh);
  EXPECT_EQ(Team::all_teams, std::vector<Team*>{saved});
  EXPECT_TRUE(Team::load(saved->filename));
}

TEST_F(TeamLife, DisbandedRunsBecomeSharedPaths) {
  PathStore store;
  const PathPtr p = run(alpha.get(), 40);
  store.add_path("Old-Team", p);
  store.disband("Old-Team");
  EXPECT_TRUE(store.get_team_zone_paths("Old-Team", alpha.get()).empty());
  EXPECT_EQ(store.get_team_zone_paths("", alpha.get()), std::vector<PathPtr>{p});
  EXPECT_EQ(store.get_zone_paths(alpha.get()), std::vector<PathPtr>{p});
  EXPECT_FALSE(store.is_loaded("Old-Team"));
}

TEST_F(TeamLife, LoadingListsTeamsInNameOrderAndSkipsBrokenOnes) {
  // Saved, then dropped from memory, so only the files remain for LoadTeams to find.
  for (const char* p : {"b", "B", "a", "ab"}) listed(p);
  for (Team* t : Team::all_teams) delete t;
  Team::all_teams.clear();
  put(user() + "/teams/aa-broken/info", "junk");
  std::filesystem::create_directories(user() + "/teams/.hidden");

  LoadTeams load(4);
  EXPECT_EQ(LoadZones::teams_loader, &load);
  {
    StderrCapture err;
    load.do_threaded_loading();
    EXPECT_EQ(err.text(), "Error loading team: Missing or unknown fourcc 'junk'\n");
  }
  std::vector<std::string> names;
  for (Team* t : load.loaded_teams) names.push_back(t->filename);
  // Byte order: "B" sorts before every lower-case name, then "a", "ab", "b".
  EXPECT_EQ(names, (std::vector<std::string>{"B-B-C-D", "a-B-C-D", "ab-B-C-D", "b-B-C-D"}));
  // The clean-up lists them and starts the loading of each one's paths.
  std::ostringstream one_run;
  run(alpha.get(), 70)->save(one_run);
  put(user() + "/teams/a-B-C-D/paths/run", one_run.str());
  main_thread_id = SDL_ThreadID();
  main_queue = std::make_unique<MainThreadQueue>();
  bool again = true;
  load.do_mainthread_cleanup(again);
  EXPECT_FALSE(again);
  EXPECT_EQ(Team::all_teams, load.loaded_teams);
  for (Team* t : Team::all_teams)
    for (int i = 0; i < 10000 && !PathsDB::is_loaded(t->filename); ++i) {
      run_frame_hooks();
      SDL_Delay(1);
    }
  // The reader posts to the queue: it stops first, as at the program's end.
  PathsDB::shutdown();
  main_queue.reset();
  for (Team* t : Team::all_teams) EXPECT_TRUE(PathsDB::is_loaded(paths_name(t))) << t->filename;
  ASSERT_EQ(PathsDB::get_team_paths("a-B-C-D").size(), 1u);
  EXPECT_EQ(PathsDB::get_team_paths("a-B-C-D")[0]->ticks, 70u);
}

TEST_F(TeamLife, ModesThatDoNotPlayReadNoTeam) {
  listed("A");
  for (Team* t : Team::all_teams) delete t;
  Team::all_teams.clear();
  StartupOptions no_teams;
  no_teams.skip_team_loading = true;
  set_startup_options(no_teams);
  LoadTeams load(4);
  load.do_threaded_loading();
  // Default options come back before the check, so later tests load teams normally.
  set_startup_options(StartupOptions());
  EXPECT_TRUE(load.loaded_teams.empty());
}

}  // namespace

}  // namespace teams_team_test
