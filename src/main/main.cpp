// Entry point: start-up, mode dispatch and shutdown.
#include <GL/gl.h>
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "Sound/engine.h"
#include "audio/background_music.h"
#include "audio/game_sound.h"
#include "core/assert.h"
#include "core/config.h"
#include "core/folder_lock.h"
#include "core/game_data.h"
#include "core/huge_pages.h"
#include "core/loader.h"
#include "core/log.h"
#include "core/startup_options.h"
#include "core/trace.h"
#include "core/work_queue.h"
#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "editor/root_mode.h"
#include "editor/show_modes.h"
#include "play/play.h"
#include "resources/load_screen.h"
#include "resources/manifest.h"
#include "sim/path.h"
#include "sim/path_store.h"
#include "story/intro.h"
#include "story/startup.h"
#include "styles/style_compute.h"
#include "styles/style_gl.h"
#include "teams/team_menu.h"
#include "story/script.h"
#include "tools/box_shot.h"
#include "tools/box_shot2.h"
#include "tools/cut_scene_test.h"
#include "tools/svg_test.h"
#include "tools/trim_paths.h"
#include "tools/update_claims.h"
#include "tools/viewer_model.h"
#include "util/Basis/Basis.h"
#include "util/Basis/ProgramHooks.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/Unseen.h"
#include "world/load_zones.h"
#include "world/screens/level_menu.h"
#include "world/screens/world_viewer.h"
#include "world/zone.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace {

// Allows and waits for every phase the program uses.
constexpr unsigned kLoadAll = 4294967294u;

// What main returns once it has shut down; modes that fail set it.
int exit_status = 0;

struct Args {
  std::string mode;
  std::string second;
};

// Raises the allowed phase and shows loading until it is done; false when
// the user quit everything meanwhile.
bool run_load_screen(unsigned phase, Basis::Screen* behind) {
  Loadable::allow_phase(phase);
  LoadScreen screen(phase, behind);
  bool quit = false;
  Basis::run(&screen, &quit);
  return !quit;
}

// What each kind of mode loads: everything; every level but no team (the
// modes that do not play); or neither (the modes that open a file named on
// the command line: the level editor, the sprite and cut-scene viewers).
const StartupOptions kLoadEverything;
const StartupOptions kNoTeams{.skip_level_loading = false, .skip_team_loading = true};
const StartupOptions kNoLevels{.skip_level_loading = true, .skip_team_loading = false};
const StartupOptions kNoLevelsNoTeams{.skip_level_loading = true, .skip_team_loading = true};

// The offline tools, which write the game's data: caches, levels, paths.
// This table alone names them: the mode dispatch runs every row.
struct DataTool {
  const char* mode;
  // Runs beside a game on the same home: it writes nothing of the player's
  // but the settings (left alone while a game runs) and the compiled copies
  // of the player's level texts (each saved whole, by rename, as a game saves
  // them).
  bool beside_game;
  // What is said, with ", but" and what failed, when the tool did part of
  // its work.
  const char* done;
  // What is said, with ": interrupted." or with what failed, when the tool
  // did none of its work.
  const char* not_done;
  // The work once every level is loaded; none where the load is the work
  // (every cache rebuilt).
  ToolFailures (*work)();
};

const DataTool kDataTools[] = {
    {"build-data", true, "Data built", "Data not built", nullptr},
    {"trim-paths", false, "Paths trimmed", "Paths not trimmed", trim_paths},
    {"check-claims", true, "Claims checked", "Claims not checked", check_claims},
    {"update-claims", true, "Claims updated", "Claims not updated", update_claims},
    {"update-user-claims", false, "User claims updated", "User claims not updated",
     update_user_claims},
};

const DataTool* data_tool(const std::string& mode) {
  for (const DataTool& tool : kDataTools)
    if (mode == tool.mode) return &tool;
  return nullptr;
}

bool is_data_tool(const std::string& mode) { return data_tool(mode) != nullptr; }

bool runs_beside_game(const std::string& mode) {
  const DataTool* tool = data_tool(mode);
  return tool && tool->beside_game;
}

// A data tool that did not finish may have left its work half done (a
// build's caches half built): it fails, and says so.
void report_interrupted(const DataTool& tool) {
  log_error() << tool.not_done << ": interrupted." << std::endl;
  exit_status = 1;
}

