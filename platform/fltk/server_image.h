#pragma once
// The picture a window shows, kept as one X image the size of the canvas: in memory shared with
// the X server (MIT-SHM) where the display offers it and can attach it, else in this process
// and sent over the connection. Only the rectangles that changed are converted and sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <FL/x.H>
#include <X11/extensions/XShm.h>

#include "render/canvas.h"
#include "platform/fltk/pixel_format.h"

namespace platform::fltk {

class ServerImage : public render::PixelMemory {
 public:
  /// An image of width x height pixels for drawables of this visual and depth. In shared
  /// memory when `tryShared` and the server can attach it; nothing and a message in `error`
  /// when no image can be made or the visual's pixels are not ones the canvas can be shown in.
  static std::unique_ptr<ServerImage> Make(Display* display, Visual* visual, int depth,
                                           int width, int height, bool tryShared,
                                           std::string& error);
  /// Puts a new image of width x height in place of `image` (null when none can be made, the
  /// reason in error) and hands the canvas over to it: the canvas leaves the old image's
  /// memory first, then paints in the visual's own pixels, in the new image itself where it
  /// lends its memory. Shared memory, once refused, is not asked for again (tryShared).
  static bool Remake(std::unique_ptr<ServerImage>& image, render::Canvas& canvas, Display* display,
                     Visual* visual, int depth, int width, int height, bool& tryShared,
                     std::string& error);
  ~ServerImage() override;
  ServerImage(const ServerImage&) = delete;
  ServerImage& operator=(const ServerImage&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// True while the image lives in memory shared with the X server.
  bool Shared() const { return shared_; }

  /// The order a canvas shown here should store its pixels in: the visual's own where it has
  /// 8 bits a channel in 32-bit pixels (then they are copied as they are), else the plain one,
  /// which is converted. A canvas in any other order is shown correctly, only more slowly.
  render::PixelOrder CanvasOrder() const { return direct_ ? *direct_ : render::PixelOrder{}; }

  /// Converts these rectangles of the canvas (cut to the image; they must not overlap) and draws
  /// them at their places in `drawable`, as one image request clipped to them (a few when they
  /// are very many), so that the server's work follows the pixels changed. With shared memory,
  /// first waits until the server has read the last call's. `gc` is left unchanged. `banded`:
  /// the rectangles are YX-banded (Canvas::TakeDamage's banded form), which spares a sort.
  void Put(Drawable drawable, GC gc, const render::Canvas& canvas, const std::vector<render::Rect>& rects,
           bool banded = false);

  /// The gap, in the canvas's tiles, that the damage shown here is joined across: each
  /// rectangle of the clip costs the server more than a few dozen pixels more to copy (the
  /// measurement behind 8 is in docs/performance.md).
  static constexpr int DamageGapTiles = 8;
  /// Whether the windows take the damage banded for Put.
  static constexpr bool DamageBanded = true;

  /// The whole canvas (as far as the image reaches).
  void PutAll(Drawable drawable, GC gc, const render::Canvas& canvas);

  /// The image's own pixels, for a canvas of its size in CanvasOrder() where that order is
  /// the visual's: the canvas then paints straight into what the server reads, and Put sends
  /// without copying. Before the canvas writes, the server must have read what was sent.
  std::uint32_t* Lend(int width, int height) override;
  void BeforeWrite() override;

  /// Sends what was put. For a shared image whose reads are not announced, also waits until
  /// the server has read it: one round trip that carries the frame's requests, where a flush
  /// now and a round trip before the next write would wake the server twice a frame. Between
  /// frames, so the wait costs the frame nothing (the paced wait counts it), and the next
  /// frame's writes need not wait.
  void Send();
  /// For an owner that reads the connection's events itself and gives each to TakeEvent: the
  /// server then says with an event (MIT-SHM's completion) when it has read what a Put sent,
  /// and Send only sends. Nobody need be woken for it: the next write takes the event if it
  /// has come, and makes the round trip only if it has not (or an error took its place).
  void AnnounceReads();
  /// True when the image takes the connection's events announcing reads.
  bool AnnouncesReads() const { return announceType_ != 0; }
  /// An event from the connection: true when it announced a read (of this image's segment or
  /// an earlier one's), which it then takes.
  bool TakeEvent(const XEvent& event);
  /// The round trips made so far to learn that the server had read the image.
  std::uint64_t RoundTrips() const { return roundTrips_; }
  /// The first part of a paced wait after a Send whose read is announced: the announcement
  /// arrives a fraction of a millisecond after the Send, and a wait that watched the
  /// connection would wake for it and again at its end. So up to QuietSeconds (two frames)
  /// of the wait's seconds are slept without watching it; what arrives meanwhile is handled
  /// after.
  static constexpr double QuietSeconds = 0.025;
  static void QuietWait(double seconds);

  /// Room for this many rectangles, made once, so that a frame allocates nothing.
  void Reserve(std::size_t rects) { clip_.reserve(rects); }

 private:
  ServerImage(Display* display, int width, int height);
  bool MakeShared(Visual* visual, int depth);
  bool MakePlain(Visual* visual, int depth);
  // The part of r inside the image and the canvas; false when nothing is left.
  bool Cut(const render::Canvas& canvas, const render::Rect& r, XRectangle& cut) const;
  // Copies that part of the canvas into the image, converting it where the orders differ
  // (only for a canvas that does not paint in the image itself).
  void Convert(const render::Canvas& canvas, const XRectangle& cut);
  void WaitUntilRead();
  void PutArea(Drawable drawable, GC gc, const XRectangle& area, bool last);

  Display* display_;
  int width_;
  int height_;
  XImage* image_ = nullptr;
  std::vector<std::uint8_t> buffer_;  // the pixels without shared memory
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  bool busy_ = false;  // the server may still be reading the shared image
  int announceType_ = 0;  // the completion event's type once AnnounceReads is on
  int unannounced_ = 0;   // Puts whose completion has not come yet
  std::uint64_t roundTrips_ = 0;
  std::unique_ptr<PixelConverter> converter_;
  std::optional<render::PixelOrder> direct_;  // the visual's pixels as a canvas order, where one fits
  std::vector<render::Rect> wholeImage_;  // PutAll's rectangle, made once
  GC clipGc_ = nullptr;    // the image's own context, whose clip each Put sets
  std::vector<XRectangle> clip_;
  std::size_t maxClipRects_ = 0;  // the most a request can carry
};

}  // namespace platform::fltk
