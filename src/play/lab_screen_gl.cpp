// The lab's pictures: the lab screen sprite assembled box onto box, the
// computer labels and the challenge file labels.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <utility>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/config.h"
#include "core/frame_budget.h"
#include "core/log.h"
#include "core/ticks.h"
#include "play/lab.h"
#include "play/play.h"
#include "sim/path_store.h"
#include "sprites/loadable_sprite.h"
#include "sprites/mesh_sprite.h"
#include "story/script.h"
#include "teams/team.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

// Indexed by column (0 c, 1 b, 2 a) and then by row within that column's zone list;
// make_file_labels sizes it to match.
std::vector<std::vector<SpriteRef>> file_labels;

namespace {

// The offset goes in the third column of the affine 2D matrix.
Transform2d translation(const Vector2d& d) {
  Transform2d t = Transform2d::identity();
  t.m[0][2] = d[0];
  t.m[1][2] = d[1];
  return t;
}

Vector2d normalised(const Vector2d& v) {
  const double l = length(v);
  // A zero vector maps to (1,0) instead of dividing by zero.
  return l == 0.0 ? Vector2d(1.0, 0.0) : v / l;
}

// c must be below 3: 0 is the c tier, 1 the b tier, 2 the a tier.
const std::vector<Zone*>& column(unsigned c) {
  const std::vector<Zone*>* tiers[3] = {&Zone::c_zones, &Zone::b_zones, &Zone::a_zones};
  return *tiers[c];
}

// A null sprite yields a default-constructed box.
SpriteBox box_of(const SpriteRef& s, const std::string& name) { return s.ref ? s.ref->get_box(name) : SpriteBox(); }

// The registered light sprites "lab-computer-l-1", "-2", ... in order.
std::vector<SpriteRef> light_sprites() {
  std::vector<SpriteRef> out;
  // Numbering stops at the first missing name, so a gap ends the list.
  for (int n = 1;; ++n) {
    auto& m = loaded_sprites();
    auto f = m.find("lab-computer-l-" + std::to_string(n));
    if (f == m.end()) break;
    out.push_back(f->second);
  }
  return out;
}

// A missing picture (no game data yet) adds nothing.
void add(MultiSprite* M, const SpriteRef& s, const Transform2d& t, const std::string& prefix,
         bool at_front = false) {
  if (s.ref) M->add_sprite(s, t, prefix, at_front);
}

}  // namespace

