#pragma once
// The editor's art layers, as the level model uses them. The art styles
// that compute layers from a zone's geometry are not part of the program
// yet: until they are, a layer keeps its parameter list as given and
// computes at once to an empty layer, and no level name has a default
// style set. The zone build and the level text use only what is here.
#include <string>
#include <vector>

#include "core/text_data.h"
#include "world/zone.h"

class E_StyleLayer {
 public:
  ParamList params{{"type", "b"}};  // first pair: ("type", style letter)

  // Hands the layer the zone's geometry (null allowed); the style may
  // complete the parameters and start a computation.
  void update(const Zone* zone);
  // Returns once computed() is non-null.
  void wait();
  // The finished layer of the latest computation, or null while it runs.
  const StyleLayer* computed() const { return &result_; }

 private:
  StyleLayer result_;
};

// Fills `layers` (cleared first) with the default layer set of the level
// name's prefix; empty while no art styles exist.
void make_default_style(const std::string& level_name, std::vector<E_StyleLayer>& layers);
