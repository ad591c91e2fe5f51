// The parallel painter against the canvas painting every dot in turn: random frames of dots
// (every width from one pixel to the pen's cap, every bit pattern of colour, dots across band
// and tile edges, off the canvas, at non-finite places), on canvases that are not whole tiles
// or bands, at every thread count from one to beyond the machine's, whole and in parts. The
// image, the changed rectangles and the pen width must be the same.

#include "render/dot_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "render/draw_frame.h"
#include "app/saver_form.h"
#include "core/thread_pool.h"

namespace render {
namespace {

using render::Canvas;
using render::Colour;

// One call pair of the frame renderer: the pen width, then a dot.
struct DotCall {
  double Width;
  float X;
  float Y;
  Colour Ink;
};

// A frame's dots, drawn from every kind that matters: mostly the saver's small dots, some a
// tile or more across, a few hundreds of pixels or the whole canvas across, at tile and band
// edges, partly or wholly off the canvas, at NaN or an infinity.
std::vector<DotCall> RandomFrame(std::mt19937& gen, int width, int height, int count) {
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(gen);
  };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<DotCall> calls;
  for (int i = 0; i < count; ++i) {
    DotCall c;
    const int kind = pick(100);
    if (kind < 70) c.Width = uniform(0, 3.6);
    else if (kind < 90) c.Width = uniform(3.5, 64.5);
    else if (kind < 97) c.Width = uniform(64.5, 300.5);
    else {
      const double odd[] = {32000, 32767, 40000, 0, -5, std::nan("")};
      c.Width = odd[pick(6)];
    }
    auto place = [&](int size) -> float {
      const int where = pick(20);
      if (where == 0) return static_cast<float>(uniform(-400, 0));
      if (where == 1) return static_cast<float>(size + uniform(0, 400));
      if (where == 2) return static_cast<float>(uniform(-1e9, 1e9));
      if (where == 3) return pick(3) == 0 ? nan : pick(2) == 0 ? inf : -inf;
      if (where < 10) {
        // On a tile edge (every band edge is one), give or take half a pixel and a dot's half.
        const int edge = Canvas::TileSize * pick(size / Canvas::TileSize + 2);
        return static_cast<float>(edge + uniform(-0.5, 0.5) + (pick(2) ? c.Width / 2 : 0));
      }
      return static_cast<float>(uniform(0, size));
    };
    c.X = place(width);
    c.Y = place(height);
    c.Ink = static_cast<Colour>(gen());
    calls.push_back(c);
  }
  return calls;
}

void Sequential(Canvas& c, const std::vector<DotCall>& calls) {
  c.Cls();
  for (const DotCall& d : calls) {
    c.SetDrawWidth(d.Width);
    c.PSet(d.X, d.Y, d.Ink);
  }
}

// Each call pair an item of its own, or items of up to three pairs (one width, then dots). With
// drawnOn, the threads that made items are put there.
void Painted(Canvas& c, DotPainter& painter, core::ThreadPool* pool,
             const std::vector<DotCall>& calls, std::size_t perItem,
             std::set<std::thread::id>* drawnOn = nullptr) {
  const std::size_t items = (calls.size() + perItem - 1) / perItem;
  std::mutex drawnOnLock;
  painter.Paint(c, pool, items, perItem, [&](std::size_t item, DotPainter::Pen& pen) {
    if (drawnOn != nullptr) {
      const std::lock_guard<std::mutex> hold(drawnOnLock);
      drawnOn->insert(std::this_thread::get_id());
    }
    const std::size_t first = item * perItem;
    const std::size_t end = std::min(first + perItem, calls.size());
    pen.SetDrawWidth(calls[first].Width);
    for (std::size_t k = first; k < end; ++k) pen.PSet(calls[k].X, calls[k].Y, calls[k].Ink);
  });
}

// The same frame for the canvas: the pen width at the start of every item.
std::vector<DotCall> AsItems(std::vector<DotCall> calls, std::size_t perItem) {
  for (std::size_t k = 0; k < calls.size(); ++k) calls[k].Width = calls[k - k % perItem].Width;
  return calls;
}

// A canvas with the saver's pen on a background of any bits, and a scale when asked.
Canvas MakeCanvas(int width, int height, Colour back, bool userScale) {
  Canvas c(width, height);
  c.SetMergePen(true);
  c.SetBackColor(back);
  if (userScale) {
    c.SetScaleLeft(-37.5f);
    c.SetScaleTop(12.25f);
    c.SetScaleWidth(width * 0.75f);
    c.SetScaleHeight(height * 1.5f);
  }
  return c;
}

bool SameRects(const std::vector<render::Rect>& a, const std::vector<render::Rect>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
    return p.X == q.X && p.Y == q.Y && p.W == q.W && p.H == q.H;
  });
}

int MostThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::max(n, 1u)) + 3;
}

struct CanvasCase {
  int Width, Height;
  bool UserScale;
};

void PrintTo(const CanvasCase& c, std::ostream* os) {
  *os << c.Width << " x " << c.Height << (c.UserScale ? ", user scale" : "");
}

class ParallelPainter : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(ParallelPainter, PaintsWhatTheCanvasPaintsDotByDot) {
  const CanvasCase cc = GetParam();
  std::mt19937 gen(static_cast<unsigned>(cc.Width * 7919 + cc.Height));
  // Frames in a row on the same canvases, the changed rectangles taken after some of them, so
  // that the partial clears and the tiles of both frames come into it.
  std::vector<std::vector<DotCall>> frames;
  for (int f = 0; f < 4; ++f) {
    frames.push_back(RandomFrame(gen, cc.Width, cc.Height, 300 + 400 * f));
  }
  const Colour back = static_cast<Colour>(gen());

  for (int threads = 1; threads <= MostThreads(); ++threads) {
    core::ThreadPool pool(threads);
    // Whole frames, and frames painted a few items at a time; items of one dot and of three.
    for (std::size_t chunk : {DotPainter::DefaultChunkDots, std::size_t{37}}) {
      for (std::size_t perItem : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", parts of " + std::to_string(chunk) +
                     ", items of " + std::to_string(perItem));
        Canvas expected = MakeCanvas(cc.Width, cc.Height, back, cc.UserScale);
        Canvas actual = MakeCanvas(cc.Width, cc.Height, back, cc.UserScale);
        EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage()));
        DotPainter painter(chunk);
        painter.SetParallelMinimum(0);
        for (std::size_t f = 0; f < frames.size(); ++f) {
          Sequential(expected, AsItems(frames[f], perItem));
          const std::uint64_t generation = actual.Generation();
          const int width = actual.DrawWidth();
          Painted(actual, painter, &pool, frames[f], perItem);
          ASSERT_TRUE(expected.Pixels() == actual.Pixels()) << "frame " << f;
          EXPECT_EQ(actual.DrawWidth(), width) << "the window's own pen is not the painter's";
          EXPECT_NE(actual.Generation(), generation) << "the backend is not told of the change";
          if (f != 1) {
            ASSERT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage())) << "frame " << f;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ParallelPainter,
    ::testing::Values(CanvasCase{1, 1, false}, CanvasCase{17, 33, false},
                      CanvasCase{250, 190, false}, CanvasCase{1000, 301, false},
                      CanvasCase{333, 1041, false}, CanvasCase{641, 479, true},
                      CanvasCase{0, 50, false}),
    [](const ::testing::TestParamInfo<CanvasCase>& info) {
      return std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height) +
             (info.param.UserScale ? "Scaled" : "");
    });

// The painter clears only where something was drawn: whatever drew on the canvas between two
// of its frames, besides its own dots, is gone after the second as after a whole clear, and the
// changed rectangles say so.
TEST(ParallelPainter, WhatWasDrawnBetweenTwoFramesIsClearedByTheSecond) {
  struct Between {
    const char* Name;
    std::function<void(Canvas&)> Draw;
  } cases[] = {
      {"nothing", [](Canvas&) {}},
      {"a dot of the canvas's own", [](Canvas& c) { c.SetDrawWidth(5); c.PSet(150, 20, 0x00A0B0C0); }},
      {"a rectangle", [](Canvas& c) { c.FillRect(render::Rect{3, 100, 60, 9}, 0x00FFFFFF); }},
      {"dots merged by rows", [](Canvas& c) {
         Canvas::PlacedDot dot{200, 60, 7, 0x00123456};
         const Canvas::DotList list{&dot, 1};
         c.MergeDots(0, c.TileRows(), &list, 1);
         c.MarkChanged();
       }},
      {"the same background again", [](Canvas& c) { c.SetBackColor(c.BackColor()); }},
      {"another background", [](Canvas& c) { c.SetBackColor(0x00030303); }},
      {"another pixel order", [](Canvas& c) { c.SetPixelOrder(render::PixelOrder{16, 8, 0, 0xFF000000u}); }},
      {"a new size", [](Canvas& c) { c.Resize(c.PixelWidth() - 9, c.PixelHeight() + 5); }},
  };
  // Small dots, as the saver's, which leave most of the canvas alone: what was drawn between
  // the frames lies mostly where neither frame paints.
  std::mt19937 gen(5);
  auto sparse = [&] {
    std::vector<DotCall> calls;
    for (int i = 0; i < 300; ++i) {
      calls.push_back(DotCall{1 + static_cast<double>(gen() % 3), static_cast<float>(gen() % 256),
                              static_cast<float>(gen() % 160), static_cast<Colour>(gen())});
    }
    return calls;
  };
  const std::vector<DotCall> first = sparse();
  const std::vector<DotCall> second = sparse();
  for (int threads : {1, 4}) {
    core::ThreadPool pool(threads);
    for (const Between& b : cases) {
      SCOPED_TRACE(std::string(b.Name) + ", threads " + std::to_string(threads));
      Canvas expected = MakeCanvas(256, 160, 0x00010203, false);
      Canvas actual = MakeCanvas(256, 160, 0x00010203, false);
      DotPainter painter;
      painter.SetParallelMinimum(0);
      Sequential(expected, first);
      Painted(actual, painter, &pool, first, 1);
      ASSERT_TRUE(expected.Pixels() == actual.Pixels());
      EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage()));
      b.Draw(expected);
      b.Draw(actual);
      Sequential(expected, second);
      Painted(actual, painter, &pool, second, 1);
      EXPECT_TRUE(expected.Pixels() == actual.Pixels());
      EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage()));
    }
  }
}

