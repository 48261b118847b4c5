#pragma once
// The editor's mode for a level's art layers: the layer list with each
// layer's progress, adding, removing and reordering layers, browsing and
// editing a layer's parameters as text (the layer recomputes from the text
// as typed), the colour chooser on a value, printing a layer's parameters
// for source code, and the default layer set for an empty level.
#include <cstdint>
#include <ostream>
#include <string>

#include "core/text_data.h"
#include "editor/ifmode.h"

class Edit;

class IFMMaterial : public IFMode {
 public:
  enum class Mode { LAYER, PARAM, VALUE };

  Edit* edit;
  unsigned current_layer = 0;
  int view_flags = 0;      // bit 0 checkerboard behind, bit 1 the selected layer only
  ParamList params;        // the selected layer's list as it last reported it
  int current_param = -1;
  ParamList old_params;    // the list when value editing began
  std::string value;       // the value being edited
  unsigned cursor = ~0u;   // in value; all bits set when no value is edited

  explicit IFMMaterial(Edit* edit);
  bool handle_event(IFModeController* con, const SDL_Event& e) override;
  void update(IFModeController* con, double dt) override;
  void draw_world(IFModeController* con, unsigned modes_above) override;
  void draw_screen(IFModeController* con, unsigned modes_above) override;
  void returned_from(IFModeController* con, IFMode* returned) override;

  Mode get_mode() const;
  bool layer_valid() const;
  // The parameter list as source lines: P("name", "value"); with '\' and
  // '#' escaped.
  static void print_params(const ParamList& params, std::ostream& out);
  // The rows the parameter panel lists, each with its mark: "" when the
  // layer kept the value, "(v)" when it holds v instead, "(-)" when it
  // dropped it.
  void panel_rows(ParamList& rows, std::vector<std::string>& marks) const;

 private:
  bool layer_key(IFModeController* con, SDL_Keycode k);
  bool param_key(IFModeController* con, SDL_Keycode k);
  bool value_key(SDL_Keycode k);
  void end_value();
};
