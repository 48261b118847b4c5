#pragma once
// Process-wide settings and key bindings. Each setting is a plain variable
// named after its key in "ormik.conf" (dots and dashes as underscores:
// window.width is window_width), holding its compiled-in default until
// load_config() reads the file. Written only by load_config and the settings
// menu, on the main thread; read directly from any thread.
#include <SDL.h>

#include <string>

// A key binding: an SDL scancode, written in the file by its name.
struct X_SDL_Scancode {
  SDL_Scancode code;
  constexpr X_SDL_Scancode(SDL_Scancode c = SDL_SCANCODE_UNKNOWN) : code(c) {}
  constexpr operator SDL_Scancode() const { return code; }
};

extern bool debug_all_memories;
extern bool debug_draw_impulses;
extern bool debug_draw_zone_filename;
extern bool debug_force_baking;
extern bool debug_force_no_baking;
extern bool debug_gold_states;
extern bool debug_paths_in_game_dir;
extern bool debug_report_fps;
extern bool debug_startup_paranoia;
extern bool debug_userlevels_in_game_dir;
extern bool debug_verbose_fb_init;
extern bool debug_verbose_loading;
extern bool debug_verbose_path_creation;
extern bool graphics_simple_future;
extern bool graphics_simple_load_screen;
extern X_SDL_Scancode key_aft;
extern X_SDL_Scancode key_backward;
extern X_SDL_Scancode key_config;
extern X_SDL_Scancode key_config_down;
extern X_SDL_Scancode key_config_left;
extern X_SDL_Scancode key_config_quit;
extern X_SDL_Scancode key_config_right;
extern X_SDL_Scancode key_config_select;
extern X_SDL_Scancode key_config_up;
extern X_SDL_Scancode key_down;
extern X_SDL_Scancode key_fore;
extern X_SDL_Scancode key_future;
extern X_SDL_Scancode key_keys;
extern X_SDL_Scancode key_menu_delete;
extern X_SDL_Scancode key_menu_down;
extern X_SDL_Scancode key_menu_left;
extern X_SDL_Scancode key_menu_mirror;
extern X_SDL_Scancode key_menu_next_gravity;
extern X_SDL_Scancode key_menu_next_zone;
extern X_SDL_Scancode key_menu_prev_gravity;
extern X_SDL_Scancode key_menu_prev_zone;
extern X_SDL_Scancode key_menu_right;
extern X_SDL_Scancode key_menu_up;
extern X_SDL_Scancode key_mode_toggle;
extern X_SDL_Scancode key_onward;
extern X_SDL_Scancode key_past;
extern X_SDL_Scancode key_path_down;
extern X_SDL_Scancode key_path_up;
extern X_SDL_Scancode key_quit;
extern X_SDL_Scancode key_random_name;
extern X_SDL_Scancode key_select;
extern X_SDL_Scancode key_time_slow;
extern X_SDL_Scancode key_time_turbo;
extern X_SDL_Scancode key_tutorial;
extern X_SDL_Scancode key_up;
extern X_SDL_Scancode key_video;
extern bool sound_enabled;
extern float sound_music_volume;
extern float sound_omk_volume;
extern float sound_sound_volume;
extern bool video_draw_future;
extern unsigned window_aa_samples;
extern bool window_fullscreen;
extern unsigned window_height;
extern bool window_limit_framerate;
extern unsigned window_width;

// Reads "%USER%/ormik.conf" and sets the variables it names. False when any
// line failed (each is reported); a missing file keeps the defaults and is
// not a failure.
bool load_config();

// Writes every key with its current value, in byte-wise key order, replacing
// the file safely. False (reported) when the file could not be written.
bool save_config();
// From now on save_config leaves ormik.conf as it is and returns false: a
// data tool running beside the game must not save over settings the game
// changes meanwhile.
void leave_config_file();

// The name of a key in the file and on screen: SDL's name lowered, blanks as
// "-" ("left-shift"); empty when SDL has no name for it.
std::string scancode_name(SDL_Scancode code);
// The scancode of such a name (matched without regard to case), or 0.
SDL_Scancode scancode_from_name(const std::string& name);

// Whether a key is held now, from SDL's keyboard state.
bool is_key_down(SDL_Scancode code);
