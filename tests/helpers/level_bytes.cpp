// Prints what a level gives the simulation, one line per level, so that two
// runs (on two machines, or on two code paths of the system maths library)
// can be compared line by line.
//
//   level_bytes texts FILE...   builds each editor level text (without art)
//   level_bytes caches FILE...  reads each compiled level file
//   level_bytes placement       places a dynamic outline at many angles
//   level_bytes libm            the system library's sine and cosine of the
//                               same angles (shows which code path ran)
//
// A level's line is its file name and the SHA-1 of its zone written without
// art layers.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/sha1.h"
#include "editor/edit.h"
#include "editor/e_poly.h"
#include "world/level_file.h"

namespace {

std::string sha1_of(const std::string& bytes) {
  Sha1 sha;
  sha.init();
  sha.update(bytes.data(), bytes.size());
  uint8_t d[20];
  sha.final(d);
  return sha1_hex(d);
}

std::string simulation_digest(Zone zone) {
  zone.layers.clear();
  std::ostringstream out;
  write_level(out, zone);
  return sha1_of(out.str());
}

// Angles a level may hold: a dense run over a few turns either way.
constexpr int Angles = 4000;
double angle(int i) { return (i - Angles / 2) * 0.0031; }

// One source outline and a dynamic polygon per angle, placed about the origin.
std::string placement_text() {
  std::ostringstream t;
  t.precision(17);
  t << "p poly 1\n collide 0\n"
       " verts[+].c0 -3.25\n verts[.].c1 -0.5\n verts[+].c0 2.75\n verts[.].c1 -0.75\n"
       " verts[+].c0 3.5\n verts[.].c1 1.25\n verts[+].c0 -2.5\n verts[.].c1 0.875\n";
  for (int i = 0; i < Angles; ++i)
    t << "p dynamic " << (i + 2) << "\n source_tag 1\n seed 0\n gravity 8\n density 1\n moment_factor 1\n"
      << " rel_pos.c0 0.125\n rel_pos.c1 -0.0625\n rel_pos.c2 " << angle(i) << "\n";
  return t.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "placement") {
    Edit edit("placement");
    std::istringstream text(placement_text());
    if (!edit.load(text)) return 1;
    std::string bytes;
    for (const auto& p : edit.polys)
      bytes.append(reinterpret_cast<const char*>(p->verts.data()), p->verts.size() * sizeof(Vector2d));
    std::printf("placement %s\n", sha1_of(bytes).c_str());
    return 0;
  }
  if (mode == "libm") {
    std::string bytes;
    for (int i = 0; i < Angles; ++i) {
      const double v[2] = {std::sin(angle(i)), std::cos(angle(i))};
      bytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    std::printf("libm %s\n", sha1_of(bytes).c_str());
    return 0;
  }
  if ((mode != "texts" && mode != "caches") || argc < 3) {
    std::fprintf(stderr, "usage: level_bytes texts|caches FILE... | placement | libm\n");
    return 2;
  }
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    const std::string name = path.filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot open %s\n", argv[i]);
      status = 1;
      continue;
    }
    if (mode == "texts") {
      Edit edit(name);
      if (!edit.load(in)) {
        std::fprintf(stderr, "cannot load level text %s\n", argv[i]);
        status = 1;
        continue;
      }
      std::printf("%s %s\n", name.c_str(), simulation_digest(*edit.make_zone(false)).c_str());
    } else {
      Zone zone;
      const std::string error = read_level(in, zone);
      if (!error.empty()) {
        std::fprintf(stderr, "cannot read level %s: %s\n", argv[i], error.c_str());
        status = 1;
        continue;
      }
      std::printf("%s %s\n", name.c_str(), simulation_digest(zone).c_str());
    }
  }
  return status;
}
