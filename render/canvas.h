#pragma once
// The retained drawing surface of the saver window, as a software canvas: a user-definable
// coordinate system, a pen width, round dots, the merge pen, clear and background colour.
// Portable code: a backend only shows its pixels. What the screen shows is what tests check.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

/// A colour value r + 256 g + 65536 b. In memory the bytes of a pixel are R, G, B, 0.
using Colour = std::uint32_t;

/// RGB(r, g, b): a component above 255 counts as 255 (and one below 0 as 0).
// In the header: the renderer builds a colour for every trail point.
inline Colour RGB(int r, int g, int b) {
  auto clamp = [](int c) { return static_cast<Colour>(c < 0 ? 0 : c > 255 ? 255 : c); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

/// A rectangle of whole pixels: left column, top row, width and height.
struct Rect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
};

/// How a pixel is stored: the bit place of each 8-bit channel of a colour, and bits set in
/// every pixel (the alpha of a 32-bit visual). The default stores a colour as it is. Any other
/// order lets a backend show the pixels as they are, without converting them: the merge pen's
/// OR of two pixels is the same whichever places the channels take.
struct PixelOrder {
  int RedShift = 0;
  int GreenShift = 8;
  int BlueShift = 16;
  std::uint32_t Fixed = 0;
  friend bool operator==(const PixelOrder&, const PixelOrder&) = default;
  /// The stored pixel of a colour, and the colour of a stored pixel.
  std::uint32_t Store(Colour c) const {
    return ((c & 0xFFu) << RedShift) | (((c >> 8) & 0xFFu) << GreenShift) |
           (((c >> 16) & 0xFFu) << BlueShift) | Fixed;
  }
  Colour Load(std::uint32_t p) const {
    return ((p >> RedShift) & 0xFFu) | (((p >> GreenShift) & 0xFFu) << 8) |
           (((p >> BlueShift) & 0xFFu) << 16);
  }
};

/// The stored pixels of a canvas, row by row: read like a vector, and compared with one.
class PixelView {
 public:
  using value_type = std::uint32_t;
  using iterator = const std::uint32_t*;
  using const_iterator = const std::uint32_t*;
  PixelView(const std::uint32_t* data, std::size_t size) : data_(data), size_(size) {}
  const std::uint32_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint32_t* begin() const { return data_; }
  const std::uint32_t* end() const { return data_ + size_; }
  std::uint32_t operator[](std::size_t i) const { return data_[i]; }
  operator std::vector<std::uint32_t>() const { return {begin(), end()}; }
  friend bool operator==(const PixelView& a, const PixelView& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator==(const PixelView& a, const std::vector<std::uint32_t>& b) {
    return a == PixelView(b.data(), b.size());
  }

 private:
  const std::uint32_t* data_;
  std::size_t size_;
};

/// Memory for a canvas's pixels that a backend lends it: the image the backend shows, so that
/// showing the canvas needs no copy. The canvas tells it before it writes into the pixels
/// after TakeDamage, so that the backend can first wait until what it sent has been read.
class PixelMemory {
 public:
  virtual ~PixelMemory() = default;
  /// Room for width x height pixels in rows of width, or null when there is none of that size
  /// (the canvas then uses memory of its own).
  virtual std::uint32_t* Lend(int width, int height) = 0;
  /// The canvas is about to write into the pixels lent.
  virtual void BeforeWrite() = 0;
};

class Canvas {
 public:
  Canvas() = default;
  Canvas(int pixelWidth, int pixelHeight) { Resize(pixelWidth, pixelHeight); }

  /// Sets the client area's size in pixels (the backend's window size). The image is cleared to
  /// BackColor; in ScaleMode 3 the scale follows the new size.
  void Resize(int pixelWidth, int pixelHeight);
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }

  /// ScaleMode's two values: 3, pixels with the origin top left (setting it returns the scale
  /// to the pixel grid), and 0, the user scale that ScaleLeft, ScaleTop, ScaleWidth and
  /// ScaleHeight set.
  static constexpr int ScalePixels = 3;
  static constexpr int ScaleUser = 0;
  int ScaleMode() const { return scaleMode_; }
  void SetScaleMode(int mode);

  /// User coordinates of the client area's top left corner and its extent. Setting one switches
  /// to ScaleMode 0 and maps the client area onto the new rectangle.
  float ScaleLeft() const { return scaleLeft_; }
  float ScaleTop() const { return scaleTop_; }
  float ScaleWidth() const { return scaleWidth_; }
  float ScaleHeight() const { return scaleHeight_; }
  void SetScaleLeft(float v);
  void SetScaleTop(float v);
  void SetScaleWidth(float v);
  void SetScaleHeight(float v);

  /// Pen width in whole pixels: a fraction rounds half to even; below 1 (or NaN) gives 1, and
  /// it is capped at 32767 as the run time's 16-bit property is.
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(double width) { drawWidth_ = PenWidth(width); }
  /// The DrawWidth that SetDrawWidth(width) sets.
  static int PenWidth(double width);

  /// DrawMode 15 (merge pen): a dot is ORed into the pixels below. Off, a dot replaces them.
  bool MergePen() const { return mergePen_; }
  void SetMergePen(bool on) { mergePen_ = on; }

  /// Paints the point at user coordinates: a filled round dot of DrawWidth pixels centred on it,
  /// clipped to the client area; a point outside leaves no mark.
  void PSet(float x, float y, Colour colour);

  /// Sets the pixels of a rectangle, clipped to the client area, to a colour: in pixels whatever
  /// the scale, and replacing them whatever the pen (for what is drawn over the picture rather
  /// than in it, such as the frame-rate box). Tracked like a dot, so Cls clears it.
  void FillRect(Rect r, Colour colour);

  /// Clears the client area to BackColor.
  void Cls();

  /// A dot as PSet paints it, in pixels: the top left corner of its DrawWidth-square box, the
  /// width, the colour as stored.
  struct PlacedDot {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Width;
    Colour Ink;
  };

  /// The dot that PSet(x, y, colour) would paint now with a DrawWidth of penWidth (a value
  /// PenWidth gives) and the scale as it is; false when it would leave no mark.
  bool PlaceDot(float x, float y, int penWidth, Colour colour, PlacedDot& dot) const;

  /// Rows of tiles: a painter that splits a frame between threads gives each thread whole rows
  /// of tiles, rows firstTileRow up to endTileRow. Calls for disjoint rows may run at once,
  /// and none of them alongside any other call. ClearTileRows clears those rows as Cls does;
  /// MergeDots ORs into them the parts of the dots of every list that lie there, as PSet with
  /// the merge pen does, whatever the pen (several lists in one call gather the rows' marks
  /// once). After a set of such calls, MarkChanged tells the backend.
  int TileRows() const { return tilesY_; }
  void ClearTileRows(int firstTileRow, int endTileRow);
  struct DotList {
    const PlacedDot* Dots;
    std::size_t Count;
  };
  void MergeDots(int firstTileRow, int endTileRow, const DotList* lists, std::size_t count);
  void MarkChanged() { ++generation_; }

  /// Setting BackColor repaints the whole client area in that colour, erasing all drawing.
  Colour BackColor() const { return backColor_; }
  void SetBackColor(Colour colour);

  /// The order pixels are stored in. Setting another converts the image and reports it all
  /// changed; what is drawn stays the same picture.
  const PixelOrder& Order() const { return order_; }
  void SetPixelOrder(const PixelOrder& order);

  /// Row-major stored pixels (in Order()), PixelWidth() per row.
  PixelView Pixels() const { return PixelView(pixels_, count_); }

  /// Keeps the pixels in memory a backend lends (null: the canvas's own again), now and at
  /// every Resize, the picture unchanged. The memory must outlive its use: a backend that goes
  /// away gives the canvas its own memory back first.
  void UseMemory(PixelMemory* memory);
  /// True while the pixels are in memory lent by this backend.
  bool InMemoryOf(const PixelMemory* memory) const { return memory_ == memory && lent_; }

  /// Tells a backend that lends the memory that writes are coming, once after each
  /// TakeDamage. Every call that draws does it; a painter that draws through MergeDots and
  /// ClearTileRows on several threads calls it first.
  void BeginWrite() {
    if (!writing_) {
      writing_ = true;
      if (lent_) memory_->BeforeWrite();
    }
  }
  /// The colour of one pixel, whatever the order.
  Colour Pixel(int x, int y) const {
    const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
    return plainOrder_ ? p : order_.Load(p);
  }

  /// Bumped by every change of the image, so a backend knows when to show it again.
  std::uint64_t Generation() const { return generation_; }

  /// Side in pixels of the square tiles in which the canvas tracks what changed.
  static constexpr int TileSize = 4;

  /// Rectangles, disjoint and inside the client area, that together hold every pixel changed
  /// since the previous call (since the last Resize at first), whole tiles clipped to the
  /// edges; the changes are forgotten. Valid until the next call. A backend that shows the
  /// previous image and copies these rectangles over it shows the current image.
  ///
  /// With a gap, two runs of changed tiles in a row of tiles that lie at most that many
  /// unchanged tiles apart are reported as one, the tiles between included: fewer, wider
  /// rectangles, for a backend whose cost is more in rectangles than in pixels.
  ///
  /// Banded, no rectangle spans two rows of tiles: the rectangles come row by row and left to
  /// right, each row's of the same height (X11's "YX-banded" order, which a server takes as it
  /// is instead of sorting it).
  const std::vector<Rect>& TakeDamage(int gapTiles = 0, bool banded = false);

  /// The most rectangles TakeDamage can report at this size, so that a backend can make room
  /// for them once.
  std::size_t MostDamageRects() const {
    // A row of tiles holds at most every other tile as a run of its own, and no rectangle
    // spans two runs of one row.
    return RunsPerRow() * static_cast<std::size_t>(tilesY_) + 1;
  }

 private:
  void Fill(Colour colour);
  // Marks the tiles of a box as fresh: in the bitmap, or in marks, its rows from marksFirstRow
  // on.
  void MarkDrawn(int left, int top, int right, int bottom) {
    MarkDrawn(left, top, right, bottom, fresh_.data(), 0);
  }
  void MarkDrawn(int left, int top, int right, int bottom, std::uint64_t* marks,
                 int marksFirstRow);
  void ClearDrawn();
  template <bool Merge>
  void PaintDot(const PlacedDot& dot, int clipTop, int clipBottom, std::uint64_t* marks,
                int marksFirstRow);
  void ScaleChanged();
  std::size_t RunsPerRow() const { return static_cast<std::size_t>(tilesX_ + 1) / 2 + 1; }

  // Three bitmaps of tiles, wordsPerRow_ 64-bit words per row of tiles. A dot marks only
  // "fresh" (one bitmap per dot, not two): the tiles touched since the last clear or
  // TakeDamage, whichever came later. "Drawn" holds those touched since the last clear but
  // before that TakeDamage. Together they are every tile a dot has touched since the image was
  // last cleared: every pixel outside them has BackColor, so a clear need only fill those
  // tiles. "Changed" holds the tiles that clears changed since the last TakeDamage; with fresh
  // it is every tile changed since then, and allChanged_ stands for all of them.
  int tilesX_ = 0;
  int tilesY_ = 0;
  int wordsPerRow_ = 0;
  std::vector<std::uint64_t> fresh_;
  std::vector<std::uint64_t> drawn_;
  std::vector<std::uint64_t> changed_;
  bool allChanged_ = true;
  // TakeDamage's result and its work space, reserved at Resize for the most rectangles a
  // bitmap can give, so that no frame allocates.
  std::vector<Rect> damage_;
  std::vector<Rect> open_;
  std::vector<Rect> nextOpen_;

  int width_ = 0;
  int height_ = 0;
  // The pixels: own_, or memory lent by memory_ (lent_).
  std::vector<std::uint32_t> own_;
  std::uint32_t* pixels_ = nullptr;
  std::size_t count_ = 0;
  PixelMemory* memory_ = nullptr;
  bool lent_ = false;
  bool writing_ = false;  // written since the last TakeDamage
  // Points pixels_ at memory for the current size (lent where the backend has some) and
  // fills it with fill.
  void Place(std::uint32_t fill);
  int scaleMode_ = ScalePixels;
  float scaleLeft_ = 0;
  float scaleTop_ = 0;
  float scaleWidth_ = 0;
  float scaleHeight_ = 0;
  // Whether the user rectangle is the pixel grid, so that a point maps to itself; kept with
  // the scale and the size, which change far less often than dots are drawn.
  bool pixelScale_ = true;
  int drawWidth_ = 1;
  bool mergePen_ = false;
  Colour backColor_ = 0;
  std::uint32_t backPixel_ = 0;  // backColor_ as stored
  PixelOrder order_;
  bool plainOrder_ = true;  // order_ stores a colour as it is
  std::uint32_t Store(Colour c) const { return plainOrder_ ? c : order_.Store(c); }
  std::uint64_t generation_ = 0;
};

}  // namespace render
