#include "render/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace render {

void Canvas::Resize(int pixelWidth, int pixelHeight) {
  width_ = std::max(pixelWidth, 0);
  height_ = std::max(pixelHeight, 0);
  BeginWrite();
  Place(backPixel_);
  if (scaleMode_ == ScalePixels) SetScaleMode(ScalePixels);
  ScaleChanged();

  tilesX_ = (width_ + TileSize - 1) / TileSize;
  tilesY_ = (height_ + TileSize - 1) / TileSize;
  wordsPerRow_ = (tilesX_ + 63) / 64;
  const std::size_t words = static_cast<std::size_t>(wordsPerRow_) * tilesY_;
  fresh_.assign(words, 0);
  drawn_.assign(words, 0);
  changed_.assign(words, 0);
  allChanged_ = true;
  damage_.clear();
  damage_.reserve(MostDamageRects());
  open_.clear();
  open_.reserve(RunsPerRow());
  nextOpen_.clear();
  nextOpen_.reserve(RunsPerRow());
  ++generation_;
}

void Canvas::Place(std::uint32_t fill) {
  count_ = static_cast<std::size_t>(width_) * height_;
  std::uint32_t* lent = memory_ != nullptr && count_ > 0 ? memory_->Lend(width_, height_) : nullptr;
  lent_ = lent != nullptr;
  writing_ = true;
  if (lent_) {
    own_.clear();
    own_.shrink_to_fit();
    pixels_ = lent;
    memory_->BeforeWrite();
    std::fill(pixels_, pixels_ + count_, fill);
  } else {
    own_.assign(count_, fill);
    pixels_ = own_.data();
  }
}

void Canvas::UseMemory(PixelMemory* memory) {
  if (memory == memory_) return;
  // The picture moves over as it is; the new memory's owner has not shown it yet, so all of
  // it counts as changed.
  const std::vector<std::uint32_t> picture(pixels_, pixels_ + count_);
  memory_ = memory;
  lent_ = false;
  Place(backPixel_);
  std::copy(picture.begin(), picture.end(), pixels_);
  allChanged_ = true;
  ++generation_;
}

void Canvas::SetPixelOrder(const PixelOrder& order) {
  if (order == order_) return;
  BeginWrite();
  for (std::uint32_t* p = pixels_; p != pixels_ + count_; ++p) *p = order.Store(order_.Load(*p));
  order_ = order;
  plainOrder_ = order == PixelOrder{};
  backPixel_ = Store(backColor_);
  allChanged_ = true;
  ++generation_;
}

void Canvas::SetScaleMode(int mode) {
  scaleMode_ = mode;
  if (mode == ScalePixels) {
    scaleLeft_ = 0;
    scaleTop_ = 0;
    scaleWidth_ = static_cast<float>(width_);
    scaleHeight_ = static_cast<float>(height_);
  }
  ScaleChanged();
}

void Canvas::SetScaleLeft(float v) { scaleMode_ = ScaleUser; scaleLeft_ = v; ScaleChanged(); }
void Canvas::SetScaleTop(float v) { scaleMode_ = ScaleUser; scaleTop_ = v; ScaleChanged(); }
void Canvas::SetScaleWidth(float v) { scaleMode_ = ScaleUser; scaleWidth_ = v; ScaleChanged(); }
void Canvas::SetScaleHeight(float v) { scaleMode_ = ScaleUser; scaleHeight_ = v; ScaleChanged(); }

void Canvas::ScaleChanged() {
  // In the pixel scale (left and top 0, one unit a pixel) the mapping is x itself: a single
  // times a whole number below 2^29 is exact in double, and so is the quotient that undoes it.
  pixelScale_ = scaleLeft_ == 0 && scaleTop_ == 0 && scaleWidth_ == width_ &&
                scaleHeight_ == height_ && width_ < (1 << 29) && height_ < (1 << 29);
}

int Canvas::PenWidth(double width) {
  const double w = std::nearbyint(width);
  if (!(w >= 1)) return 1;
  return static_cast<int>(std::min(w, 32767.0));
}

