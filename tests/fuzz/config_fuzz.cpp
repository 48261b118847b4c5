// Fuzz target for the settings file "ormik.conf": the bytes are the file in
// a home folder of this process's own, read by load_config, then written
// back and read again, which must come out clean.
#include <cstddef>
#include <cstdint>

#include "core/config.h"
#include "core/game_data.h"
#include "fuzz_common.h"

namespace {
std::string conf_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::private_home();
  GamePath dir(P_USER);
  if (!dir.make_dirs()) std::abort();
  conf_path = GamePath(P_USER, "ormik.conf").to_fs_path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file(conf_path, data, size);
  load_config();
  if (!save_config()) std::abort();
  if (!load_config()) std::abort();  // what the program writes it reads cleanly
  return 0;
}
