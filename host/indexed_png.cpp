/*
 * Writes the picture as an 8-bit palette PNG with libpng: the DAC's 256 entries, each level
 * widened by WidenDacLevel, become the palette, the rows point straight into the caller's pixels,
 * and a pixel aspect goes into the pHYs chunk. libpng reports errors through OnPngError, which
 * copies the message and long-jumps back to the setjmp in WriteIndexedPng, where the writer and
 * the file are released. The result is empty on success, otherwise the path followed by the
 * reason.
 */
#include "host/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <system_error>

namespace host {
namespace {

// Shared with libpng through its error pointer: the jump target and a copy of the message, cut by
// snprintf to fit.
struct PngError {
  std::jmp_buf jump;
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  std::longjmp(error->jump, 1);
}

// Warnings are dropped; only errors end the write.
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

std::string WriteIndexedPng(const std::string& path, const uint8_t* pixels, const Dac& dac,
                            PixelAspect aspect) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    // The DAC holds three consecutive levels per entry, so entry i starts at index 3i and maps to
    // red, green, blue.
    palette[i] = {WidenDacLevel(dac[i * 3]), WidenDacLevel(dac[i * 3 + 1]),
                  WidenDacLevel(dac[i * 3 + 2])};
  }
  png_bytep rows[kPictureHeight];
  for (int y = 0; y < kPictureHeight; ++y) {
    // Each row starts kPictureWidth bytes after the previous one; the cast only fits libpng's row
    // type.
    rows[y] = const_cast<png_bytep>(pixels + size_t(y) * kPictureWidth);
  }

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return path + ": " + std::generic_category().message(errno);

  // Everything that must outlive a long jump out of libpng exists before setjmp.
  PngError error{};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path + ": out of memory for the PNG writer";
  }
  // Returns nonzero when OnPngError jumps back here from any later libpng call.
  if (setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return path + ": " + error.message;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // A zero in either part leaves the pHYs chunk out.
  if (aspect.x != 0 && aspect.y != 0)
    png_set_pHYs(png, info, aspect.x, aspect.y, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  // libpng writes through stdio, so a failed write shows in the stream's error flag; fclose can
  // still fail while flushing.
  if (std::ferror(file) != 0) {
    std::fclose(file);
    return path + ": write failed";
  }
  if (std::fclose(file) != 0) return path + ": " + std::generic_category().message(errno);
  return {};
}

}  // namespace host