namespace {

// The pixels of a row of a dot, as offsets from the left edge of its box.
struct Span {
  std::int16_t First;
  std::int16_t Last;  // below First for a row the disc does not reach
};

// The dot of width d is the disc inscribed in a d-square box of whole pixels whose top left
// corner (x0, y0) is whole, so its centre is (x0 + d/2, y0 + d/2): row k of the box covers
// the pixels whose centres lie within half = sqrt(r^2 - dy^2) of the centre, dy = k + 0.5 -
// d/2. Computed relative to the box, the row's bounds are the same as computed at the box's
// place: dy and r^2 - dy^2 = m / 4 (m whole) are exact and half is the same value in both;
// the bounds d/2 -/+ half - 0.5 are either exact (m a square), or irrational and then at
// least 1 / (4d + 2) > 7e-6 away from any whole number, far beyond the roundings of either
// form for boxes that reach the client area (|x0| < 2^16).
[[gnu::noinline]] void RowBounds(int d, int k, double& first, double& last) {
  const double half_d = d / 2.0;
  const double r2 = half_d * half_d;
  const double dy = k + 0.5 - half_d;
  const double half = std::sqrt(std::max(r2 - dy * dy, 0.0));
  first = std::max(std::ceil(half_d - half - 0.5), 0.0);
  last = std::min(std::floor(half_d + half - 0.5), d - 1.0);
}

// The rows of every dot up to this width are worked out once; wider dots (rare: a dot of
// 65 pixels is a mass of about 3300) are worked out row by row as they are drawn.
constexpr int CachedWidths = 64;

class SpanTable {
 public:
  // Out of line, like RowBounds, to keep the drawing of a dot short.
  [[gnu::noinline]] SpanTable() {
    start_[0] = 0;
    for (int d = 1; d <= CachedWidths; ++d) {
      start_[d] = static_cast<int>(spans_.size());
      for (int k = 0; k < d; ++k) {
        double first, last;
        RowBounds(d, k, first, last);
        spans_.push_back(Span{static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)});
      }
    }
  }
  const Span* Rows(int d) const { return spans_.data() + start_[d]; }

 private:
  std::vector<Span> spans_;
  int start_[CachedWidths + 1];
};

const SpanTable& Spans() {
  static const SpanTable table;  // built once, then only read
  return table;
}

