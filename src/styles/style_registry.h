#pragma once
// The guts class of each style letter.
#include <memory>

class StyleGuts;

// New guts for the letter, or null for a letter that names no style.
std::unique_ptr<StyleGuts> make_style_guts(char letter);
// True when `guts` is already of the letter's class (false for null guts).
bool style_guts_match(char letter, const StyleGuts* guts);
