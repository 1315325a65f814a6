/*
 * Turns the bytes of a JPEG, PNG or WebP photo into 8-bit BGR pixels, or into a PhotoError.
 * decode_photo picks a decoder by the leading bytes, the decoder checks the declared size before
 * it allocates pixels, and decode_photo then shrinks a result still well over the wanted side.
 * That side is a target rather than a bound: decode_picture, whose limit is strict, scales once
 * more and hands out packed RGB.
 */
#include "recognition/photo.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>

namespace talvero::recognition::detail {
namespace {

// The sides are widened to 64 bits, so the product of two 32-bit sizes cannot wrap and slip under
// the limit. An empty picture is refused here too.
bool too_many(uint64_t w, uint64_t h) {
  return w == 0 || h == 0 || w * h > kMaxPhotoPixels;
}

// Rounds up, as libjpeg-turbo sizes its scaled output: 1001 pixels at 1/8 give (1001 + 7) / 8 =
// 126. The buffer must match what the decoder writes.
std::pair<int, int> scaled_size(int w, int h, int num, int denom) {
  return {(w * num + denom - 1) / denom, (h * num + denom - 1) / denom};
}

std::variant<Decoded, PhotoError> decode_jpeg(std::string_view bytes, int wanted) {
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  if (!tj) return PhotoError::kUndecodable;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, bytes.size(), &w, &h, &subsampling, &colorspace) != 0)
    return PhotoError::kUndecodable;
  if (too_many(w, h)) return PhotoError::kTooManyPixels;
  // Full size stands unless a factor below beats it, so a photo already smaller than `wanted` is
  // decoded as it is.
  int out_w = w, out_h = h;
  if (wanted > 0) {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    // The smallest reduction whose long side still reaches `wanted`.
    for (int i = 0; i < count; ++i) {
      auto [sw, sh] = scaled_size(w, h, factors[i].num, factors[i].denom);
      // Factors above 1 would enlarge, so they are passed over. For 4000 x 3000 and `wanted` 1000,
      // 1/4 gives 1000 x 750 and is taken, while 1/8 gives 500 and falls short.
      if (factors[i].num <= factors[i].denom && std::max(sw, sh) >= wanted &&
          sw * sh < out_w * out_h)
        out_w = sw, out_h = sh;
    }
  }
  cv::Mat bgr(out_h, out_w, CV_8UC3);
  // A photo cut short is still searched; libjpeg only warns about it.
  bool damaged = tjDecompress2(tj.get(), data, bytes.size(), bgr.data, out_w,
                               static_cast<int>(bgr.step), out_h, TJPF_BGR, TJFLAG_FASTDCT) != 0;
  // The call also reports failure for mere warnings, so the error code decides: a fatal error
  // drops the photo, anything less returns it marked as damaged.
  if (damaged && tjGetErrorCode(tj.get()) == TJERR_FATAL) return PhotoError::kUndecodable;
  return Decoded{bgr, damaged};
}

std::variant<Decoded, PhotoError> decode_png(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads the header and leaves the pixels for the finish call. Until then `image` holds libpng's
  // state, which the early return below has to free.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return PhotoError::kUndecodable;
  if (too_many(image.width, image.height)) {
    png_image_free(&image);
    return PhotoError::kTooManyPixels;
  }
  // A format without alpha makes libpng convert palette, grey and 16-bit input to 8-bit BGR and
  // blend transparency onto the background passed below.
  image.format = PNG_FORMAT_BGR;
  cv::Mat bgr(static_cast<int>(image.height), static_cast<int>(image.width), CV_8UC3);
  // Transparent parts are shown on white, as a browser shows them on a light page.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, bgr.data, static_cast<png_int_32>(bgr.step),
                             nullptr)) {
    png_image_free(&image);
    return PhotoError::kUndecodable;
  }
  return Decoded{bgr};
}

