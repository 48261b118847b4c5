#pragma once
// The editor's art layers, as the level model uses them: the style layers
// and the default sets of the art styles.
#include "styles/default_styles.h"
#include "styles/style_layer.h"
