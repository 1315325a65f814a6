/*
 * Turns an Image of tightly packed 8-bit RGB rows into the bytes of a picture file, held in a
 * string. JPEG, PNG and WebP go through their libraries, whose buffers are released here and whose
 * failures become runtime_error; TIFF is laid out by hand. The functions share no state, so
 * different pictures can be encoded at the same time.
 */
#include "seed/codec.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace talvero::seed {

std::string encode_jpeg(const Image& im, int quality) {
  tjhandle h = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows without padding, and the null buffer lets the library allocate one,
  // which tjFree must release.
  int rc = tjCompress2(h, im.px.data(), im.w, 0, im.h, TJPF_RGB, &buf, &size, TJSAMP_420, quality,
                       TJFLAG_FASTDCT);
  // The result is copied and both buffer and handle are released before the check, so the throw
  // leaks nothing.
  std::string out = rc == 0 ? std::string(reinterpret_cast<char*>(buf), size) : std::string();
  tjFree(buf);
  tjDestroy(h);
  if (rc != 0) throw std::runtime_error("JPEG encoding failed");
  return out;
}

std::string encode_png(const Image& im) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports a failure by jumping back here, so this must be
  // set before the calls that write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(im.w), static_cast<png_uint_32>(im.h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The lowest compression level and one fixed filter trade file size for speed; the pixels stay
  // lossless.
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < im.h; ++y) png_write_row(png, const_cast<png_bytep>(im.at(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string encode_webp(const Image& im, float quality) {
  uint8_t* data = nullptr;
  // Answers 0 on failure. Otherwise the library owns the buffer until WebPFree, so the bytes are
  // copied first.
  size_t size = WebPEncodeRGB(im.px.data(), im.w, im.h, im.w * 3, quality, &data);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  std::string out(reinterpret_cast<char*>(data), size);
  WebPFree(data);
  return out;
}

std::string encode_tiff(const Image& im) {
  std::string out;
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  const uint32_t pixels = static_cast<uint32_t>(im.px.size());
  const uint16_t entries = 10;
  const uint32_t ifd = 8;
  // The directory starts at 8 and holds a count, ten 12-byte entries and a 4-byte link: 8 + 2 +
  // 120 + 4 = 134. The three bit depths take 6 bytes, so pixels start at 140. Adding an entry
  // means raising entries too.
  const uint32_t bits_at = ifd + 2 + entries * 12 + 4;
  const uint32_t pixels_at = bits_at + 6;
  out += "II";  // little-endian, as written by u16/u32 on this machine
  u16(42);
  u32(ifd);
  u16(entries);
  // Entries must be written in ascending tag order. A 16-bit value fits the 32-bit slot as it is,
  // because little-endian order puts its low half first.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    u32(value);
  };
  entry(256, 4, 1, static_cast<uint32_t>(im.w));  // ImageWidth
  entry(257, 4, 1, static_cast<uint32_t>(im.h));  // ImageLength
  entry(258, 3, 3, bits_at);                      // BitsPerSample 8,8,8
  entry(259, 3, 1, 1);                            // no compression
  entry(262, 3, 1, 2);                            // RGB
  entry(273, 4, 1, pixels_at);                    // StripOffsets
  entry(277, 3, 1, 3);                            // SamplesPerPixel
  entry(278, 4, 1, static_cast<uint32_t>(im.h));  // RowsPerStrip
  entry(279, 4, 1, pixels);                       // StripByteCounts
  entry(284, 3, 1, 1);                            // chunky
  // Ends the chain of directories: the file has one image.
  u32(0);
  u16(8);
  u16(8);
  u16(8);
  out.append(reinterpret_cast<const char*>(im.px.data()), im.px.size());
  return out;
}

}  // namespace talvero::seed
