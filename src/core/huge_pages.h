#pragma once
// Large allocations on huge pages. The driver touches each new texture and
// render target page by page as it makes it; with 2 MiB pages that is a few
// hundred times fewer page faults, which for the largest targets is most of
// the time they take. The C library reads its setting for this only when a
// program starts, so a program that wants it starts itself again with it.

// Once per process, before anything else runs: when the setting is not yet
// in the environment, adds it and replaces the process with a new start of
// the same program file (under its own name) and arguments. Returns without
// doing so when the setting was there already, when ORMIK_NO_RESTART is set
// (to anything but "" or "0"), when the process is traced (a debugger,
// strace), or when the running executable is not the program's own file (a
// tool that runs the program inside itself, such as Valgrind, or the
// dynamic loader started by hand): starting that executable again would
// start the tool, not the program. When the new start fails it returns,
// leaving the environment as it found it.
void restart_with_huge_pages(char** argv);
