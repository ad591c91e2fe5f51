#pragma once
// Run mode inside a window that a screen-saver host owns (XScreenSaver's, or the root window):
// the canvas is shown there from one persistent image (in memory shared with the X server where
// it can be, else sent with XPutImage), and follows the window's size. No window of our own is
// mapped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <FL/x.H>

#include "render/canvas.h"
#include "platform/fltk/server_image.h"

namespace platform::fltk {

/// Waits until `fd` is readable or `seconds` (> 0) have passed. A signal's wake (EINTR) ends the
/// wait early, as readable data does; any other failure sleeps out the time.
void WaitReadable(int fd, double seconds);

class HostWindow {
 public:
  /// Attaches to `window` on `display` and resizes the canvas to the window's size. Nothing
  /// and a message in `error` when the window does not exist or its visual is not one the
  /// canvas can be shown in (TrueColor or DirectColor, 16, 24 or 32 bits per pixel). One host
  /// window at a time.
  static std::unique_ptr<HostWindow> Attach(Display* display, Window window, render::Canvas& canvas,
                                            std::string& error);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  /// The window's size in pixels, as the canvas has it.
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// True while the image lives in memory shared with the X server (MIT-SHM).
  bool SharedMemory() const { return image_ != nullptr && image_->Shared(); }

  /// DoEvents for the host's window: shows the canvas if it changed or the window was exposed,
  /// waits at most maxSeconds for an event, takes the window's resizes (the canvas is resized,
  /// which clears it, at once) and passes every other event to FLTK. False once the window is
  /// gone (destroyed, or refused by the server).
  bool Pump(double maxSeconds);

 private:
  HostWindow(Display* display, Window window, render::Canvas& canvas);
  bool Setup(std::string& error);
  bool MakeImage(std::string& error);
  void Present();
  void FollowSize(int width, int height);
  void HandleQueuedEvents();
  static int OnXError(Display* display, XErrorEvent* event);

  Display* display_;
  Window window_;
  render::Canvas& canvas_;
  long previousMask_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int width_ = 0;
  int height_ = 0;
  GC gc_ = nullptr;
  std::unique_ptr<ServerImage> image_;
  bool tryShared_ = true;  // false once the server has refused shared memory
  std::uint64_t shownGeneration_ = 0;
  bool mustShow_ = true;
  bool gone_ = false;
  XErrorHandler previousHandler_ = nullptr;
};

}  // namespace platform::fltk
