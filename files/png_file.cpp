// Both kinds of PNG the hosts write, encoded by libpng into memory and written as one
// output file (files/output_file.h), so that a half-written picture never bears its name.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "files/indexed_png.h"
#include "files/output_file.h"
#include "files/true_colour_png.h"

namespace files {
namespace {

// The error pointer handed to libpng. OnPngError copies libpng's message into message, cut to 255
// characters, and then long-jumps through jump, so EncodePng can return the text after libpng has
// unwound.
struct PngError {
  std::jmp_buf jump;
  char message[256];
};

// Never returns: libpng requires that its error handler does not return. It jumps back to the
// setjmp in EncodePng, which frees the writer and returns the copied message.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  std::longjmp(error->jump, 1);
}

// Warnings are dropped, so nothing is printed and encoding goes on.
void OnPngWarning(png_structp, png_const_charp) {}

// The write callback set by png_set_write_fn. Every chunk libpng produces is appended to the
// caller's vector, so the whole PNG builds up in memory before any file is touched. No flush
// function is needed.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + size);
}

// What one picture needs besides its rows.
struct PngLayout {
  uint32_t width = 0, height = 0;
  int colour_type = PNG_COLOR_TYPE_PALETTE;
  // Left null for the true-colour types, so no PLTE chunk is written.
  const png_color* palette = nullptr;  // 256 entries, for the palette type
  PixelAspect aspect;
};

// Returns an empty string on success, else libpng's message. After a failure png_bytes may hold
// part of a stream and must not be written out. rows holds one pointer per row of the picture.
std::string EncodePng(const PngLayout& layout, png_bytep* rows, std::vector<uint8_t>& png_bytes) {
  png_bytes.clear();
  // Everything that must outlive a long jump out of libpng exists before setjmp.
  PngError error{};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnPngError, &OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // A single destroy call frees whichever of the two structs was created, because libpng accepts
    // a null info here.
    png_destroy_write_struct(&png, &info);
    return "out of memory for the PNG writer";
  }
  // Nonzero only when OnPngError has jumped back. error and both structs were made before this
  // point, so they are still valid to read and free.
  if (setjmp(error.jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return error.message;
  }
  png_set_write_fn(png, &png_bytes, &AppendPngBytes, nullptr);
  png_set_IHDR(png, info, layout.width, layout.height, 8, layout.colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.palette != nullptr) png_set_PLTE(png, info, layout.palette, 256);
  // A pHYs chunk with the unit unknown records only the pixel shape x:y. A zero on either side
  // leaves the chunk out.
  if (layout.aspect.x != 0 && layout.aspect.y != 0) {
    png_set_pHYs(png, info, layout.aspect.x, layout.aspect.y, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

// The picture appears under path only after Commit. On an early return, the OutputFile destructor
// discards its temporary, so no partial file is left behind.
std::string WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  OutputFile file;
  if (std::string error = file.Open(path); !error.empty()) return error;
  if (std::string error = file.Write(bytes.data(), bytes.size()); !error.empty()) return error;
  return file.Commit();
}

}  // namespace

std::string EncodeIndexedPng(const uint8_t* pixels, const pc::Dac& dac,
                             std::vector<uint8_t>& png_bytes, PixelAspect aspect) {
  // Each entry takes three 6-bit DAC levels, widened to 8 bits each.
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i] = {pc::WidenDacLevel(dac[i * 3]), pc::WidenDacLevel(dac[i * 3 + 1]),
                  pc::WidenDacLevel(dac[i * 3 + 2])};
  }
  png_bytep rows[pc::kScreenHeight];
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    // The rows point into pixels in place; the const_cast only fits libpng's row pointer type.
    rows[y] = const_cast<png_bytep>(pixels + size_t(y) * pc::kScreenWidth);
  }
  const PngLayout layout{pc::kScreenWidth, pc::kScreenHeight, PNG_COLOR_TYPE_PALETTE, palette,
                         aspect};
  return EncodePng(layout, rows, png_bytes);
}

std::string WriteIndexedPng(const std::string& path, const uint8_t* pixels, const pc::Dac& dac,
                            PixelAspect aspect) {
  std::vector<uint8_t> bytes;
  if (std::string error = EncodeIndexedPng(pixels, dac, bytes, aspect); !error.empty()) {
    // The path is prefixed to match OutputFile's "NAME: reason" form.
    return path + ": " + error;
  }
  return WriteBytes(path, bytes);
}

std::string WriteTrueColourPng(const std::string& path, const uint32_t* argb, int w, int h,
                               bool alpha) {
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * channels);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    // ARGB becomes byte order R, G, B, then A. For example, 0x80FF4020 gives FF 40 20, and with
    // alpha also 80.
    uint8_t* out = &pixels[i * channels];
    out[0] = uint8_t(argb[i] >> 16);
    out[1] = uint8_t(argb[i] >> 8);
    out[2] = uint8_t(argb[i]);
    if (alpha) out[3] = uint8_t(argb[i] >> 24);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // Each row starts w * channels bytes after the previous one; 1600 pixels without alpha gives
  // 4800 bytes per row.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * size_t(w) * channels];
  const PngLayout layout{
      uint32_t(w), uint32_t(h), alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, nullptr, {}};
  std::vector<uint8_t> bytes;
  if (std::string error = EncodePng(layout, rows.data(), bytes); !error.empty()) {
    return path + ": " + error;
  }
  return WriteBytes(path, bytes);
}

}  // namespace files
