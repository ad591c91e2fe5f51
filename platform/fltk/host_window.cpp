#include "platform/fltk/host_window.h"

#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>

#include <cmath>
#include <cstdio>

namespace platform::fltk {
namespace {

// MIT-SHM's minor opcode of ShmAttach (X_ShmAttach in shmproto.h, a protocol header that needs
// the server's types).
constexpr int ShmAttachRequest = 1;

// An X error handler gets no context of its own, so the one attached host window is kept here.
HostWindow* attached = nullptr;

std::string Hex(Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
  return text;
}

}  // namespace

std::unique_ptr<HostWindow> HostWindow::Attach(Display* display, Window window, Canvas& canvas,
                                               std::string& error) {
  std::unique_ptr<HostWindow> host(new HostWindow(display, window, canvas));
  if (!host->Setup(error)) return nullptr;
  return host;
}

HostWindow::HostWindow(Display* display, Window window, Canvas& canvas)
    : display_(display), window_(window), canvas_(canvas) {
  attached = this;
  previousHandler_ = XSetErrorHandler(OnXError);
}

HostWindow::~HostWindow() {
  DropImage();
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (!gone_) XSelectInput(display_, window_, previousMask_);
  // What the server says about these requests still reaches this object's handler.
  XSync(display_, False);
  XSetErrorHandler(previousHandler_);
  attached = nullptr;
}

int HostWindow::OnXError(Display* display, XErrorEvent* event) {
  if (attached != nullptr) {
    // The server cannot attach the segment (it runs on another machine, or cannot see this
    // process's memory): the image is sent over the connection instead. Told by the request,
    // not by the resource: the server reports a stale one with this error.
    if (attached->shmOpcode_ != 0 && event->request_code == attached->shmOpcode_ &&
        event->minor_code == ShmAttachRequest) {
      attached->shmFailed_ = true;
      return 0;
    }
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
  int firstEvent = 0, firstError = 0;
  if (XQueryExtension(display_, "MIT-SHM", &shmOpcode_, &firstEvent, &firstError) == False) {
    shmOpcode_ = 0;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  canvas_.Resize(width_, height_);
  MakeImage();
  if (image_ == nullptr) {
    error = "No image of " + std::to_string(width_) + " x " + std::to_string(height_) +
            " pixels can be made for the window " + Hex(window_) + ".";
    return false;
  }
  PixelLayout layout;
  layout.RedMask = static_cast<std::uint32_t>(visual_->red_mask);
  layout.GreenMask = static_cast<std::uint32_t>(visual_->green_mask);
  layout.BlueMask = static_cast<std::uint32_t>(visual_->blue_mask);
  layout.BitsPerPixel = image_->bits_per_pixel;
  layout.Depth = depth_;
  if (!PixelConverter::Supported(layout)) {
    error = "The window " + Hex(window_) + " has a pixel format of " +
            std::to_string(layout.BitsPerPixel) + " bits that cannot be drawn.";
    return false;
  }
  converter_ = std::make_unique<PixelConverter>(layout);
  return true;
}

void HostWindow::DropImage() {
  if (image_ == nullptr) return;
  if (shmImage_) {
    XShmDetach(display_, &shm_);
    // Until the server has read the detach, its mapping is what keeps the segment.
    XSync(display_, False);
    XDestroyImage(image_);  // MIT-SHM's own destroy: the structure only
    shmdt(shm_.shmaddr);
    shmImage_ = false;
    shmBusy_ = false;
  } else {
    image_->data = nullptr;  // the buffer is ours, not Xlib's to free
    XDestroyImage(image_);
  }
  image_ = nullptr;
}

bool HostWindow::MakeSharedImage() {
  if (shmOpcode_ == 0) return false;
  XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                  nullptr, &shm_, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_));
  if (image == nullptr) return false;
  // The server reads shared memory as it is: only its own byte order, which must be the one
  // the converter writes.
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height_;
  const int id = image->byte_order == LSBFirst ? shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600) : -1;
  void* address = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
  if (address == reinterpret_cast<void*>(-1)) {
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    XDestroyImage(image);
    shmOpcode_ = 0;
    return false;
  }
  shm_.shmid = id;
  shm_.shmaddr = static_cast<char*>(address);
  shm_.readOnly = True;
  shmFailed_ = false;
  XShmAttach(display_, &shm_);
  XSync(display_, False);
  // Marked for removal once both sides hold it: the kernel frees it when the server and this
  // process have let go, however the process ends (SIGTERM ends it without a word).
  shmctl(id, IPC_RMID, nullptr);
  if (shmFailed_) {
    XDestroyImage(image);
    shmdt(address);
    shmOpcode_ = 0;
    return false;
  }
  image->data = shm_.shmaddr;
  image_ = image;
  shmImage_ = true;
  return true;
}

void HostWindow::MakeImage() {
  DropImage();
  if (MakeSharedImage()) return;
  image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (image_ == nullptr) return;
  // The converter writes the least significant byte first; Xlib swaps for a server that wants
  // the other order.
  image_->byte_order = LSBFirst;
  XInitImage(image_);
  // Grown only, so that a window that shrinks and grows again allocates nothing.
  const std::size_t bytes = static_cast<std::size_t>(image_->bytes_per_line) * height_;
  if (buffer_.size() < bytes) buffer_.resize(bytes);
  image_->data = reinterpret_cast<char*>(buffer_.data());
}

void HostWindow::Follow(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  canvas_.Resize(width_, height_);
  MakeImage();
  mustShow_ = true;
}

void HostWindow::Present() {
  if (gone_ || image_ == nullptr || converter_ == nullptr) return;
  if (!mustShow_ && canvas_.Generation() == shownGeneration_) return;
  // The canvas has the window's size unless someone else resized it; then the image follows.
  if (canvas_.PixelWidth() != width_ || canvas_.PixelHeight() != height_) {
    width_ = canvas_.PixelWidth();
    height_ = canvas_.PixelHeight();
    MakeImage();
    if (image_ == nullptr) return;
  }
  if (shmBusy_) {
    // The server reads the shared image when it gets to the request: it must have finished
    // with the last frame before this one is written over it.
    XSync(display_, False);
    shmBusy_ = false;
  }
  const Colour* row = canvas_.Pixels().data();
  auto* out = reinterpret_cast<std::uint8_t*>(image_->data);
  for (int y = 0; y < height_; ++y) {
    converter_->ConvertRow(row, width_, out);
    row += width_;
    out += image_->bytes_per_line;
  }
  if (shmImage_) {
    XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                 static_cast<unsigned>(height_), False);
    shmBusy_ = true;
  } else {
    XPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
  }
  XFlush(display_);
  shownGeneration_ = canvas_.Generation();
  mustShow_ = false;
}

void HostWindow::HandleQueuedEvents() {
  // XPending sends what is buffered and reads what has arrived, without blocking.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.xany.window != window_) {
      fl_handle(event);
      continue;
    }
    switch (event.type) {
      case ConfigureNotify:
        Follow(event.xconfigure.width, event.xconfigure.height);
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
  HandleQueuedEvents();
  Present();
  if (maxSeconds > 0 && !gone_ && XPending(display_) == 0) {
    const int fd = ConnectionNumber(display_);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const double whole = std::floor(maxSeconds);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(whole);
    timeout.tv_usec = static_cast<suseconds_t>((maxSeconds - whole) * 1e6);
    select(fd + 1, &readable, nullptr, nullptr, &timeout);
  }
  HandleQueuedEvents();
  // What the events just exposed, or a resize just cleared, is shown now.
  if (mustShow_) Present();
  return !gone_;
}

}  // namespace platform::fltk
