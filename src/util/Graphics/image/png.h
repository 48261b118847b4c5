#pragma once
// PNG images as arrays of 32-bit RGBA pixels (red in the lowest byte of
// memory, alpha in the highest), over streams or files. Every image read is
// normalised to 8-bit RGBA. Arrays are bottom-up (first row = the image's
// bottom row, as OpenGL reads back) when `flip` is set, which is how every
// reader in the program asks for them; save_png always takes bottom-up rows.
// Failures are reported on standard error; nothing here keeps state, so any
// thread may call it.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Images with more pixels than this are refused before any buffer is made.
constexpr size_t MaxPngPixels = size_t(1) << 28;

// Sets w, h to 0 and empties data first; on success they hold the image.
bool load_png(std::istream& from, unsigned& w, unsigned& h, std::vector<uint32_t>& data, bool flip);
// As above; a file that cannot be opened leaves w, h and data untouched.
bool load_png(const std::string& filename, unsigned& w, unsigned& h, std::vector<uint32_t>& data,
              bool flip);

// Writes an 8-bit RGBA PNG of the w x h bottom-up pixels. A failed write is
// only reported; the stream may then hold part of an image.
void save_png(std::ostream& to, unsigned w, unsigned h, const uint32_t* data);
void save_png(const std::string& filename, unsigned w, unsigned h, const uint32_t* data);
