#pragma once
// Assertions that stay in the released program: a broken invariant of our
// own code stops the program with the condition's text.
#include <cstdlib>

[[noreturn]] void assert_failed(const char* text, const char* file, int line);

#define ASSERT(cond) ((cond) ? (void)0 : assert_failed(#cond, __FILE__, __LINE__))