// A data tool that could not read, load, write or remove some of its files
// fails, and its last line says how many of each after what it did: "Claims
// updated, but 1 file could not be read." when it did part of its work,
// "Claims not updated: ..." when it did none.
void report_failures(const DataTool& tool, const ToolFailures& failed) {
  std::vector<std::string> counts;
  auto count = [&](unsigned n, const char* what) {
    if (n != 0)
      counts.push_back(std::to_string(n) + (n == 1 ? " file" : " files") + " could not be " + what);
  };
  count(failed.unread, "read");
  count(failed.unloaded, "loaded");
  count(failed.unwritten, "written");
  count(failed.unremoved, "removed");
  if (counts.empty()) return;
  std::string line =
      failed.some_done ? std::string(tool.done) + ", but " : std::string(tool.not_done) + ": ";
  for (size_t i = 0; i < counts.size(); ++i)
    line += (i == 0 ? "" : i + 1 == counts.size() ? " and " : ", ") + counts[i];
  log_error() << line << "." << std::endl;
  exit_status = 1;
}

// The data tools need every level loaded, and no team. Every cache is
// rebuilt as the phases load; a cache that could not be read or written
// fails the build, which did part of its work when a cache was written or
// found up to date.
void run_data_tool(const DataTool& tool) {
  const unsigned failed_before = GameData::failed_saves();
  const unsigned unread_before = GameData::failed_reads();
  const unsigned saved_before = GameData::done_saves();
  if (!run_load_screen(kLoadAll, nullptr)) {
    report_interrupted(tool);
    return;
  }
  ToolFailures failed;
  if (tool.work) {
    failed = tool.work();
  } else {
    failed.unread = GameData::failed_reads() - unread_before;
    failed.unwritten = GameData::failed_saves() - failed_before;
    // build-data saves nothing but caches.
    failed.some_done = LoadZones::caches_in_place > 0 || GameData::done_saves() > saved_before;
  }
  report_failures(tool, failed);
  if (!failed.any() && !tool.work) log_info() << "Data built." << std::endl;
}

// The world files as maps, once every level is loaded.
void run_view_worlds(const Args&) {
  if (run_load_screen(kLoadAll, nullptr)) run_world_viewer();
}

// The story's sequences wait through this: true when the user quit all.
bool quit_while_loading(unsigned phase, Basis::Screen* behind) {
  return !run_load_screen(phase, behind);
}

// Empty or "pause": everything loads behind the intros, then the menu of
// teams takes over the product name's letters.
void run_normal_start(const Args& args) {
  Loadable::allow_phase(kLoadAll);
  std::unique_ptr<IntroOrmik> intro = run_start_intros(args.mode == "pause", quit_while_loading);
  if (!intro) return;
  TeamMenu menu(menu_letters(*intro),
                Vector3f(intro->view_center.x, intro->view_center.y, intro->view_scale));
  Basis::run(&menu, nullptr);
}

// What the menu of teams needs from the layers above it.
void install_menu_hooks() {
  TeamMenuHooks::load_phase = [](unsigned phase, Basis::Screen* behind) {
    LoadScreen screen(phase, behind);
    bool quit = false;
    Basis::run(&screen, &quit);
    return !quit;
  };
  TeamMenuHooks::load_until = [](std::function<bool()> pred, Basis::Screen* behind) {
    LoadScreen screen(std::move(pred), behind);
    bool quit = false;
    Basis::run(&screen, &quit);
    return !quit;
  };
  TeamMenuHooks::level_menu = run_level_menu;
}

// The level editor on a level (an empty one when edit is null); with
// gem_test the gem test panel opens over it.
std::unique_ptr<EditScreen> make_edit_screen(std::unique_ptr<Edit> edit, bool gem_test) {
  StartupOptions options = startup_options();
  options.in_editor = true;
  set_startup_options(options);
  auto screen = std::make_unique<EditScreen>(std::move(edit));
  if (gem_test) screen->view.controller.push_mode(new IFMGemTest);
  return screen;
}

void report_unknown_name(const std::string& name) {
  log_error() << "File '" << shown_text(name) << "' isn't dialog, level, or 'edit'" << std::endl;
  exit_status = 1;
}

