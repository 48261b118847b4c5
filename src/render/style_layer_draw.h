#pragma once
// Drawing of a zone's computed art layers (StyleLayer::draw, declared with
// the record in world/zone.h): the paper camera that pins the paper texture
// to the world and turns the light with the view, and the conversion of a
// paper bump map into the normal map the paper shaders read.
#include <array>
#include <cstdint>
#include <vector>

// The paper shaders' camera uniforms for a modelview matrix (OpenGL's
// column-major order): paper_pos = eye.x * cam_x + eye.y * cam_y + cam_at is
// a tenth of the world position, and the light keeps its screen direction.
struct PaperCam {
  std::array<float, 2> cam_x, cam_y, cam_at;
  std::array<float, 3> light_dir;
};
PaperCam paper_cam_values(const float modelview[16]);

// A luminance bump map of w x h bytes as RGB: red and green the slopes
// across and along (neighbours wrap around), blue the height.
std::vector<uint8_t> bump_to_normal(uint32_t w, uint32_t h, const uint8_t* heights);

