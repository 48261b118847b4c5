#pragma once
// Digests of deterministic computations. Each suite registers itself; the
// ormik_digest program prints "name hex" per suite, and scripts/test
// compares the output of builds with different compilers and optimisation.
#include <string>

using DigestFn = std::string (*)();

// Returns a dummy value so it can initialise a file-scope constant.
int register_digest(const char* name, DigestFn fn);

#define ORMIK_DIGEST(name, fn) \
  static const int digest_registered_##fn = register_digest(name, fn)
