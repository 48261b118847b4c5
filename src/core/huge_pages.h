#pragma once
// Large allocations on huge pages. The driver touches each new texture and
// render target page by page as it makes it; with 2 MiB pages that is a few
// hundred times fewer page faults, which for the largest targets is most of
// the time they take. The C library reads its setting for this only when a
// program starts, so a program that wants it starts itself again with it.

// Once per process, before anything else runs: when the setting is not yet
// in the environment, adds it and replaces the process with a new start of
// the same program and arguments. Returns only when that was not done (the
// setting was there already, or the new start failed), leaving the
// environment as it found it in the second case.
void restart_with_huge_pages(char** argv);
