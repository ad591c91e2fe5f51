// The canvas's colours in the byte layout of X visuals: channel order, channel width, pixel
// size and the alpha of 32-bit visuals.

#include "platform/fltk/pixel_format.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

struct LayoutCase {
  const char* Name;
  PixelLayout Layout;
  render::Colour In;
  std::vector<std::uint8_t> Out;  // the bytes of one pixel, as the image holds them
};

// R=0x12, G=0x34, B=0x56 unless said otherwise.
constexpr render::Colour Sample = 0x12u | (0x34u << 8) | (0x56u << 16);

TEST(PixelFormatTest, ColoursLandInTheVisualsChannelsAndBytes) {
  const LayoutCase cases[] = {
      // The usual X visual: blue in the lowest byte.
      {"xrgb8888", {0xFF0000, 0x00FF00, 0x0000FF, 32, 24}, Sample, {0x56, 0x34, 0x12, 0x00}},
      // The canvas's own order.
      {"xbgr8888", {0x0000FF, 0x00FF00, 0xFF0000, 32, 24}, Sample, {0x12, 0x34, 0x56, 0x00}},
      // A depth-32 visual: the bits outside the channels are alpha and must be opaque.
      {"argb8888", {0xFF0000, 0x00FF00, 0x0000FF, 32, 32}, Sample, {0x56, 0x34, 0x12, 0xFF}},
      {"rgb888 packed", {0xFF0000, 0x00FF00, 0x0000FF, 24, 24}, Sample, {0x56, 0x34, 0x12}},
      // 5-6-5: 0x12 -> 2, 0x34 -> 13, 0x56 -> 10, rounded to nearest.
      {"rgb565", {0xF800, 0x07E0, 0x001F, 16, 16}, Sample, {0xAA, 0x11}},
      {"rgb565 white", {0xF800, 0x07E0, 0x001F, 16, 16}, 0xFFFFFF, {0xFF, 0xFF}},
      {"rgb555", {0x7C00, 0x03E0, 0x001F, 16, 15}, 0xFFFFFF, {0xFF, 0x7F}},
      // 10 bits a channel: 255 fills the channel, 0x80 lands on 514 (not 512).
      {"rgb101010 white", {0x3FF00000, 0x000FFC00, 0x000003FF, 32, 30}, 0xFFFFFF,
       {0xFF, 0xFF, 0xFF, 0x3F}},
      {"rgb101010 grey", {0x3FF00000, 0x000FFC00, 0x000003FF, 32, 30}, 0x808080,
       {0x02, 0x0A, 0x28, 0x20}},
  };
  for (const LayoutCase& c : cases) {
    ASSERT_TRUE(PixelConverter::Supported(c.Layout)) << c.Name;
    const PixelConverter converter(c.Layout);
    // Three pixels in a row, so that a wrong stride shows as well as a wrong pixel.
    const render::Colour row[3] = {0, c.In, 0xFFFFFF};
    std::vector<std::uint8_t> out(3 * c.Out.size() + 1, 0xEE);
    converter.ConvertRow(row, 3, out.data());
    const std::vector<std::uint8_t> middle(out.begin() + c.Out.size(),
                                           out.begin() + 2 * c.Out.size());
    EXPECT_EQ(middle, c.Out) << c.Name;
    EXPECT_EQ(out.back(), 0xEE) << c.Name << ": wrote past the row";
    std::uint32_t fromBytes = 0;
    for (std::size_t b = 0; b < c.Out.size(); ++b) fromBytes |= std::uint32_t{c.Out[b]} << (8 * b);
    EXPECT_EQ(converter.Pixel(c.In), fromBytes) << c.Name;
  }
}

// The 8-bit channels take a faster path of their own; it must give the general path's pixels.
TEST(PixelFormatTest, EveryColourOfEveryChannelMatchesTheMaskArithmetic) {
  const PixelLayout layouts[] = {
      {0xFF0000, 0x00FF00, 0x0000FF, 32, 24},
      {0x0000FF, 0x00FF00, 0xFF0000, 32, 32},
      {0x00FF00, 0xFF000000, 0x000000FF, 32, 32},  // red in the second byte, green on top
  };
  for (const PixelLayout& layout : layouts) {
    const PixelConverter converter(layout);
    std::vector<render::Colour> row;
    for (std::uint32_t v = 0; v < 256; ++v) row.push_back(v | ((255 - v) << 8) | ((v ^ 0x5A) << 16));
    std::vector<std::uint8_t> out(row.size() * 4);
    converter.ConvertRow(row.data(), static_cast<int>(row.size()), out.data());
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::uint32_t r = row[i] & 0xFF, g = (row[i] >> 8) & 0xFF, b = (row[i] >> 16) & 0xFF;
      auto place = [](std::uint32_t value, std::uint32_t mask) {
        std::uint32_t shift = 0;
        while (((mask >> shift) & 1) == 0) ++shift;
        return value << shift;
      };
      std::uint32_t expected = place(r, layout.RedMask) | place(g, layout.GreenMask) |
                               place(b, layout.BlueMask);
      if (layout.Depth == 32) {
        expected |= ~(layout.RedMask | layout.GreenMask | layout.BlueMask);
      }
      const std::uint32_t got = out[4 * i] | (out[4 * i + 1] << 8) | (out[4 * i + 2] << 16) |
                                (std::uint32_t{out[4 * i + 3]} << 24);
      ASSERT_EQ(got, expected) << std::hex << "colour " << row[i] << " red mask " << layout.RedMask;
    }
  }
}

TEST(PixelFormatTest, LayoutsThatCannotBeWrittenAreRefused) {
  const PixelLayout refused[] = {
      {0xFF0000, 0x00FF00, 0x0000FF, 8, 8},       // a byte a pixel
      {0xFF0000, 0x00FF00, 0x0000FF, 64, 24},
      {0, 0, 0, 32, 8},                           // no channels (a palette visual)
      {0xF0F000, 0x00FF00, 0x0000FF, 32, 24},     // a mask with a gap
      {0xFF0000, 0x00FF00, 0x0000FF, 16, 16},     // red beyond 16 bits
      {0xFF0000, 0xFF0000, 0x0000FF, 32, 24},     // two channels in one place
  };
  for (const PixelLayout& layout : refused) {
    EXPECT_FALSE(PixelConverter::Supported(layout))
        << std::hex << layout.RedMask << " " << layout.GreenMask << " " << layout.BlueMask
        << std::dec << " " << layout.BitsPerPixel;
  }
}

}  // namespace
}  // namespace platform::fltk
