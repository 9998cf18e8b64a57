/*
 * Writes a w by h picture of 0xAARRGGBB pixels to a PNG as 8-bit RGB or RGBA, and returns an empty
 * string on success or the path with a reason. libpng's errors jump back through OnPngError into
 * WriteTrueColourPng, carrying the message; warnings are ignored.
 */
#include "host/true_colour_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <vector>

namespace host {
namespace {

struct PngError {
  std::jmp_buf jump;
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  std::longjmp(error->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

std::string WriteTrueColourPng(const std::string& path, const uint32_t* argb, int w, int h,
                               bool alpha) {
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> bytes(size_t(w) * size_t(h) * channels);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    uint8_t* out = &bytes[i * channels];
    // For example, 0x80FF4020 becomes the bytes FF 40 20, plus 80 when alpha is kept.
    out[0] = uint8_t(argb[i] >> 16);
    out[1] = uint8_t(argb[i] >> 8);
    out[2] = uint8_t(argb[i]);
    if (alpha) out[3] = uint8_t(argb[i] >> 24);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // Each row points w·channels bytes further into bytes, which lives until the write ends.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &bytes[y * size_t(w) * channels];

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path + ": " + std::generic_category().message(errno);
  PngError error{};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path + ": out of memory for the PNG writer";
  }
  // Set only after png and info exist, so any later libpng error frees both and closes the file
  // here.
  if (setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path + ": " + error.message;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  // libpng writes through the stdio stream, so a failed write shows in its error flag, and fclose
  // can still fail while flushing the rest.
  if (std::ferror(file) != 0) {
    std::fclose(file);
    return path + ": write failed";
  }
  if (std::fclose(file) != 0) return path + ": " + std::generic_category().message(errno);
  return {};
}

}  // namespace host