std::variant<Decoded, PhotoError> decode_webp(std::string_view bytes, int wanted) {
  auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return PhotoError::kUndecodable;
  if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK)
    return PhotoError::kUndecodable;
  int w = config.input.width, h = config.input.height;
  if (too_many(w, h)) return PhotoError::kTooManyPixels;
  int out_w = w, out_h = h;
  // Shrinks only, and unlike the JPEG path hits the wanted side directly. With 1 x 5000 and
  // `wanted` 1000 the factor is 0.2, and the short side, which would round to 0, is kept at 1.
  if (wanted > 0 && std::max(w, h) > wanted) {
    double f = double(wanted) / std::max(w, h);
    out_w = std::max(1, int(w * f + 0.5)), out_h = std::max(1, int(h * f + 0.5));
    config.options.use_scaling = 1;
    config.options.scaled_width = out_w;
    config.options.scaled_height = out_h;
  }
  bool alpha = config.input.has_alpha;
  cv::Mat out(out_h, out_w, alpha ? CV_8UC4 : CV_8UC3);
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // The decoder writes straight into the pixels of `out`, so stride and size must describe that
  // matrix. WebPFreeDecBuffer leaves external memory alone, and `out` stays valid after it.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.data;
  config.output.u.RGBA.stride = static_cast<int>(out.step);
  config.output.u.RGBA.size = out.step * out.rows;
  bool ok = WebPDecode(data, bytes.size(), &config) == VP8_STATUS_OK;
  WebPFreeDecBuffer(&config.output);
  if (!ok) return PhotoError::kUndecodable;
  if (!alpha) return Decoded{out};
  // On white, as for a PNG: what lies under a transparent pixel is whatever the encoder kept.
  cv::Mat bgr(out_h, out_w, CV_8UC3);
  for (int y = 0; y < out_h; ++y) {
    const auto* from = out.ptr<cv::Vec4b>(y);
    auto* to = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < out_w; ++x) {
      int a = from[x][3];
      // Blends by alpha in integers, with 127 added to round to nearest. Alpha 0 gives 255, alpha
      // 255 the colour itself, and black at alpha 128 gives (0 + 32385 + 127) / 255 = 127.
      for (int c = 0; c < 3; ++c) to[x][c] = uchar((from[x][c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return Decoded{bgr};
}

}  // namespace

cv::Mat scaled(const cv::Mat& m, double f) {
  cv::Size size(std::max(1, int(std::lround(m.cols * f))),
                std::max(1, int(std::lround(m.rows * f))));
  cv::Mat out;
  cv::resize(m, out, size, 0, 0, f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  return out;
}

std::variant<Decoded, PhotoError> decode_photo(std::string_view bytes, int wanted_long_side) {
  // Bytes that match none of the signatures keep this error. The declared file type plays no part.
  std::variant<Decoded, PhotoError> out = PhotoError::kUndecodable;
  if (bytes.starts_with("\xFF\xD8\xFF"))
    out = decode_jpeg(bytes, wanted_long_side);
  else if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
    out = decode_png(bytes);
  else if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    out = decode_webp(bytes, wanted_long_side);
  auto* decoded = std::get_if<Decoded>(&out);
  if (decoded && wanted_long_side > 0) {
    cv::Mat& m = decoded->bgr;
    int side = std::max(m.cols, m.rows);
    // A quarter of slack avoids a second resampling for little gain: with 1000 wanted, a side of
    // 1250 stays and 1251 is scaled down. PNGs, decoded at full size, get their reduction here.
    if (side > wanted_long_side * 5 / 4) m = scaled(m, double(wanted_long_side) / side);
  }
  return out;
}

}  // namespace talvero::recognition::detail

namespace talvero::recognition {

// `max_long_side` must be positive: 0 means full size to decode_photo, but would be taken as a
// limit of zero pixels here.
std::variant<DecodedPicture, PhotoError> decode_picture(std::string_view bytes, int max_long_side) {
  auto decoded = detail::decode_photo(bytes, max_long_side);
  if (auto* error = std::get_if<PhotoError>(&decoded)) return *error;
  auto& photo = std::get<detail::Decoded>(decoded);
  cv::Mat m = photo.bgr;
  // Removes the slack that decode_photo allows, so the long side ends at the limit or below.
  if (int side = std::max(m.cols, m.rows); side > max_long_side)
    m = detail::scaled(m, double(max_long_side) / side);
  DecodedPicture out{m.cols, m.rows, std::vector<uint8_t>(size_t(m.cols) * m.rows * 3),
                     photo.damaged};
  // A view onto the vector's memory. Its size and type already fit the result, so cvtColor fills
  // out.rgb in place instead of allocating a new matrix.
  cv::Mat rgb(m.rows, m.cols, CV_8UC3, out.rgb.data());
  cv::cvtColor(m, rgb, cv::COLOR_BGR2RGB);
  return out;
}

}  // namespace talvero::recognition
