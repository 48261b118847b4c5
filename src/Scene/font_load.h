#pragma once
// Mesh fonts drawn in SVG, and their cache files. A font source
// "%GAME%/e_fonts/NAME.svg" holds one group per glyph, labelled "font:" plus
// the glyph's text, with a direct child labelled "unit:" whose box fixes the
// glyph's origin (lower left), unit height and advance; nodes labelled
// "adv:" add their width / height to every advance. The font in use always
// comes from the cache "%GAME%/fonts/NAME", rebuilt from the source when it
// is missing, not newer than the source, or unreadable. All of it runs on
// the loader thread and needs no graphics.
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "Scene/font.h"
#include "core/loader.h"
#include "geometry/svg.h"

namespace Scene {

std::unique_ptr<Font> load_svg_font(std::istream& in);
void find_glyphs(const SVG::Node& node, Font& font);
void find_advances(const SVG::Node& node, Font& font);

void write_mesh_font(const Font& font, std::ostream& out);
// Null (reported) when the file is cut short or damaged.
std::unique_ptr<Font> read_mesh_font(std::istream& in);

// The font of that name through its cache, or null (reported).
std::unique_ptr<Font> load_font(const std::string& name);

}  // namespace Scene

// A mesh font loaded in a phase of the loader. A load that ends without a
// font ends the program: text cannot be shown without it.
class LoadableFont : public Loadable {
 public:
  LoadableFont(unsigned phase, const std::string& name, bool deferred = false);
  ~LoadableFont() override;

  std::string trace_name() const override { return "font " + name; }
  void do_threaded_loading() override;
  void do_mainthread_cleanup(bool& again) override;

  std::unique_ptr<Scene::Font> font;  // main thread; null until loaded
  std::string name;
  std::unique_ptr<Scene::Font> pending_font;  // from the loader thread
};

// The fonts of the loadables named "blank_check" (text) and "control" (key
// caps); null until loaded. Main thread only.
Scene::Font* blank_check_font();
Scene::Font* control_font();
