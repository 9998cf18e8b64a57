/*
 * Decodes a PNG file with libpng into DecodedPng, and reports a failure to open or decode in its
 * error string instead of throwing. libpng's errors go to OnReadError, which longjmps back to the
 * setjmp in ReadIndexedPngFile, where the read structures and the file are released. Pixels are
 * kept as libpng delivers them, row after row at its row byte count, with no conversion, so their
 * packing follows the file's bit depth.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace test_support {
namespace fs = std::filesystem;

namespace {

struct ReadError {
  std::jmp_buf jump;
};

void OnReadError(png_structp png, png_const_charp) {
  // A libpng error handler must not return; the jump lands at the setjmp with the value 1.
  std::longjmp(static_cast<ReadError*>(png_get_error_ptr(png))->jump, 1);
}

}  // namespace

DecodedPng ReadIndexedPngFile(const fs::path& path) {
  DecodedPng decoded;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    decoded.error = "cannot open " + path.string();
    return decoded;
  }
  ReadError error{};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, &OnReadError, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // The jump point is armed before png_init_io and every later read, since any of them can fail.
  // rows is declared above it so that it is still in scope after a jump.
  if (setjmp(error.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    decoded.error = "libpng cannot read " + path.string();
    return decoded;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  decoded.width = png_get_image_width(png, info);
  decoded.height = png_get_image_height(png, info);
  decoded.colour_type = png_get_color_type(png, info);
  decoded.bit_depth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette is filled only when the file has a PLTE chunk, three bytes an entry.
  if (png_get_PLTE(png, info, &palette, &entries) != 0) {
    for (int i = 0; i < entries; ++i) {
      decoded.palette.insert(decoded.palette.end(),
                             {palette[i].red, palette[i].green, palette[i].blue});
    }
  }
  decoded.pixels.resize(size_t(png_get_rowbytes(png, info)) * decoded.height);
  rows.resize(decoded.height);
  for (uint32_t y = 0; y < decoded.height; ++y) {
    // Each row pointer aims into decoded.pixels, so png_read_image writes straight into the
    // result.
    rows[y] = decoded.pixels.data() + size_t(y) * png_get_rowbytes(png, info);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return decoded;
}

}  // namespace test_support
