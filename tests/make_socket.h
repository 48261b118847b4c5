#pragma once
// A Unix socket bound at a path, for tests of what the program does with an
// entry that is no file.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// False when it could not be made. Bound from its folder, so that a long
// path still fits the address.
inline bool make_socket(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const fs::path here = fs::current_path();
  const fs::path folder = path.parent_path();
  std::error_code moved;
  if (!folder.empty()) fs::current_path(folder, moved);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = path.filename().string();
  const bool made = !moved && name.size() < sizeof addr.sun_path &&
                    (name.copy(addr.sun_path, name.size()),
                     bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0);
  std::error_code back;
  if (!folder.empty() && !moved) fs::current_path(here, back);
  close(fd);
  return made && !back;
}