// Any name no row claims: the editor on the level file of that name (or on
// none for "edit" and "gem-test"), else a cut-scene script played alone.
// The editor is made once every level has loaded, while the loading screen
// still shows, and draws what its first frames draw there unseen, a piece a
// frame (the driver's first use of its ways of drawing is slow).
void run_editor_or_cut_scene(const Args& args) {
  Loadable::allow_phase(kLoadAll);
  std::unique_ptr<EditScreen> editor;
  bool made = false;
  auto ready = [&] {
    if (!Loadable::phase_done(kLoadAll)) return false;
    if (!made) {
      made = true;
      bool gem_test = false;
      std::unique_ptr<Edit> edit = editor_start_level(args.mode, gem_test);
      if (!edit) return true;
      editor = make_edit_screen(std::move(edit), gem_test);
      return false;
    }
    return !editor || !editor->warm_up_step();
  };
  {
    LoadScreen screen(ready, nullptr);
    bool quit = false;
    Basis::run(&screen, &quit);
    if (quit) return;
  }
  if (editor) {
    Basis::run(editor.get(), nullptr);
    return;
  }
  auto script = cut_scripts().find(args.mode);
  if (script == cut_scripts().end() || !script->second) {
    report_unknown_name(args.mode);
    return;
  }
  CutSceneTest screen(*script->second);
  Basis::run(&screen, nullptr);
}

// The sprite viewer on one SVG file, without levels or teams.
void run_svg_view(const Args& args) {
  if (!run_load_screen(0, nullptr)) return;
  SVGTest screen(args.mode, args.second);
  // An end signal while the file was awaited ends the mode as a quit.
  if (Basis::end_requested()) return;
  if (!screen.loaded()) {
    exit_status = 1;
    return;
  }
  Basis::run(&screen, nullptr);
}

// The product name's letters for the art screens, without their sounds.
std::vector<Letter> title_letters() {
  IntroOrmik intro;
  std::vector<Letter> letters = intro.letters;
  for (Letter& l : letters) l.sound = nullptr;
  return letters;
}

// Box art, animated in a window of the box's proportions.
void run_box_shot(const Args&) {
  if (!run_load_screen(4, nullptr)) return;
  BoxShot screen(title_letters());
  Basis::run(&screen, nullptr);
}

// Posters: a preview without a size, else the three files, after which the
// program shuts down as usual (status 1 for a bad size or a failed save).
void run_poster(const Args& args) {
  if (!run_load_screen(4, nullptr)) return;
  BoxShot2 screen(title_letters(), args.second);
  if (!screen.size_ok) {
    exit_status = 1;
  } else if (screen.has_size) {
    if (!screen.render_posters()) exit_status = 1;
  } else {
    Basis::run(&screen, nullptr);
  }
}

// The modes, compared in order; the first match is handed its options and
// runs.
struct ModeRow {
  bool (*matches)(const std::string& mode);
  StartupOptions options;
  void (*run)(const Args& args);
};

const ModeRow kModes[] = {
    {[](const std::string& m) { return m.empty() || m == "pause"; }, kLoadEverything,
     run_normal_start},
    {[](const std::string& m) { return m == "intro"; }, kLoadEverything,
     [](const Args&) { run_intro_mode(quit_while_loading); }},
    {[](const std::string& m) { return m == "message" || m == "intro-message"; }, kLoadEverything,
     [](const Args& a) { run_message_mode(a.second, a.mode == "intro-message", quit_while_loading); }},
    {[](const std::string& m) { return m == "tutorial"; }, kLoadEverything,
     [](const Args&) {
       Loadable::allow_phase(5);
       run_tutorial_mode(quit_while_loading);
     }},
    {is_data_tool, kNoTeams, [](const Args& a) { run_data_tool(*data_tool(a.mode)); }},
    {[](const std::string& m) { return m == "view-worlds"; }, kNoTeams, run_view_worlds},
    {[](const std::string& m) { return m == "box-shot"; }, kLoadEverything, run_box_shot},
    {[](const std::string& m) { return m == "poster"; }, kLoadEverything, run_poster},
    // ".svg" alone is not a sprite file.
    {[](const std::string& m) { return m.size() > 4 && m.compare(m.size() - 4, 4, ".svg") == 0; },
     kNoLevelsNoTeams, run_svg_view},
};