// The pool may have started fewer threads than asked for; the painter takes what it has, and
// below its minimum it paints on the calling thread alone.
// A band's dots come as several lists in one call: the pixels and changed tiles are those of
// a call for each list, with empty lists among them, in rows of tiles short enough for the
// marks to be gathered and too wide for it, for the whole canvas and for a band of it that
// dots reach into from above and below.
TEST(CanvasMergeDots, SeveralListsInOneCallPaintWhatACallForEachPaints) {
  struct Case {
    const char* Name;
    int Width, Height, FirstTileRow, EndTileRow;
  };
  const Case cases[] = {
      {"the whole canvas", 130, 70, 0, 18},
      {"a band inside it", 130, 70, 5, 9},
      {"rows too wide to gather", 17000, 40, 2, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    std::mt19937 gen(static_cast<unsigned>(k.Width + k.FirstTileRow));
    Canvas expected = MakeCanvas(k.Width, k.Height, 0x00102030, false);
    Canvas actual = MakeCanvas(k.Width, k.Height, 0x00102030, false);
    expected.TakeDamage();
    actual.TakeDamage();
    std::vector<Canvas::PlacedDot> dots;
    for (int i = 0; i < 400; ++i) {
      Canvas::PlacedDot dot;
      const int width = 1 + static_cast<int>(gen() % 9);
      if (expected.PlaceDot(static_cast<float>(gen() % static_cast<unsigned>(k.Width)),
                            static_cast<float>(gen() % static_cast<unsigned>(k.Height)), width,
                            static_cast<Colour>(gen()), dot)) {
        dots.push_back(dot);
      }
    }
    // Lists of 0, 1, 2, ... dots in turn, so that empty ones come between the others.
    std::vector<Canvas::DotList> lists;
    for (std::size_t at = 0, n = 0; at < dots.size(); at += n, n = (n + 1) % 13) {
      lists.push_back(Canvas::DotList{dots.data() + at, std::min(n, dots.size() - at)});
    }
    for (const Canvas::DotList& l : lists) {
      expected.MergeDots(k.FirstTileRow, k.EndTileRow, &l, 1);
    }
    actual.MergeDots(k.FirstTileRow, k.EndTileRow, lists.data(), lists.size());
    expected.MarkChanged();
    actual.MarkChanged();
    EXPECT_TRUE(expected.Pixels() == actual.Pixels());
    EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage()));
    EXPECT_NE(expected.Pixels(), MakeCanvas(k.Width, k.Height, 0x00102030, false).Pixels())
        << "the dots painted nothing in these rows";
  }
}

TEST(ParallelPainter, UsesAPoolThatStartedFewerThreadsAndPaintsSmallFramesAlone) {
  int started = 0;
  core::ThreadStarter refuseAfterTwo = [&](std::function<void()> work) {
    if (++started > 2) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(work));
  };
  core::ThreadPool pool(8, refuseAfterTwo);
  ASSERT_EQ(pool.Threads(), 3);
  std::mt19937 gen(5);
  const std::vector<DotCall> frame = RandomFrame(gen, 900, 700, 3000);
  // Below the minimum (3001, and the default's 32 768) the calling thread paints alone.
  for (long long minimum : {0LL, 3001LL, -1LL}) {
    Canvas expected = MakeCanvas(900, 700, 0x00102030, false);
    Canvas actual = MakeCanvas(900, 700, 0x00102030, false);
    DotPainter painter;
    painter.SetParallelMinimum(minimum);
    Sequential(expected, frame);
    std::set<std::thread::id> drawnOn;
    Painted(actual, painter, &pool, frame, 1, &drawnOn);
    EXPECT_TRUE(expected.Pixels() == actual.Pixels()) << "minimum " << minimum;
    EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage())) << "minimum " << minimum;
    if (minimum != 0) {
      EXPECT_EQ(drawnOn, std::set<std::thread::id>{std::this_thread::get_id()}) << "minimum " << minimum;
    }
  }
}

