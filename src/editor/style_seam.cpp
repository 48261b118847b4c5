#include "editor/style_seam.h"

void E_StyleLayer::update(const Zone*) {}

void E_StyleLayer::wait() {}

void make_default_style(const std::string&, std::vector<E_StyleLayer>& layers) { layers.clear(); }