// Whether a name no row claims can be a level text or a cut-scene script;
// known before anything loads.
bool names_level_or_script(const std::string& mode) {
  if (mode == "edit" || mode == "gem-test") return true;
  GamePath path = editor_levels_dir();
  path.path.push_back(mode);
  if (path.exists()) return true;
  for (const ManifestEntry& e : manifest_entries())
    if (e.kind == ManifestEntry::CutScript && e.name == mode) return true;
  return false;
}

void run_mode(const Args& args) {
  for (const ModeRow& row : kModes) {
    if (row.matches(args.mode)) {
      set_startup_options(row.options);
      row.run(args);
      return;
    }
  }
  if (!names_level_or_script(args.mode)) {
    report_unknown_name(args.mode);
    return;
  }
  set_startup_options(kNoLevels);
  run_editor_or_cut_scene(args);
}

// Temporary files of saves that were killed, in every folder the program
// saves to. Each folder comes with the names the program saves in it: only
// their leftovers go, an hour after their last write and when their process
// does not run here, and a link at such a name is followed, to clean beside
// the file it names.
void remove_stale_saves() {
  using SavedHere = std::function<bool(const std::string&)>;
  // Levels, their texts, caches and paths: every name the program stores
  // (never a hidden one).
  const SavedHere any = [](const std::string& name) { return !name.empty() && name[0] != '.'; };
  // Screenshots are only ever new files.
  const SavedHere none = [](const std::string&) { return false; };
  const auto only = [](const char* saved) {
    return SavedHere([saved](const std::string& name) { return name == saved; });
  };
  // The game folder holds the posters among the files of others.
  const SavedHere posters = is_poster_file_name;
  std::vector<std::pair<GamePath, SavedHere>> dirs = {
      {GamePath(P_USER), only("ormik.conf")},  {GamePath(P_USER, "levels"), any},
      {GamePath(P_USER, "e_levels"), any},     {GamePath(P_USER, "paths"), any},
      {GamePath(P_USER, "screenshots"), none}, {GamePath(P_GAME), posters},
      {GamePath(P_GAME, "levels"), any},       {GamePath(P_GAME, "e_levels"), any},
      {GamePath(P_GAME, "userlevels"), any},   {GamePath(P_GAME, "e_userlevels"), any},
      {GamePath(P_GAME, "sprites"), any},      {GamePath(P_GAME, "fonts"), any},
      {GamePath(P_GAME, "paths"), any},        {GamePath(P_GAME, "worlds"), any}};
  for (const std::string& team : GameData::list(GamePath(P_USER, "teams"))) {
    dirs.emplace_back(GamePath(P_USER, "teams", team), only("info"));
    dirs.emplace_back(GamePath(P_USER, "teams", team, "paths"), any);
  }
  unsigned removed = 0;
  for (const auto& [dir, saved_here] : dirs)
    removed += GameData::remove_stale_saves(dir, saved_here);
  if (removed > 0)
    log_info() << "Removed " << removed << " temporary files of interrupted saves." << std::endl;
}

void log_gl_info() {
  auto text = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
  };
  log_info() << "OpenGL info:\n"
             << "  Vendor: " << text(GL_VENDOR) << "\n"
             << "  Renderer: " << text(GL_RENDERER) << "\n"
             << "  Version: " << text(GL_VERSION) << "\n"
             << "  Shading Language Version: " << text(GL_SHADING_LANGUAGE_VERSION) << std::endl;
}

// The worker threads stop, in this order, before what they may use goes
// away. The loader hears first, so that it takes no further level.
void stop_threads() {
  Loadable::request_quit();
  Path::stop_validation();
  stop_style_threads();
  PathsDB::shutdown();
  Loadable::deinit();
  BackgroundMusic::stop();
  Sound::deinit();
}
// The connection to the window system is gone (its server ended): nothing
// can be drawn or closed any more, so the threads stop as at shutdown and the
// program ends with status 1 before anything else runs. Xlib calls this from
// inside its own call and never lets it return.
int on_display_lost(Display*) {
  log_error() << "Lost the connection to the display, not continuing." << std::endl;
  // Should a thread wait for this one for ever, the alarm ends the process.
  alarm(10);
  if (SDL_ThreadID() == main_thread_id) stop_threads();
  std::fflush(nullptr);
  _exit(1);
}