// Sets the bits first..last of a row of words.
void SetBits(std::uint64_t* row, int first, int last) {
  const int firstWord = first >> 6;
  const int lastWord = last >> 6;
  for (int w = firstWord; w <= lastWord; ++w) {
    const int lo = w == firstWord ? (first & 63) : 0;
    const int hi = w == lastWord ? (last & 63) : 63;
    row[w] |= (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
  }
}

// Calls f(first, last) for every run of set bits of a row of words, left to right; a run goes
// on across a word's end.
template <class F>
void ForEachRun(const std::uint64_t* row, int words, F&& f) {
  int start = -1;  // first bit of a run that the previous word left open
  for (int w = 0; w < words; ++w) {
    std::uint64_t bits = row[w];
    const int base = w * 64;
    if (start >= 0) {
      const int ones = std::countr_one(bits);
      if (ones == 64) continue;
      f(start, base + ones - 1);
      start = -1;
      bits &= ~std::uint64_t{0} << ones;  // ones < 64 here
    }
    while (bits != 0) {
      const int zeros = std::countr_zero(bits);
      const int ones = std::countr_one(bits >> zeros);
      if (zeros + ones == 64) {
        start = base + zeros;
        break;
      }
      f(base + zeros, base + zeros + ones - 1);
      bits &= ~std::uint64_t{0} << (zeros + ones);
    }
  }
  if (start >= 0) f(start, words * 64 - 1);
}

// A dot's box of pixels, clipped to the client area: first and last column and row.
struct Box {
  int Left, Top, Right, Bottom;
};

// One pixel of a dot: ORed in with the merge pen, replaced without.
template <bool Merge>
void Paint(Colour& pixel, Colour colour) {
  if constexpr (Merge) {
    pixel |= colour;
  } else {
    pixel = colour;
  }
}

// The widest dot that is its whole box: the pixel centres farthest from the box's centre lie
// (d - 1) / sqrt(2) from it, within the radius d / 2 for d up to 3 (and beyond it from 4).
// Clipped, such a dot is its clipped box.
constexpr int SquareWidths = 3;

// Paints a clipped box whole, from its top row (at row) down.
template <bool Merge>
void PaintBox(Colour* row, int width, Box box, Colour colour) {
  for (int iy = box.Top; iy <= box.Bottom; ++iy, row += width) {
    for (int ix = box.Left; ix <= box.Right; ++ix) Paint<Merge>(row[ix], colour);
  }
}

// Paints the rows of a dot within its clipped box, from the box's top row (at row) down;
// spanOf(k) gives the pixels of the k-th of them as offsets from the unclipped left edge. A
// span lies within the box's columns, so clipping it to the box clips it to the client area.
template <bool Merge, class SpanOf>
void PaintRows(Colour* row, int width, Box box, int left, Colour colour, SpanOf spanOf) {
  const int rows = box.Bottom - box.Top + 1;
  for (int k = 0; k < rows; ++k, row += width) {
    const Span s = spanOf(k);
    const int a = std::max(left + s.First, box.Left);
    const int b = std::min(left + s.Last, box.Right);
    for (int ix = a; ix <= b; ++ix) Paint<Merge>(row[ix], colour);
  }
}

// A dot too wide for the table, its rows worked out as they are drawn; firstK is the row of
// the box that the clipped box starts at. Out of line, to keep the drawing of small dots short.
[[gnu::noinline]] void PaintWideRows(Colour* row, int width, Box box, int left, int d,
                                     int firstK, Colour colour, bool merge) {
  auto computed = [d, firstK](int k) {
    double first, last;
    RowBounds(d, firstK + k, first, last);
    return Span{static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
  };
  if (merge) {
    PaintRows<true>(row, width, box, left, colour, computed);
  } else {
    PaintRows<false>(row, width, box, left, colour, computed);
  }
}

// Sets count pixels from row on to colour, a tile's width at a time where it can: a loop of
// known length, which the compiler turns into a few wide stores.
void FillPixels(Colour* row, int count, Colour colour) {
  int i = 0;
  for (; i + Canvas::TileSize <= count; i += Canvas::TileSize) {
    for (int j = 0; j < Canvas::TileSize; ++j) row[i + j] = colour;
  }
  for (; i < count; ++i) row[i] = colour;
}

}  // namespace

inline void Canvas::MarkDrawn(int left, int top, int right, int bottom, std::uint64_t* marks,
                              int marksFirstRow) {
  // The box lies inside the client area, so no coordinate is negative.
  const unsigned firstTile = static_cast<unsigned>(left) / TileSize;
  const unsigned lastTile = static_cast<unsigned>(right) / TileSize;
  const unsigned firstRow = static_cast<unsigned>(top) / TileSize;
  const unsigned lastRow = static_cast<unsigned>(bottom) / TileSize;
  const unsigned marksRow = firstRow - static_cast<unsigned>(marksFirstRow);
  std::uint64_t* row = marks + static_cast<std::size_t>(marksRow) * wordsPerRow_;
  const unsigned word = firstTile / 64;
  if (word == lastTile / 64) {
    // Nearly every dot: a tile or two across, in one word, the same bits on each row of tiles.
    const std::uint64_t bits =
        (~std::uint64_t{0} >> (63 - lastTile % 64)) & (~std::uint64_t{0} << firstTile % 64);
    for (unsigned ty = firstRow; ty <= lastRow; ++ty, row += wordsPerRow_) row[word] |= bits;
    return;
  }
  for (unsigned ty = firstRow; ty <= lastRow; ++ty, row += wordsPerRow_) {
    SetBits(row, static_cast<int>(firstTile), static_cast<int>(lastTile));
  }
}

void Canvas::ClearDrawn() { ClearTileRows(0, tilesY_); }

void Canvas::ClearTileRows(int firstTileRow, int endTileRow) {
  // Every pixel outside the drawn tiles already has BackColor, so filling those tiles gives
  // exactly the image a fill of the whole area gives, whatever was drawn and with whichever
  // pen: no pixel a dot has touched is outside them. A row of tiles is cleared from its own
  // bitmap words and pixel rows alone, so rows can be cleared apart.
  Colour* const pixels = pixels_;
  // Read once: the pixel stores could otherwise stand for writes to them.
  const int width = width_;
  const std::uint32_t back = backPixel_;
  for (int ty = firstTileRow; ty < endTileRow; ++ty) {
    const std::size_t at = static_cast<std::size_t>(ty) * wordsPerRow_;
    std::uint64_t* freshRow = fresh_.data() + at;
    std::uint64_t* drawnRow = drawn_.data() + at;
    std::uint64_t* changedRow = changed_.data() + at;
    for (int w = 0; w < wordsPerRow_; ++w) {
      drawnRow[w] |= freshRow[w];
      freshRow[w] = 0;
    }
    const int rowFirst = ty * TileSize;
    const int rowEnd = std::min(rowFirst + TileSize, height_);
    ForEachRun(drawnRow, wordsPerRow_, [&](int first, int last) {
      const int columnFirst = first * TileSize;
      const int count = std::min((last + 1) * TileSize, width) - columnFirst;
      Colour* row = pixels + static_cast<std::size_t>(rowFirst) * width + columnFirst;
      for (int y = rowFirst; y < rowEnd; ++y, row += width) FillPixels(row, count, back);
    });
    for (int w = 0; w < wordsPerRow_; ++w) {
      changedRow[w] |= drawnRow[w];
      drawnRow[w] = 0;
    }
  }
}

const std::vector<Rect>& Canvas::TakeDamage(int gapTiles, bool banded) {
  // The backend shows what is reported now: the next write must wait for it again.
  writing_ = false;
  // What was drawn since the last clear or TakeDamage is changed now, and drawn from here on.
  for (std::size_t i = 0; i < fresh_.size(); ++i) {
    changed_[i] |= fresh_[i];
    drawn_[i] |= fresh_[i];
    fresh_[i] = 0;
  }
  damage_.clear();
  if (allChanged_) {
    if (width_ > 0 && height_ > 0) damage_.push_back(Rect{0, 0, width_, height_});
    allChanged_ = false;
    std::fill(changed_.begin(), changed_.end(), 0);
    return damage_;
  }
  // Runs of changed tiles, row by row; a run with the same columns as one in the row above
  // lengthens that rectangle, so a dot across two rows of tiles is one rectangle. open_ holds
  // the rectangles the row above may lengthen, in tiles and ordered by column.
  auto finish = [this](const Rect& t) {
    const int x = t.X * TileSize;
    const int y = t.Y * TileSize;
    damage_.push_back(Rect{x, y, std::min(t.W * TileSize, width_ - x),
                           std::min(t.H * TileSize, height_ - y)});
  };
  open_.clear();
  for (int ty = 0; ty < tilesY_; ++ty) {
    std::uint64_t* row = changed_.data() + static_cast<std::size_t>(ty) * wordsPerRow_;
    nextOpen_.clear();
    std::size_t i = 0;
    auto run = [&](int first, int last) {
      if (banded) {
        finish(Rect{first, ty, last - first + 1, 1});
        return;
      }
      while (i < open_.size() && open_[i].X < first) finish(open_[i++]);
      if (i < open_.size() && open_[i].X == first && open_[i].W == last - first + 1) {
        Rect grown = open_[i++];
        ++grown.H;
        nextOpen_.push_back(grown);
      } else {
        nextOpen_.push_back(Rect{first, ty, last - first + 1, 1});
      }
    };
    if (gapTiles <= 0) {
      ForEachRun(row, wordsPerRow_, run);
    } else {
      // Runs joined across short gaps before they become rectangles.
      int pendingFirst = -1, pendingLast = -1;
      ForEachRun(row, wordsPerRow_, [&](int first, int last) {
        if (pendingFirst >= 0 && first - pendingLast - 1 <= gapTiles) {
          pendingLast = last;
          return;
        }
        if (pendingFirst >= 0) run(pendingFirst, pendingLast);
        pendingFirst = first;
        pendingLast = last;
      });
      if (pendingFirst >= 0) run(pendingFirst, pendingLast);
    }
    while (i < open_.size()) finish(open_[i++]);
    std::fill(row, row + wordsPerRow_, 0);
    open_.swap(nextOpen_);
  }
  for (const Rect& t : open_) finish(t);
  open_.clear();
  return damage_;
}

bool Canvas::PlaceDot(float x, float y, int penWidth, Colour colour, PlacedDot& dot) const {
  const int width = width_;
  const int height = height_;
  if (width == 0 || height == 0) return false;
  // The user rectangle maps onto the whole client area; a degenerate scale maps nothing. In
  // the pixel scale the mapping is x itself (ScaleChanged says why that is exact).
  double px, py;
  if (pixelScale_) {
    px = x;
    py = y;
  } else {
    px = (static_cast<double>(x) - scaleLeft_) * width / scaleWidth_;
    py = (static_cast<double>(y) - scaleTop_) * height / scaleHeight_;
  }

  // The dot is the disc inscribed in a DrawWidth-square box of whole pixels, the box placed so
  // that its centre is nearest the point: its corner is floor(p - d/2 + 0.5) on each axis. A
  // width of 1 is the pixel that holds the point. The box misses the client area unless
  // 1 - d <= t < size, since floor(t) < size exactly when t < size and floor(t) + d > 0
  // exactly when t >= 1 - d; a NaN or an infinity fails too. Within those bounds t lies in
  // the int range, where truncating and stepping down below zero is the floor.
  const int d = penWidth;
  const double tx = px - d / 2.0 + 0.5;
  const double ty = py - d / 2.0 + 0.5;
  if (!(tx < width && tx >= 1 - d && ty < height && ty >= 1 - d)) return false;
  int left = static_cast<int>(tx);
  if (left > tx) --left;
  int top = static_cast<int>(ty);
  if (top > ty) --top;
  dot = PlacedDot{left, top, d, Store(colour)};
  return true;
}

template <bool Merge>
inline void Canvas::PaintDot(const PlacedDot& dot, int clipTop, int clipBottom,
                             std::uint64_t* marks, int marksFirstRow) {
  const int width = width_;
  const int left = dot.Left;
  const int top = dot.Top;
  const int d = dot.Width;
  // The box, clipped to the client area and the rows asked for: it holds every pixel the dot
  // writes there.
  const Box box{std::max(left, 0), std::max(top, clipTop), std::min(left + d - 1, width - 1),
                std::min(top + d - 1, clipBottom)};
  if (box.Top > box.Bottom) return;
  Colour* const firstRow = pixels_ + static_cast<std::size_t>(box.Top) * width;
  const int firstK = box.Top - top;
  if (d <= SquareWidths) {
    // Nearly every dot of the saver (masses below 5 give at most 3 pixels).
    PaintBox<Merge>(firstRow, width, box, dot.Ink);
  } else if (d <= CachedWidths) {
    const Span* const spans = Spans().Rows(d) + firstK;
    auto cached = [spans](int k) { return spans[k]; };
    PaintRows<Merge>(firstRow, width, box, left, dot.Ink, cached);
  } else {
    PaintWideRows(firstRow, width, box, left, d, firstK, dot.Ink, Merge);
  }
  MarkDrawn(box.Left, box.Top, box.Right, box.Bottom, marks, marksFirstRow);
}

void Canvas::PSet(float x, float y, Colour colour) {
  PlacedDot dot;
  if (!PlaceDot(x, y, drawWidth_, colour, dot)) return;
  BeginWrite();
  if (mergePen_) {
    PaintDot<true>(dot, 0, height_ - 1, fresh_.data(), 0);
  } else {
    PaintDot<false>(dot, 0, height_ - 1, fresh_.data(), 0);
  }
  ++generation_;
}

void Canvas::FillRect(Rect r, Colour colour) {
  // Clipped in 64 bits: a rectangle far off the client area must not overflow on the way.
  const long long left = std::max<long long>(r.X, 0);
  const long long top = std::max<long long>(r.Y, 0);
  const long long right = std::min<long long>(static_cast<long long>(r.X) + r.W, width_) - 1;
  const long long bottom = std::min<long long>(static_cast<long long>(r.Y) + r.H, height_) - 1;
  if (left > right || top > bottom) return;
  const int count = static_cast<int>(right - left + 1);
  BeginWrite();
  Colour* row = pixels_ + static_cast<std::size_t>(top) * width_ + left;
  const std::uint32_t pixel = Store(colour);
  for (long long y = top; y <= bottom; ++y, row += width_) FillPixels(row, count, pixel);
  MarkDrawn(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
  ++generation_;
}

void Canvas::MergeDots(int firstTileRow, int endTileRow, const DotList* lists,
                       std::size_t count) {
  // Empty lists, as most bins of a sparse frame are, cost neither the marks' gathering nor a
  // pass over them.
  std::size_t dots = 0;
  for (std::size_t l = 0; l < count; ++l) dots += lists[l].Count;
  if (dots == 0) return;
  const int clipTop = firstTileRow * TileSize;
  const int clipBottom = std::min(endTileRow * TileSize, height_) - 1;
  // The rows' marks are gathered here and ORed into the bitmap once: the words of one row of
  // tiles are few (eight at 1920 pixels), so neighbouring rows, painted by other threads, share
  // cache lines with it, and a store to the bitmap for every dot would pass the line to and fro.
  constexpr std::size_t LocalWords = 256;
  std::uint64_t local[LocalWords];
  const std::size_t words = static_cast<std::size_t>(endTileRow - firstTileRow) * wordsPerRow_;
  std::uint64_t* const fresh =
      fresh_.data() + static_cast<std::size_t>(firstTileRow) * wordsPerRow_;
  // Rows too wide to gather go straight to the bitmap: then only their first and last lines
  // can be shared.
  std::uint64_t* const marks = words <= LocalWords ? local : fresh;
  if (marks == local) std::fill(local, local + words, 0);
  // The merge pen reads every pixel it paints, and a dot's pixels are seldom in the cache (the
  // X server has read some of them since, and the rest lie far apart): the rows of a dot a few
  // places ahead are asked for while this one is painted, so that its reads do not each wait.
  constexpr std::size_t Ahead = 8;
  const int width = width_;
  auto prefetch = [&](const PlacedDot& dot) {
    const int x = std::clamp(dot.Left, 0, width - 1);
    const int top = std::max(dot.Top, clipTop);
    const int bottom = std::min(dot.Top + dot.Width - 1, clipBottom);
    const Colour* row = pixels_ + static_cast<std::size_t>(top) * width + x;
    for (int y = top; y <= bottom; ++y, row += width) __builtin_prefetch(row, 1);
  };
  for (std::size_t l = 0; l < count; ++l) {
    const PlacedDot* const list = lists[l].Dots;
    const std::size_t n = lists[l].Count;
    for (std::size_t i = 0; i < std::min(Ahead, n); ++i) prefetch(list[i]);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + Ahead < n) prefetch(list[i + Ahead]);
      PaintDot<true>(list[i], clipTop, clipBottom, marks, firstTileRow);
    }
  }
  if (marks == local) {
    for (std::size_t w = 0; w < words; ++w) fresh[w] |= local[w];
  }
}

void Canvas::Fill(Colour colour) {
  BeginWrite();
  std::fill(pixels_, pixels_ + count_, colour);
  std::fill(fresh_.begin(), fresh_.end(), 0);
  std::fill(drawn_.begin(), drawn_.end(), 0);
  allChanged_ = true;
  ++generation_;
}

void Canvas::Cls() {
  BeginWrite();
  ClearDrawn();
  ++generation_;
}

void Canvas::SetBackColor(Colour colour) {
  // The same colour again repaints nothing that a clear would not: only the drawn tiles differ
  // from it. The brightening sets a colour each frame, mostly a new one.
  if (colour == backColor_) {
    Cls();
    return;
  }
  backColor_ = colour;
  backPixel_ = Store(colour);
  Fill(backPixel_);
}

}  // namespace render