// The art goes in first: the later pieces are placed by boxes read from M itself (kid1, kid2,
// challenge-file-N), which exist only once the art is added.
SpriteRef make_overlay(const Vector3d& challenge_scroll, const ComputerLights& lights, bool screen_on) {
  auto* M = new MultiSprite();
  SpriteRef result(M);

  const Zone* lab = lab_zone();
  ASSERT(!lab->portals.empty() && "to_portal");
  const PortalSide& p = lab->portals[0];
  const Vector2d d = DirectionVectors[p.up_dir % Directions];
  // The portal's box is centred on its position, with its right axis perpendicular to its up
  // direction and half of PortalSize on each axis.
  const SpriteBox P(p.pos, Vector2d(d[1], -d[0]) * (PortalSize[0] / 2.0), d * (PortalSize[1] / 2.0));
  const SpriteRef art = play_sprite("lab");
  add(M, art, box_transform(box_of(art, "portal"), P, 4, 4, BoxRight | BoxUp), "");

  if (Team* team = Team::current) {
    const SpriteRef kids[2] = {team->kid1_sprite, team->kid2_sprite};
    const char* names[2] = {"kid1", "kid2"};
    // The "kid1."/"kid2." prefixes keep each kid's boxes under their own names in M.
    for (int k = 0; k < 2; ++k)
      if (kids[k].ref)
        add(M, kids[k], box_transform(box_of(kids[k], "body"), M->get_box(names[k]), 1, 1, BoxRight),
                      std::string(names[k]) + ".");
  }

  const SpriteRef filefront = play_sprite("lab-filefront");
  const SpriteRef userfront = play_sprite("lab-userfront");
  // Each column stacks file fronts downward, one front height per row (step is twice the front's
  // up half-extent). The top file starts (s - 1) steps above the bottom of the column box. With s
  // = 2.5, rows 0, 1 and 2 are drawn, the first 1.5 steps above the bottom.
  for (unsigned c = 0; c < 3; ++c) {
    const double s = challenge_scroll[c];
    const SpriteBox F = M->get_box("challenge-file-" + std::to_string(c));
    const SpriteBox S = box_of(filefront, "box");
    const Vector2d step = normalised(F.up) * (2.0 * length(S.up));
    Vector2d pos = F.pos - F.up + step * (s - 1.0);
    for (unsigned r = 0; s > double(r); ++r) {
      // Moves the bottom-centre of the front's box onto pos.
      const Transform2d T0 = translation(pos - (S.pos - S.up));
      if (c < file_labels.size() && r < file_labels[c].size()) {
        // Zones whose names begin with "u-" get the user front.
        const bool user = r < column(c).size() && column(c)[r]->name.rfind("u-", 0) == 0;
        const SpriteRef& front = user ? userfront : filefront;
        const SpriteRef& label = file_labels[c][r];
        const Transform2d TL = box_transform(box_of(label, "label"), box_of(front, "label"), 3, 3, BoxUp);
        const std::string prefix = "file-" + std::to_string(c) + "-" + std::to_string(r) + ".";
        add(M, label, T0 * TL, prefix + "label.", true);
        add(M, front, T0, prefix, true);
      }
      pos -= step;
    }
  }

  for (const std::string& tag : memory_tags()) {
    auto& m = loaded_sprites();
    auto f = m.find("lab-memory-" + tag);
    if (f == m.end() || !f->second.ref) {
      log_warning() << "Missing lab-memory-" << tag << std::endl;
      continue;
    }
    // A memory shows when the debug flag is set or the current team has seen that cut-scene.
    if (debug_all_memories || (Team::current && Team::current->cutscenes.count(tag)))
      add(M, f->second, Transform2d::identity(), "lab-memory-" + tag + ".");
  }

  const SpriteRef computer = play_sprite("lab-computer");
  const std::vector<SpriteRef> possible = light_sprites();
  // Without the light pictures (no game data) the lights are left out.
  if (possible.size() >= 2) {
    for (int k = 1; k <= 9; ++k) {
      const uint8_t v = lights[size_t(k - 1)];
      // Value 0 takes the first picture; other values cycle through the rest. With four pictures,
      // values 1, 2, 3 and 4 take pictures 1, 2, 3 and 1.
      const SpriteRef& s = v == 0 ? possible[0] : possible[1 + (v - 1) % (possible.size() - 1)];
      add(M, s, box_transform(box_of(s, "box"), box_of(computer, "l" + std::to_string(k)), 4, 4, 0), ".");
    }
  }
  const SpriteRef screen = play_sprite(screen_on ? "lab-computer-screen-on" : "lab-computer-screen-off");
  add(M, screen, box_transform(box_of(screen, "box"), box_of(computer, "screen"), 4, 4, 0), ".");
  return result;
}

std::vector<SpriteBox> lab_light_boxes() {
  std::vector<SpriteBox> out;
  const SpriteRef computer = play_sprite("lab-computer");
  const std::vector<SpriteRef> possible = light_sprites();
  if (possible.size() < 2) return out;
  // A light keeps its own size and lands on the centre of its place.
  Vector2d half(0.0, 0.0);
  for (const SpriteRef& s : possible) {
    const SpriteBox b = box_of(s, "box");
    half = Vector2d(std::max(half[0], std::fabs(b.right[0]) + std::fabs(b.up[0])),
                    std::max(half[1], std::fabs(b.right[1]) + std::fabs(b.up[1])));
  }
  for (int k = 1; k <= 9; ++k) {
    const SpriteBox place = box_of(computer, "l" + std::to_string(k));
    const Vector2d e(std::max(half[0], std::fabs(place.right[0]) + std::fabs(place.up[0])),
                     std::max(half[1], std::fabs(place.right[1]) + std::fabs(place.up[1])));
    out.emplace_back(place.pos, Vector2d(e[0], 0.0), Vector2d(0.0, e[1]));
  }
  return out;
}

SpriteRef lab_screen_sprite(const Play& play, bool lights, bool screen_on) {
  const Vector3d scroll(play.challenge_scroll[0], play.challenge_scroll[1], play.challenge_scroll[2]);
  return make_overlay(scroll, lights ? play.computer_lights : ComputerLights{}, screen_on);
}

SpriteBox lab_screen_box(const Play& play, const std::string& name) {
  // Builds a whole lab sprite on every call, with scrolls from play but lights and screen off.
  return lab_screen_sprite(play, false, false).ref->get_box(name);
}

