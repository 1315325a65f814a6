// Simple application pictures made from a surface picture: a room wall clad with it (render)
// and a cabinet door faced with it (product).
#pragma once

#include "seed/image.h"

namespace talvero::seed {

Image room_scene(const Image& surface, int width, int height);
Image cabinet_door(const Image& surface, int width, int height);

}  // namespace talvero::seed
