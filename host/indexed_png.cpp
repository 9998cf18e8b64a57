#include "host/indexed_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "host/output_file.h"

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

void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + size);
}

}  // namespace

std::string EncodeIndexedPng(const uint8_t* pixels, const Dac& dac,
                             std::vector<uint8_t>& png_bytes) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = {WidenDacLevel(dac[i * 3]), WidenDacLevel(dac[i * 3 + 1]),
                  WidenDacLevel(dac[i * 3 + 2])};
  }
  png_bytep rows[kPictureHeight];
  for (int y = 0; y < kPictureHeight; ++y) {
    rows[y] = const_cast<png_bytep>(pixels + size_t(y) * kPictureWidth);
  }
  png_bytes.clear();

  // Everything that must outlive a long jump out of libpng exists before setjmp.
  PngError error{};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return "out of memory for the PNG writer";
  }
  if (setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return error.message;
  }
  png_set_write_fn(png, &png_bytes, &AppendPngBytes, nullptr);
  png_set_IHDR(png, info, kPictureWidth, kPictureHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

std::string WriteIndexedPng(const std::string& path, const uint8_t* pixels, const Dac& dac) {
  std::vector<uint8_t> bytes;
  if (std::string error = EncodeIndexedPng(pixels, dac, bytes); !error.empty()) {
    return path + ": " + error;
  }
  OutputFile file;
  if (std::string error = file.Open(path); !error.empty()) return error;
  if (std::string error = file.Write(bytes.data(), bytes.size()); !error.empty()) return error;
  return file.Commit();
}

}  // namespace host