const std::vector<std::string>& memory_tags() {
  // Gathered once, on the first call.
  static const std::vector<std::string> tags = [] {
    std::vector<std::string> out;
    for_each_cutscene_tag([&out](std::string t) { out.push_back(std::move(t)); });
    return out;
  }();
  return tags;
}

// [SECTION] Computer labels

ComputerLabels& computer_labels() {
  static ComputerLabels labels;
  return labels;
}

SpriteRef make_computer_label(const SpriteBox& box, const std::string& title, const std::string& subtitle,
                              float weight) {
  auto* M = new MultiSprite();
  SpriteRef result(M);
  const double inf = std::numeric_limits<double>::infinity();
  // The subtitle is set large and nearly opaque even when dim, so that it
  // reads at the size the whole lab is shown; the title alone shows which
  // computer is selected.
  TypesetParams sub;
  // The subtitle box is 2.6 wide around the anchor's x, with its top 0.07 below the anchor. The
  // title box is 2.0 wide, with its top 0.12 above the anchor. At weight 0.5 the subtitle alpha is
  // 0.875 and the title alpha is 0.5.
  sub.height = 0.12;
  sub.box = Box2d(Vector2d(box.pos[0] - 1.3, -inf), Vector2d(box.pos[0] + 1.3, box.pos[1] - 0.07));
  sub.justify = JustifyCenter;
  sub.wrap = true;
  sub.dark_color = Vector4f(0, 0, 0, 0);
  sub.light_color = Vector4f(0.95f, 0.95f, 0.95f, 0.75f + 0.25f * weight);
  sub.outline_alpha = weight;
  sub.bake_scale = 0.6666666401757145;
  TypesetParams head = sub;
  head.height = 0.15;
  head.box = Box2d(Vector2d(box.pos[0] - 1.0, -inf), Vector2d(box.pos[0] + 1.0, box.pos[1] - 0.03 + 0.15));
  head.light_color = Vector4f(1, 1, 1, weight);
  const SpriteRef sub_sprite = Play::typeset(subtitle, sub), head_sprite = Play::typeset(title, head);
  // A dark plate behind title and subtitle, so that their light letters,
  // dim ones too, read over any art.
  const auto* a = dynamic_cast<const MeshSprite*>(sub_sprite.ref);
  const auto* b = dynamic_cast<const MeshSprite*>(head_sprite.ref);
  if (a && b && !a->mesh.verts.empty() && !b->mesh.verts.empty()) {
    const Box2f& s = a->mesh.bounds;
    const Box2f& h = b->mesh.bounds;
    // The plate covers the union of both text bounds, padded 0.06 across and 0.03 vertically. It
    // is made only when both texts came out as non-empty meshes.
    const float x0 = std::min(s.min[0], h.min[0]) - 0.06f, x1 = std::max(s.max[0], h.max[0]) + 0.06f;
    const float y0 = std::min(s.min[1], h.min[1]) - 0.03f, y1 = std::max(s.max[1], h.max[1]) + 0.03f;
    Scene::Mesh plate;
    const Vector<uint8_t, 4> ground(0x15, 0x19, 0x1d, 235);
    for (const Vector2f& v : {Vector2f(x0, y0), Vector2f(x1, y0), Vector2f(x1, y1), Vector2f(x0, y1)})
      plate.verts.push_back(Scene::Vert{ground, v});
    plate.triangles = {Vector<unsigned int, 3>(0u, 1u, 2u), Vector<unsigned int, 3>(0u, 2u, 3u)};
    plate.compute_bounds();
    // The plate is added before the texts so that they stack on it.
    add(M, SpriteRef(new MeshSprite(plate)), Transform2d::identity(), "");
  }
  add(M, sub_sprite, Transform2d::identity(), "");
  add(M, head_sprite, Transform2d::identity(), "");
  return result;
}

