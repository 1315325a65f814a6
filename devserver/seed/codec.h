// Picture encoders for the seeded catalogue: JPEG for previews and media, PNG and TIFF for
// originals, WebP for a few media pictures.
#pragma once

#include <string>

#include "seed/image.h"

namespace talvero::seed {

std::string encode_jpeg(const Image& im, int quality);
std::string encode_png(const Image& im);  // fast zlib level: originals are made at every start
std::string encode_webp(const Image& im, float quality);
std::string encode_tiff(const Image& im);  // baseline, uncompressed RGB

}  // namespace talvero::seed
