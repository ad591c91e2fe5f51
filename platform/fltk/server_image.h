#pragma once
// The picture a window shows, kept as one X image the size of the canvas: in memory shared with
// the X server (MIT-SHM) where the display offers it and can attach it, else in this process
// and sent over the connection. Only the rectangles that changed are converted and sent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <FL/x.H>
#include <X11/extensions/XShm.h>

#include "platform/canvas.h"
#include "platform/fltk/pixel_format.h"

namespace platform::fltk {

class ServerImage {
 public:
  /// An image of width x height pixels for drawables of this visual and depth. In shared
  /// memory when `tryShared` and the server can attach it; nothing and a message in `error`
  /// when no image can be made or the visual's pixels are not ones the canvas can be shown in.
  static std::unique_ptr<ServerImage> Make(Display* display, Visual* visual, int depth,
                                           int width, int height, bool tryShared,
                                           std::string& error);
  ~ServerImage();
  ServerImage(const ServerImage&) = delete;
  ServerImage& operator=(const ServerImage&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  /// True while the image lives in memory shared with the X server.
  bool Shared() const { return shared_; }

  /// Converts these rectangles of the canvas (cut to the image) and draws each at its place in
  /// `drawable`, one request per rectangle; the canvas's top left is the drawable's. With
  /// shared memory, waits first until the server has read what the last call sent.
  void Put(Drawable drawable, GC gc, const Canvas& canvas, const std::vector<Rect>& rects);

  /// The whole canvas (as far as the image reaches).
  void PutAll(Drawable drawable, GC gc, const Canvas& canvas);

 private:
  ServerImage(Display* display, int width, int height);
  bool MakeShared(Visual* visual, int depth);
  bool MakePlain(Visual* visual, int depth);
  void PutOne(Drawable drawable, GC gc, const Canvas& canvas, const Rect& r);

  Display* display_;
  int width_;
  int height_;
  XImage* image_ = nullptr;
  std::vector<std::uint8_t> buffer_;  // the pixels without shared memory
  XShmSegmentInfo shm_{};
  bool shared_ = false;
  bool busy_ = false;  // the server may still be reading the shared image
  std::unique_ptr<PixelConverter> converter_;
  std::vector<Rect> one_;  // PutAll's rectangle, made once
};

}  // namespace platform::fltk