namespace {

// The twelve computer labels, made one at a time until stop is set (by
// more() answering false after a label); true once all exist.
bool make_computer_labels(const std::function<bool()>& more, bool& stop) {
  ComputerLabels& L = computer_labels();
  struct Row {
    const char* box;
    const char* title;
    const char* subtitle;
    SpriteRef* dim;
    SpriteRef* lit;
  } rows[] = {
      {"recall", "Recall Ormik", "(delete current journey)", &L.recall_label, &L.recall_label_lit},
      {"play", "Control Ormik", "(continue current journey)", &L.continue_label, &L.continue_label_lit},
      {"play", "Control Ormik", "(start your journey)", &L.start_label, &L.start_label_lit},
      {"memories", "Memory Board", "(remember dialog)", &L.memories_label, &L.memories_label_lit},
      {"computer", "Path Computer", "(provide in-world directions)", &L.computer_label, &L.computer_label_lit},
      {"challenge", "Challenge Files", "(hone your skills)", &L.challenge_label, &L.challenge_label_lit},
  };
  SpriteRef S;
  for (const Row& r : rows) {
    // Each row makes its dim label and then its lit one. Labels that already exist are skipped, so
    // a later call picks up where an earlier one stopped.
    for (const auto& [label, weight] : {std::pair(r.dim, 0.5f), std::pair(r.lit, 1.0f)}) {
      if (label->ref) continue;
      // stop is set only after a label is made, so a call makes at least one label before
      // yielding.
      if (stop) return false;
      // One zero-scroll, lights-off overlay per call supplies the anchor boxes, built only once a
      // label is needed. Two rows share the "play" box.
      if (!S.ref) S = make_overlay(Vector3d(0, 0, 0), ComputerLights{}, false);
      *label = make_computer_label(S.ref->get_box(r.box), r.title, r.subtitle, weight);
      stop = !more();
    }
  }
  return true;
}

}  // namespace

void init_lab_computers() {
  bool stop = false;
  // A more() that always answers true makes every missing label in one call.
  make_computer_labels([] { return true; }, stop);
}

// [SECTION] Challenge file labels

std::string file_label_name(const std::string& zone_name) {
  std::string n = zone_name;
  // Strips an optional "u-"/"x-" prefix, then an optional tier letter, then two digits and a dash
  // when more text follows.
  if (n.rfind("u-", 0) == 0 || n.rfind("x-", 0) == 0) n = n.substr(2);
  if (n.rfind("a-", 0) == 0 || n.rfind("b-", 0) == 0 || n.rfind("c-", 0) == 0) n = n.substr(2);
  if (n.size() > 3 && std::isdigit(static_cast<unsigned char>(n[0])) &&
      std::isdigit(static_cast<unsigned char>(n[1])) && n[2] == '-')
    n = n.substr(3);
  return n;
}

static unsigned counted_gems(const Zone& zone) {
  unsigned n = 0;
  for (const Gem& g : zone.gems)
    if (g.collectable()) ++n;
  return n;
}

uint32_t file_par(const Zone& zone) {
  const unsigned n = counted_gems(zone);
  uint32_t par = 0xFFFFFFFF;
  // A claim's mask has a bit for each of the first 8 gems only.
  if (n > 8) return par;
  const uint8_t all = uint8_t((1u << n) - 1u);
  for (const Claim& c : zone.claims)
    if (c.state.value == 0 && c.from == 0 && c.gems == all) par = c.ticks;
  return par;
}

uint32_t file_best(const Zone& zone) {
  if (!Team::current) return 0xFFFFFFFF;
  const unsigned n = counted_gems(zone);
  uint32_t best = 0xFFFFFFFF;
  for (const PathPtr& p : PathsDB::get_team_zone_paths(paths_name(Team::current), &zone)) {
    // Only finished runs count: from portal 0, in world state 0, and with as many gems as the zone
    // counts.
    if (p->world_state.value != 0 || !p->from_portal || p->from_portal_idx() != 0) continue;
    if (p->gems.size() != n || p->ticks == 0xFFFFFFFF) continue;
    best = std::min(best, p->ticks);
  }
  return best;
}

