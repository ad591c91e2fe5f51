#include "platform/fltk/host_window.h"

#include <sys/select.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/fltk/huge_pages.h"

namespace platform::fltk {
namespace {

// An X error handler gets no context of its own, so the one attached host window is kept here.
HostWindow* attached = nullptr;

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
  return text;
}

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Attach(Display* display, Window window, render::Canvas& canvas,
                                               std::string& error) {
  std::unique_ptr<HostWindow> host(new HostWindow(display, window, canvas));
  if (!host->Setup(error)) return nullptr;
  return host;
}

void WaitReadable(int fd, double seconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  const double whole = std::floor(seconds);
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(whole);
  timeout.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
  // EINTR (a signal, e.g. one a TerminationHold kept) is an ordinary early wake: the caller's
  // paced wait calls again. Any other failure sleeps out the timeout instead, so that a fault
  // that repeats cannot turn the wait into a spin; a dead connection is then Xlib's to find in
  // the XPending that follows, whose I/O error handler ends the run as it does for any read.
  if (select(fd + 1, &readable, nullptr, nullptr, &timeout) < 0 && errno != EINTR) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

HostWindow::HostWindow(Display* display, Window window, render::Canvas& canvas)
    : display_(display), window_(window), canvas_(canvas) {
  attached = this;
  previousHandler_ = XSetErrorHandler(OnXError);
}

HostWindow::~HostWindow() {
  // The canvas outlives the window: it keeps its picture in memory of its own.
  canvas_.UseMemory(nullptr);
  image_.reset();
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (!gone_) XSelectInput(display_, window_, previousMask_);
  // What the server says about these requests still reaches this object's handler.
  XSync(display_, False);
  XSetErrorHandler(previousHandler_);
  attached = nullptr;
}

int HostWindow::OnXError(Display* display, XErrorEvent* event) {
  if (attached != nullptr) {
    // A request on the host's window fails when the host has destroyed it: the saver has
    // nowhere to draw, which the next pump reports.
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) &&
        event->resourceid == attached->window_) {
      attached->gone_ = true;
      return 0;
    }
    // Every other error is FLTK's, as before.
    if (attached->previousHandler_ != nullptr) return attached->previousHandler_(display, event);
  }
  return 0;
}

bool HostWindow::Setup(std::string& error) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window_, &attributes)) {
    error = "There is no window " + Hex(window_) + " on the display.";
    return false;
  }
  visual_ = attributes.visual;
  depth_ = attributes.depth;
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    error = "The window " + Hex(window_) + " has no true-colour visual.";
    return false;
  }
  previousMask_ = attributes.your_event_mask;
  // Resizes, exposures and the window's end, on top of whatever this connection already asked
  // for on it (FLTK may listen to the root window).
  XSelectInput(display_, window_, previousMask_ | StructureNotifyMask | ExposureMask);
  // The size again, now that no resize can pass unseen.
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, window_, &root, &x, &y, &width, &height, &border, &depth) || gone_) {
    error = "The window " + Hex(window_) + " went away.";
    return false;
  }
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  ResizeCanvas(canvas_, width_, height_);
  if (!MakeImage(error)) {
    error = "The window " + Hex(window_) + ": " + error;
    return false;
  }
  return true;
}

bool HostWindow::MakeImage(std::string& error) {
  if (!ServerImage::Remake(image_, canvas_, display_, visual_, depth_, width_, height_,
                           tryShared_, error)) {
    return false;
  }
  // This window reads its connection itself, so the image can be told by an event when the
  // server has read it, instead of by a round trip that wakes the saver a second time a frame.
  image_->AnnounceReads();
  return true;
}

void HostWindow::FollowSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  ResizeCanvas(canvas_, width_, height_);
  std::string error;
  MakeImage(error);
  mustShow_ = true;
}

void HostWindow::Present() {
  if (gone_) return;
  if (!mustShow_ && canvas_.Generation() == shownGeneration_) return;
  // The canvas has the window's size unless someone else resized it; then the image follows.
  if (canvas_.PixelWidth() != width_ || canvas_.PixelHeight() != height_ || image_ == nullptr) {
    width_ = canvas_.PixelWidth();
    height_ = canvas_.PixelHeight();
    std::string error;
    if (!MakeImage(error)) return;
    mustShow_ = true;
  }
  // Only what changed since the last frame shown; all of it when the window lost its picture.
  const std::vector<render::Rect>& damage = canvas_.TakeDamage(ServerImage::DamageGapTiles, ServerImage::DamageBanded);
  if (mustShow_) image_->PutAll(window_, gc_, canvas_);
  else image_->Put(window_, gc_, canvas_, damage, ServerImage::DamageBanded);
  image_->Send();
  shownGeneration_ = canvas_.Generation();
  mustShow_ = false;
}

void HostWindow::HandleQueuedEvents() {
  // XPending sends what is buffered and reads what has arrived, without blocking.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (image_ != nullptr && image_->TakeEvent(event)) continue;
    if (event.xany.window != window_) {
      fl_handle(event);
      continue;
    }
    switch (event.type) {
      case ConfigureNotify:
        FollowSize(event.xconfigure.width, event.xconfigure.height);
        break;
      case Expose:
        mustShow_ = true;
        break;
      case DestroyNotify:
        gone_ = true;
        break;
      default:
        fl_handle(event);
        break;
    }
  }
}

bool HostWindow::Pump(double maxSeconds) {
  // The picture sent now counts against the time given, so that the wait ends on time.
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  HandleQueuedEvents();
  Present();
  maxSeconds = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
  if (maxSeconds > 0 && !gone_ && image_ != nullptr && image_->AnnouncesReads()) {
    // This window's events (resizes, exposures, its end) come no later than a frame's delay.
    ServerImage::QuietWait(maxSeconds);
    maxSeconds = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
  }
  if (maxSeconds > 0 && !gone_ && XPending(display_) == 0) {
    WaitReadable(ConnectionNumber(display_), maxSeconds);
  }
  HandleQueuedEvents();
  // What the events just exposed, or a resize just cleared, is shown now.
  if (mustShow_) Present();
  return !gone_;
}

}  // namespace platform::fltk
