// The play sounds pan by the window's aspect, which the graphics base owns.
#include "audio/play_sound.h"
#include "util/Graphics/Graphics.h"

void PlaySound::update(uint32_t tick, float frac, float speed, Vector2f centre, Vector2f extent,
                       Vector2f vehicle, float up_thrust, Vector2f /*unused*/, float fore_thrust,
                       const std::vector<GemSoundInfo>& gem_infos) {
  const float aspect = Graphics::screen_y > 0 ? float(Graphics::screen_x) / float(Graphics::screen_y)
                                              : 1.0f;
  update_in_view(aspect, tick, frac, speed, centre, extent, vehicle, up_thrust, fore_thrust,
                 gem_infos);
}
