#include "tools/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tools {
namespace {

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Runs on every return from Encode; libpng accepts pointers that are still null, so the early
  // returns need no cleanup of their own.
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng reports errors by longjmp; every object whose destructor matters lives outside the
// function that calls setjmp. rowAt(y) gives row y in the colour type's layout.
template <class RowAt>
bool Encode(std::FILE* f, int width, int height, int colourType, RowAt rowAt) {
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return false;
  // A libpng error in any call below lands here a second time, now with a nonzero result. Both
  // pointers in w were set before this point and don't change after it, so they still hold their
  // values when the destructor frees them.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, f);
  png_set_IHDR(w.png, w.info, width, height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 3);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; ++y) png_write_row(w.png, rowAt(y));
  png_write_end(w.png, nullptr);
  return true;
}

// Writes through a temporary file renamed into place; encode(f) writes the image to f.
template <class EncodeTo>
std::optional<std::string> WriteFile(const std::string& path, EncodeTo encode) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return "cannot write " + path + ": " + std::strerror(errno);
  const bool encoded = encode(f);
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  // A full disk may show only when fclose flushes the last buffered bytes, so its result counts as
  // much as the encoder's.
  if (!encoded || !closed) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path;
  }
  // An existing file at path stays untouched until this step replaces it.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WritePng(const render::Canvas& canvas, const std::string& path) {
  if (canvas.PixelWidth() <= 0 || canvas.PixelHeight() <= 0) return "the surface is empty";
  const int width = canvas.PixelWidth();
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  auto rowAt = [&](int y) {
    for (int x = 0; x < width; ++x) {
      const render::Colour c = canvas.Pixel(x, y);
      row[3 * x] = static_cast<png_byte>(c & 0xFF);
      row[3 * x + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
    }
    return row.data();
  };
  return WriteFile(path, [&](std::FILE* f) {
    return Encode(f, width, canvas.PixelHeight(), PNG_COLOR_TYPE_RGB, rowAt);
  });
}

std::optional<std::string> WriteRgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba,
                                        const std::string& path) {
  if (width <= 0 || height <= 0) return "the image is empty";
  auto rowAt = [&](int y) {
    // libpng only reads the row, through a pointer its interface does not mark const.
    return const_cast<png_byte*>(rgba.data() + static_cast<std::size_t>(y) * width * 4);
  };
  return WriteFile(path, [&](std::FILE* f) {
    return Encode(f, width, height, PNG_COLOR_TYPE_RGB_ALPHA, rowAt);
  });
}

}  // namespace tools
