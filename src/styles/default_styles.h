#pragma once
// Default sets of art layers for levels without layers of their own, chosen
// by the level name alone: the p set for names starting "p-", the paper set
// for "x-a-", "x-b-", "x-c-" and "u-", nothing for any other name. The sets
// are parameter lists only; the layers compute when their owner updates them.
#include <string>
#include <vector>

#include "core/vector.h"
#include "styles/style_layer.h"

// Empties `layers`, then appends the set for the name (if any).
void make_default_style(const std::string& level_name, std::vector<E_StyleLayer>& layers);

// The pieces of the sets; each only appends.
void add_default_border(std::vector<E_StyleLayer>& layers, const Vector4f& background,
                        const Vector4f& fill, const std::string& texture);
void add_p_style(std::vector<E_StyleLayer>& layers);
void add_border_layer(std::vector<E_StyleLayer>& layers);
void add_paper_style(std::vector<E_StyleLayer>& layers);