// An item that makes more dots than it said paints only as many as it said, on every thread
// count and in parts, and writes nothing past the buffer the threads share (AddressSanitizer
// watches that): its first dots are painted, the rest are not.
TEST(ParallelPainter, AnItemsDotsBeyondItsCountAreNotPainted) {
  std::mt19937 gen(11);
  std::vector<DotCall> frame;
  for (int i = 0; i < 900; ++i) {
    frame.push_back({std::uniform_real_distribution<double>(1, 6)(gen),
                     std::uniform_real_distribution<float>(0, 400)(gen),
                     std::uniform_real_distribution<float>(0, 300)(gen), static_cast<Colour>(gen())});
  }
  constexpr std::size_t made = 3;
  constexpr std::size_t said = 2;
  std::vector<DotCall> kept;
  for (std::size_t k = 0; k < frame.size(); ++k) {
    if (k % made < said) kept.push_back(frame[k]);
  }
  for (int threads : {1, 4}) {
    for (std::size_t chunk : {DotPainter::DefaultChunkDots, std::size_t{7}}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", parts of " + std::to_string(chunk));
      core::ThreadPool pool(threads);
      Canvas expected = MakeCanvas(400, 300, 0x00102030, false);
      Canvas actual = MakeCanvas(400, 300, 0x00102030, false);
      DotPainter painter(chunk);
      painter.SetParallelMinimum(0);
      Sequential(expected, AsItems(kept, said));
      painter.Paint(actual, &pool, frame.size() / made, said, [&](std::size_t item, DotPainter::Pen& pen) {
        pen.SetDrawWidth(frame[item * made].Width);
        for (std::size_t k = item * made; k < item * made + made; ++k) pen.PSet(frame[k].X, frame[k].Y, frame[k].Ink);
      });
      EXPECT_TRUE(expected.Pixels() == actual.Pixels());
    }
  }
}

// Whole frames of populations: DrawFrame through the painter gives the sequential frame's
// pixels, changed tiles and last pen width, with the merge pen and (through the ordered path)
// without it.
TEST(ParallelPainter, DrawFrameGivesTheSequentialFrame) {
  std::mt19937 gen(11);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(gen);
  };
  sim::World w;
  w.S.ParticleMax = 899;
  w.S.TailMax = 12;
  w.S.TailTrail = -1;
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    sim::Particle p;
    p.X = static_cast<float>(uniform(-50, 1074));
    p.Y = static_cast<float>(uniform(-50, 818));
    // Sub-pixel masses dim the particles after them; a few are hundreds of pixels across.
    const int kind = i % 50;
    p.Mass = static_cast<float>(kind == 0  ? uniform(1e3, 7e4)
                                : kind < 10 ? uniform(0, 0.7)
                                            : uniform(0, 60));
    p.Red = static_cast<std::int16_t>(uniform(0, 257));
    p.Green = static_cast<std::int16_t>(uniform(0, 257));
    p.Blue = static_cast<std::int16_t>(uniform(0, 257));
    for (int k = 0; k <= w.S.TailMax; ++k) {
      const float age = static_cast<float>(k);
      p.Trail.push_back(sim::TrailPoint{p.X - 3.5f * age, p.Y + 2.25f * age});
    }
    w.Particles.push_back(p);
  }
  platform::ScreenMetrics screen;
  screen.Width = 1024 * 15;
  screen.Height = 768 * 15;
  core::ThreadPool pool(4);
  for (bool merge : {true, false}) {
    for (bool centre : {false, true}) {
      SCOPED_TRACE(std::string(merge ? "merge pen" : "copy pen") + (centre ? ", centred" : ""));
      w.S.CenterCamera = centre ? -1 : 0;
      Canvas expected(1024, 768), actual(1024, 768);
      for (Canvas* c : {&expected, &actual}) {
        app::InitSaverWindow(*c);
        c->SetMergePen(merge);
        c->SetBackColor(0x00203040);
      }
      FrameDrawing drawing;
      for (int f = 0; f < 2; ++f) {
        DrawFrame(expected, screen, w, 400.5f, 300.25f);
        DrawFrame(actual, screen, w, 400.5f, 300.25f, drawing, &pool);
        EXPECT_TRUE(expected.Pixels() == actual.Pixels());
        EXPECT_TRUE(SameRects(expected.TakeDamage(), actual.TakeDamage()));
        EXPECT_EQ(expected.DrawWidth(), actual.DrawWidth());
        for (sim::Particle& p : w.Particles) p.X += 7.0f;
      }
    }
  }
}

}  // namespace
}  // namespace render
