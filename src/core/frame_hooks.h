#pragma once
// Per-frame work on the main thread. The main loop calls run_frame_hooks()
// at the start of every frame (Basis::add_frame_hook and
// Basis::remove_frame_hook are these functions); foundation code such as the
// main-thread queue and the loader registers here without knowing the
// screens. Registration, removal and the walk happen on the main thread.

using FrameHookFn = void (*)(void* arg);

// Appends {fn, arg}; it runs from the next walk on (or later in the current
// walk when added by a hook).
void add_frame_hook(FrameHookFn fn, void* arg);

// Marks the first live entry with this fn and arg removed: it is never called
// again and is erased by the next walk. Does nothing when there is none.
void remove_frame_hook(FrameHookFn fn, void* arg);

// Calls every live hook in registration order, erasing removed entries. The
// count is read again at every step, so hooks appended during the walk run in
// the same walk.
void run_frame_hooks();

// Work that takes long (the driver making a large target) claims the frame
// it runs in, so that other long work waits for a later frame: the loader
// takes no step in a claimed frame. A claim lasts until the next walk.
void claim_frame();
bool frame_claimed();