// Undoes the start-up's first steps, before the sound or any worker thread
// starts.
void undo_start() {
  Framebuffer::deinit();
  Graphics::deinit();
  main_queue.reset();
  SDL_Quit();
}

// After a failure past the start of SDL: leave with status 1.
int fail_start() {
  undo_start();
  return 1;
}

// An end that comes before the mode ran: the screens' modes end as after a
// quit, but a data tool did not do its work.
void mode_not_run(const Args& args) {
  if (const DataTool* tool = data_tool(args.mode)) report_interrupted(*tool);
}

// An end signal during the start-up's first steps, before SDL started, ends
// the program after the step it came in, as a quit would: the configuration
// is saved as after a clean start.
int end_before_sdl(const Args& args) {
  debug_startup_paranoia = false;
  save_config();
  mode_not_run(args);
  return exit_status;
}

// The same once SDL has started: what started is undone.
int end_after_sdl(const Args& args) {
  end_before_sdl(args);
  undo_start();
  return exit_status;
}

// SIGINT, SIGHUP and SIGTERM end the program as a window close during a menu
// does, on every screen and in every mode, so a save under way finishes; a
// second one ends it at once.
void on_end_signal(int sig) {
  if (Basis::end_requested()) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  Basis::request_end();
}

// SIGINT and SIGHUP that the parent ignored stay ignored (a script's
// background job outlives the terminal's Ctrl-C and its closing); SIGTERM is
// always taken. A reader of the output that went away (a pager quit, a
// `| head`) ends nothing: the write fails and the log drops the line.
void install_end_signals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
    struct sigaction inherited {};
    if (sig != SIGTERM && sigaction(sig, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN)
      continue;
    sigaction(sig, &action, nullptr);
  }
}

// The start-up's steps, in the order main takes them.

// Standard input, output and error that the parent closed are opened on
// /dev/null, before anything opens a file or a connection: else the first
// one opened (the lock file, the display) would take the number and receive
// every log line.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

Args take_command_line(int argc, char** argv) {
  Args args;
  if (argc > 1) args.mode = argv[1];
  if (argc > 2) args.second = argv[2];
  srand(static_cast<unsigned>(time(nullptr)));
  return args;
}

// A data tool's look at the player's folder holds its lock for an instant;
// a program starting in that instant waits it out.
constexpr std::chrono::milliseconds kPlayerLockPatience(1000);

// One process at a time writes a player's folder: two games would save over
// each other's teams. Some data tools run beside a game, but data tools take
// the game folder one at a time. Either refusal comes before anything is
// read or written.
bool lock_folders(const std::string& mode) {
  const std::string user = GamePath(P_USER).to_fs_path();
  if (!runs_beside_game(mode) && lock_folder(user, kPlayerLockPatience) == FolderLock::Busy) {
    log_error() << "ormik is already running for this user." << std::endl;
    return false;
  }
  // A data tool beside a running game keeps off the settings it may change.
  if (runs_beside_game(mode) && folder_in_use(user)) leave_config_file();
  if (is_data_tool(mode) && lock_folder(GamePath(P_GAME).to_fs_path()) == FolderLock::Busy) {
    log_error() << "ormik is already writing the game data in this folder." << std::endl;
    return false;
  }
  return true;
}

void load_settings() {
  if (!load_config()) {
    log_warning() << "Config did not load cleanly, things may not be as you expect." << std::endl;
  }
  remove_stale_saves();
  // The marker stays set in the saved configuration until the start-up has
  // shown its first frames, so a start that crashes is followed by a
  // conservative one.
  if (debug_startup_paranoia) {
    log_info() << "Failed to start cleanly last time, so trying some conservative settings."
               << std::endl;
    window_width = 1280;
    window_height = 720;
    window_fullscreen = false;
    window_aa_samples = 0;
  }
  debug_startup_paranoia = true;
  save_config();
}

void choose_window(const std::string& mode) {
  Graphics::screen_x = static_cast<int>(window_width);
  Graphics::screen_y = static_cast<int>(window_height);
  Graphics::fullscreen = window_fullscreen;
  if (is_data_tool(mode)) {
    Graphics::screen_x = 640;
    Graphics::screen_y = 480;
    Graphics::fullscreen = false;
  }
  if (!window_limit_framerate) Basis::min_frame_ms = 0;
  if (mode == "box-shot") {
    Graphics::screen_x = 872;
    Graphics::screen_y = 1200;
  }
}