namespace {

// What each file label was made from (file_label_source), by column.
std::vector<std::vector<std::string>> file_label_sources;

// Everything a file label's picture follows from: two labels with the same
// source look the same.
std::string file_label_source(const Zone& zone, float aspect, const Scene::Font* font) {
  std::ostringstream s;
  // hexfloat writes the aspect exactly. Any change in name, par, best, aspect, font pointer,
  // screen size or baking changes the string and forces a remake.
  s << std::hexfloat << file_label_name(zone.name) << '\n'
    << file_par(zone) << ' ' << file_best(zone) << ' ' << aspect << ' ' << font << ' '
    << Graphics::screen_x << 'x' << Graphics::screen_y << ' ' << Framebuffer::baking();
  return s.str();
}

SpriteRef make_file_label(const Zone& zone, float A, Scene::Font* font) {
  Scene::Mesh mesh;
  if (font) {
    Vector2f size(0.0f, 0.0f);
    Scene::Mesh name = font->get_mesh(font->to_glyphs(Scene::Font::to_chars(file_label_name(zone.name))), &size);
    float s = 0.25f;
    // The name is drawn at scale 0.25 unless it would be wider than A - 0.06; then it is shrunk to
    // fit. With A = 3 and width 14, 3.5 > 2.94 gives s = 0.21.
    if (0.25f * size[0] > A - 0.06f && size[0] > 0.0f) s = (A - 0.06f) / size[0];
    for (Scene::Vert v : name.verts) {
      // The name sits 0.03 from the left edge and near the top; at s = 0.25 its baseline is raised
      // by 0.75.
      v.pos = Vector2f(s * v.pos[0] + 0.03f, s * v.pos[1] + 1.0f - (s + 0.25f) / 2.0f);
      v.color = Vector<uint8_t, 4>(0, 0, 0, 255);
      mesh.verts.push_back(v);
    }
    mesh.triangles = name.triangles;
  }
  const auto add_text = [&](const std::string& text, float dy) {
    TypesetParams t;
    t.height = 0.2;
    t.box = Box2d(Vector2d(0.0, -std::numeric_limits<double>::infinity()),
                  Vector2d(std::numeric_limits<double>::infinity(), 0.2));
    t.justify = JustifyLeft;
    t.wrap = false;
    t.dark_color = Vector4f(1, 1, 1, 0);
    t.light_color = Vector4f(0, 0, 0, 1);
    // Without a font no text is added, although the parameters are still filled in.
    if (!font) return;
    Scene::Mesh m = typeset_mesh(text, t);
    const unsigned base = unsigned(mesh.verts.size());
    for (Scene::Vert v : m.verts) {
      v.pos = v.pos + Vector2f(0.1f, dy);
      mesh.verts.push_back(v);
    }
    // The new triangles index the appended vertices, so they are shifted by the earlier vertex
    // count.
    for (auto tri : m.triangles) mesh.triangles.push_back(tri + Vector<unsigned int, 3>(base, base, base));
  };
  const uint32_t par = file_par(zone), you = file_best(zone);
  if (par != 0xFFFFFFFF) add_text("par: " + ticks_to_string(par, DoColor), 0.45f);
  if (you != 0xFFFFFFFF) add_text("you: " + ticks_to_string(you, DoColor), 0.45f - 0.3f);
  mesh.compute_bounds();
  auto* sprite = new MeshSprite(mesh);
  // The label box is A wide and 1 tall with its bottom-left at the origin. Its aspect matches the
  // front's label box, which make_overlay maps it onto.
  sprite->boxes["label"] = SpriteBox(Vector2d(A / 2.0, 0.5), Vector2d(A / 2.0, 0.0), Vector2d(0.0, 0.5));
  if (font) sprite->bake(0.25f, 0.25f);
  return SpriteRef(sprite);
}

// Remakes the file labels whose source changed, one at a time until stop
// is set (by more() answering false after a label); true once every label
// is up to date.
bool make_file_labels(const std::function<bool()>& more, bool& stop) {
  file_labels.resize(3);
  file_label_sources.resize(3);
  const SpriteRef front = play_sprite("lab-filefront");
  const SpriteBox lb = box_of(front, "label");
  // A is the width-to-height ratio of the front's label box, or 1 when the box has no height.
  const float A = length(lb.up) == 0.0 ? 1.0f : float(length(lb.right) / length(lb.up));
  Scene::Font* font = blank_check_font();
  for (unsigned c = 0; c < 3; ++c) {
    file_labels[c].resize(column(c).size());
    file_label_sources[c].resize(column(c).size());
    for (size_t r = 0; r < column(c).size(); ++r) {
      const Zone* z = column(c)[r];
      ASSERT(z && "zone");
      std::string source = file_label_source(*z, A, font);
      // A label whose source string is unchanged is kept.
      if (file_labels[c][r].ref && file_label_sources[c][r] == source) continue;
      if (stop) return false;
      file_labels[c][r] = make_file_label(*z, A, font);
      file_label_sources[c][r] = std::move(source);
      stop = !more();
    }
  }
  return true;
}

}  // namespace

void update_file_labels() {
  bool stop = false;
  make_file_labels([] { return true; }, stop);
}

bool make_lab_labels(const std::function<bool()>& more) {
  bool stop = false;
  // The file labels are reached only once every computer label exists. The shared stop lets a
  // yield in the first stage end the second stage at its first needed label.
  return make_computer_labels(more, stop) && make_file_labels(more, stop);
}

bool make_lab_labels_in_a_frame() {
  // One budget covers the whole call; each more() asks it whether time is left.
  const FrameBudget budget;
  return make_lab_labels([&budget] { return budget.left(); });
}
