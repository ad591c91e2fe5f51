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
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng reports errors by longjmp; every object whose destructor matters lives outside the
// function that calls setjmp.
bool Encode(std::FILE* f, const platform::Canvas& canvas, std::vector<png_byte>& row) {
  PngWrite w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  if (!w.info) return false;
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, f);
  png_set_IHDR(w.png, w.info, canvas.PixelWidth(), canvas.PixelHeight(), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 3);
  png_write_info(w.png, w.info);
  const int width = canvas.PixelWidth();
  for (int y = 0; y < canvas.PixelHeight(); ++y) {
    for (int x = 0; x < width; ++x) {
      const platform::Colour c = canvas.Pixel(x, y);
      row[3 * x] = static_cast<png_byte>(c & 0xFF);
      row[3 * x + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
    }
    png_write_row(w.png, row.data());
  }
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

std::optional<std::string> WritePng(const platform::Canvas& canvas, const std::string& path) {
  if (canvas.PixelWidth() <= 0 || canvas.PixelHeight() <= 0) return "the surface is empty";
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return "cannot write " + path + ": " + std::strerror(errno);
  std::vector<png_byte> row(static_cast<std::size_t>(canvas.PixelWidth()) * 3);
  const bool encoded = Encode(f, canvas, row);
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!encoded || !closed) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path;
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace tools