bool start_sdl() {
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    log_error() << "Could not initialize sdl: " << SDL_GetError() << std::endl;
    return false;
  }
  main_thread_id = SDL_ThreadID();
  ASSERT(!main_queue);
  main_queue = std::make_unique<MainThreadQueue>();
  return true;
}

bool open_window() {
  trace::Span span("graphics");
  if (!Graphics::init(Graphics::GRAPHICS_STENCIL | Graphics::GRAPHICS_VSYNC)) {
    Graphics::screen_x = 800;
    Graphics::screen_y = 600;
    Graphics::fullscreen = false;
    log_warning() << "Could not init graphics at config-specified " << window_width << "x"
                  << window_height << ". Trying " << 800 << "x" << 600 << "." << std::endl;
    if (!Graphics::init(Graphics::GRAPHICS_STENCIL)) {
      log_error() << "Could not initialize graphics, not continuing." << std::endl;
      return false;
    }
  }
  XSetIOErrorHandler(on_display_lost);
  SDL_SetWindowTitle(Graphics::window, "ormik");
  log_gl_info();
  return true;
}

bool make_framebuffers() {
  trace::Span span("framebuffers");
  if (!Framebuffer::init()) {
    log_error() << "Could not initialize framebuffers, not continuing." << std::endl;
    return false;
  }
  // The scratch targets serve zones only: they wait until what the intros
  // need has loaded, so that no frame before the intros holds them.
  Framebuffer::make_scratch_after([] { return Loadable::phase_done(2); });
  return true;
}

bool start_sound_and_loader() {
  trace::Span span("sound");
  if (!Sound::init(sound_enabled)) {
    log_error() << "Could not initialize sound, not continuing." << std::endl;
    return false;
  }
  GameSound::connect();
  Loadable::init();
  return true;
}

// Behind the black frames, a piece each of what the first pictures need.
// Then the start is clean: the crash marker is cleared in the saved
// configuration.
void show_black_frames() {
  trace::Span span("black frames");
  bool warming = true;
  for (int i = 0; i < 5 && !Basis::end_requested(); ++i) {
    Framebuffer::output().bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Framebuffer::output().resolve_screen();
    SDL_GL_SwapWindow(Graphics::window);
    trace::event("black frame");
    if (warming) warming = Framebuffer::first_frames_step();
  }
  debug_startup_paranoia = false;
  save_config();
}

void register_hooks() {
  Basis::add_event_hook(filter_key_repeat, nullptr);
  Basis::add_event_hook(take_screenshot, nullptr);
  Basis::add_event_hook(toggle_baked_sprites, nullptr);
  Basis::add_frame_hook(report_fps, nullptr);
  Basis::add_swap_hook(save_pending_screenshot, nullptr);
}

void enable_blending() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
}

void shut_down() {
  trace::Span span("shutdown");
  // A window close or an end signal quits without the menu's question.
  retry_failed_saves();
  stop_threads();
  Framebuffer::deinit();
  Graphics::deinit();
  ASSERT(main_queue);
  main_queue.reset();
  SDL_Quit();
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  // The window's targets and the baked sprites are large allocations.
  restart_with_huge_pages(argv);
  install_end_signals();
  trace::name_thread("main");
  trace::event("main");
  const Args args = take_command_line(argc, argv);
  if (!lock_folders(args.mode)) return 1;
  load_settings();
  choose_window(args.mode);
  // An end signal during the start-up ends it after the step it came in.
  if (Basis::end_requested()) return end_before_sdl(args);
  if (!start_sdl()) return 1;
  if (!open_window()) return fail_start();
  if (Basis::end_requested()) return end_after_sdl(args);
  if (!make_framebuffers()) return fail_start();
  if (Basis::end_requested()) return end_after_sdl(args);
  // Art computed from here on (levels rebuilt while loading) draws through
  // this window's context.
  install_style_gl();
  if (!start_sound_and_loader()) return fail_start();
  show_black_frames();
  register_hooks();
  enable_blending();
  install_menu_hooks();
  if (Basis::end_requested()) {
    mode_not_run(args);
  } else {
    run_mode(args);
  }
  shut_down();
  return exit_status;
}
