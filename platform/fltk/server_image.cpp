#include "platform/fltk/server_image.h"

#include "platform/fltk/process_info.h"

#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::fltk {
namespace {

// MIT-SHM's minor opcode of ShmAttach (X_ShmAttach in shmproto.h, a protocol header that needs
// the server's types).
constexpr int ShmAttachRequest = 1;

// An X error handler gets no context of its own: what the attach in progress needs to know.
int attachOpcode = 0;
bool attachFailed = false;
XErrorHandler outerHandler = nullptr;

// The server cannot attach the segment (it runs on another machine, or cannot see this
// process's memory): the image is sent over the connection instead. Told by the request, not
// by the resource: the server reports a stale one with this error. Every other error goes to
// the handler that was there before.
int OnAttachError(Display* display, XErrorEvent* event) {
  if (event->request_code == attachOpcode && event->minor_code == ShmAttachRequest) {
    attachFailed = true;
    return 0;
  }
  return outerHandler != nullptr ? outerHandler(display, event) : 0;
}

// The canvas order whose pixels are this layout's as they are, where there is one: 8 bits a
// channel in a 32-bit pixel, stored least significant byte first as the canvas's words are.
std::optional<render::PixelOrder> DirectOrder(const PixelLayout& layout) {
  if (layout.BitsPerPixel != 32 || std::endian::native != std::endian::little) return std::nullopt;
  render::PixelOrder order;
  int* shifts[] = {&order.RedShift, &order.GreenShift, &order.BlueShift};
  const std::uint32_t masks[] = {layout.RedMask, layout.GreenMask, layout.BlueMask};
  for (int c = 0; c < 3; ++c) {
    const int shift = std::countr_zero(masks[c]);
    if (masks[c] == 0 || masks[c] >> shift != 0xFFu) return std::nullopt;
    *shifts[c] = shift;
  }
  // As the converter does: the depth's bits outside the channels (alpha) set, so a compositor
  // shows the pixel opaque.
  const std::uint64_t depthBits = (std::uint64_t{1} << std::clamp(layout.Depth, 0, 32)) - 1;
  order.Fixed = static_cast<std::uint32_t>(depthBits) &
                ~(layout.RedMask | layout.GreenMask | layout.BlueMask);
  return order;
}

}  // namespace

ServerImage::ServerImage(Display* display, int width, int height)
    : display_(display), width_(width), height_(height), wholeImage_(1) {}

std::unique_ptr<ServerImage> ServerImage::Make(Display* display, Visual* visual, int depth,
                                               int width, int height, bool tryShared,
                                               std::string& error) {
  std::unique_ptr<ServerImage> image(new ServerImage(display, width, height));
  if (!(tryShared && image->MakeShared(visual, depth)) && !image->MakePlain(visual, depth)) {
    error = "No image of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels can be made.";
    return nullptr;
  }
  PixelLayout layout;
  layout.RedMask = static_cast<std::uint32_t>(visual->red_mask);
  layout.GreenMask = static_cast<std::uint32_t>(visual->green_mask);
  layout.BlueMask = static_cast<std::uint32_t>(visual->blue_mask);
  layout.BitsPerPixel = image->image_->bits_per_pixel;
  layout.Depth = depth;
  if (!PixelConverter::Supported(layout)) {
    error = "A pixel format of " + std::to_string(layout.BitsPerPixel) +
            " bits cannot be drawn.";
    return nullptr;
  }
  image->converter_ = std::make_unique<PixelConverter>(layout);
  image->direct_ = DirectOrder(layout);
  return image;
}

bool ServerImage::Remake(std::unique_ptr<ServerImage>& image, render::Canvas& canvas, Display* display,
                         Visual* visual, int depth, int width, int height, bool& tryShared,
                         std::string& error) {
  canvas.UseMemory(nullptr);
  image.reset();
  image = Make(display, visual, depth, width, height, tryShared, error);
  if (image == nullptr) {
    canvas.SetPixelOrder(render::PixelOrder{});  // the toolkit's own drawing wants plain colours
    return false;
  }
  if (!image->Shared()) tryShared = false;
  image->Reserve(canvas.MostDamageRects());
  // Showing a frame is then no copy at all, or a copy of the changes without conversion.
  canvas.SetPixelOrder(image->CanvasOrder());
  canvas.UseMemory(image.get());
  return true;
}

ServerImage::~ServerImage() {
  if (clipGc_ != nullptr) XFreeGC(display_, clipGc_);
  if (image_ == nullptr) return;
  if (shared_) {
    XShmDetach(display_, &shm_);
    // Until the server has read the detach, its mapping is what keeps the segment.
    XSync(display_, False);
    XDestroyImage(image_);  // MIT-SHM's own destroy: the structure only
    shmdt(shm_.shmaddr);
  } else {
    image_->data = nullptr;  // the buffer is ours, not Xlib's to free
    XDestroyImage(image_);
  }
}

bool ServerImage::MakeShared(Visual* visual, int depth) {
  int opcode = 0, firstEvent = 0, firstError = 0;
  if (XQueryExtension(display_, "MIT-SHM", &opcode, &firstEvent, &firstError) == False) return false;
  XImage* image = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap,
                                  nullptr, &shm_, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_));
  if (image == nullptr) return false;
  // The server reads shared memory as it is: only its own byte order, which must be the one
  // the converter writes.
  if (image->byte_order != LSBFirst) {
    XDestroyImage(image);
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height_;
  int id = -1;
  void* address = reinterpret_cast<void*>(-1);
  {
    // An unmarked segment outlives the process, and a host's SIGTERM may come at any moment, so
    // it is marked for removal as soon as it is held, with termination held off meanwhile. Linux
    // still lets the server attach a marked segment, and frees it when both have let go.
    const TerminationHold hold;
    id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id >= 0) {
      address = shmat(id, nullptr, 0);
      shmctl(id, IPC_RMID, nullptr);
    }
  }
  if (address == reinterpret_cast<void*>(-1)) {
    XDestroyImage(image);
    return false;
  }
  shm_.shmid = id;
  shm_.shmaddr = static_cast<char*>(address);
  shm_.readOnly = True;

  // What the server says about the attach is seen here, before the handler is put back.
  XSync(display_, False);
  attachOpcode = opcode;
  attachFailed = false;
  outerHandler = XSetErrorHandler(OnAttachError);
  XShmAttach(display_, &shm_);
  XSync(display_, False);
  XSetErrorHandler(outerHandler);
  outerHandler = nullptr;
  if (attachFailed) {
    XDestroyImage(image);
    shmdt(address);
    return false;
  }
  image->data = shm_.shmaddr;
  image_ = image;
  shared_ = true;
  return true;
}

bool ServerImage::MakePlain(Visual* visual, int depth) {
  image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
  if (image_ == nullptr) return false;
  // The converter writes the least significant byte first; Xlib swaps for a server that wants
  // the other order.
  image_->byte_order = LSBFirst;
  XInitImage(image_);
  buffer_.resize(static_cast<std::size_t>(image_->bytes_per_line) * height_);
  image_->data = reinterpret_cast<char*>(buffer_.data());
  return true;
}

inline bool ServerImage::Cut(const render::Canvas& canvas, const render::Rect& r, XRectangle& cut) const {
  const int right = std::min({r.X + r.W, width_, canvas.PixelWidth()});
  const int bottom = std::min({r.Y + r.H, height_, canvas.PixelHeight()});
  const int x = std::max(r.X, 0);
  const int y = std::max(r.Y, 0);
  if (right <= x || bottom <= y) return false;
  cut = XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(right - x),
                   static_cast<unsigned short>(bottom - y)};
  return true;
}

void ServerImage::Convert(const render::Canvas& canvas, const XRectangle& cut) {
  const int x = cut.x;
  const int y = cut.y;
  const int w = cut.width;
  const int bottom = y + cut.height;
  const int bytesPerPixel = image_->bits_per_pixel / 8;
  const render::Colour* from = canvas.Pixels().data() + static_cast<std::size_t>(y) * canvas.PixelWidth() + x;
  auto* to = reinterpret_cast<std::uint8_t*>(image_->data) +
             static_cast<std::size_t>(y) * image_->bytes_per_line +
             static_cast<std::size_t>(x) * bytesPerPixel;
  const render::PixelOrder& order = canvas.Order();
  if (direct_ && order == *direct_) {
    // The canvas holds the server's pixels already: a copy, no conversion.
    for (int row = y; row < bottom; ++row) {
      std::memcpy(to, from, static_cast<std::size_t>(w) * 4);
      from += canvas.PixelWidth();
      to += image_->bytes_per_line;
    }
  } else if (order == render::PixelOrder{}) {
    for (int row = y; row < bottom; ++row) {
      converter_->ConvertRow(from, w, to);
      from += canvas.PixelWidth();
      to += image_->bytes_per_line;
    }
  } else {
    // A canvas in an order of its own: each pixel's colour first, a short row at a time.
    constexpr int Chunk = 256;
    render::Colour colours[Chunk];
    for (int row = y; row < bottom; ++row) {
      for (int i = 0; i < w; i += Chunk) {
        const int n = std::min(Chunk, w - i);
        for (int k = 0; k < n; ++k) colours[k] = order.Load(from[i + k]);
        converter_->ConvertRow(colours, n, to + static_cast<std::size_t>(i) * bytesPerPixel);
      }
      from += canvas.PixelWidth();
      to += image_->bytes_per_line;
    }
  }
}

std::uint32_t* ServerImage::Lend(int width, int height) {
  // Only pixels the canvas stores as they are, in rows of exactly its width.
  if (!direct_ || width != width_ || height != height_ ||
      image_->bytes_per_line != static_cast<int>(sizeof(std::uint32_t)) * width) {
    return nullptr;
  }
  return reinterpret_cast<std::uint32_t*>(image_->data);
}

void ServerImage::AnnounceReads() {
  WaitUntilRead();  // what was sent before is not announced
  if (shared_) announceType_ = XShmGetEventBase(display_) + ShmCompletion;
}

bool ServerImage::TakeEvent(const XEvent& event) {
  if (announceType_ == 0 || event.type != announceType_) return false;
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
  if (done.shmseg == shm_.shmseg && unannounced_ > 0) --unannounced_;
  return true;
}

void ServerImage::WaitUntilRead() {
  if (!busy_) return;
  if (announceType_ != 0) {
    // Whatever has arrived, read without blocking; the completions among it are taken.
    XEventsQueued(display_, QueuedAfterReading);
    XEvent event;
    auto isCompletion = [](Display*, XEvent* e, XPointer type) -> Bool {
      return e->type == *reinterpret_cast<int*>(type) ? True : False;
    };
    while (unannounced_ > 0 &&
           XCheckIfEvent(display_, &event, isCompletion, reinterpret_cast<XPointer>(&announceType_))) {
      TakeEvent(event);
    }
    if (unannounced_ == 0) {
      busy_ = false;
      return;
    }
  }
  // The server reads the shared image when it gets to the request: it must have finished
  // with the last rectangles before any is written over. A round trip proves it, whether
  // the completion is on its way or a failed request left none.
  XSync(display_, False);
  ++roundTrips_;
  unannounced_ = 0;
  busy_ = false;
}

void ServerImage::BeforeWrite() { WaitUntilRead(); }

void ServerImage::QuietWait(double seconds) {
  const double quiet = std::min(seconds, QuietSeconds);
  if (quiet <= 0) return;
  timeval timeout{0, static_cast<suseconds_t>(quiet * 1e6)};
  select(0, nullptr, nullptr, nullptr, &timeout);
}

void ServerImage::Send() {
  if (busy_ && announceType_ == 0) {
    WaitUntilRead();
  } else {
    XFlush(display_);
  }
}

void ServerImage::PutArea(Drawable drawable, GC gc, const XRectangle& area, bool last) {
  if (shared_) {
    // Only the last request of a Put announces its read: the server takes them in order.
    const bool announce = last && announceType_ != 0;
    XShmPutImage(display_, drawable, gc, image_, area.x, area.y, area.x, area.y, area.width,
                 area.height, announce ? True : False);
    if (announce) ++unannounced_;
  } else {
    XPutImage(display_, drawable, gc, image_, area.x, area.y, area.x, area.y, area.width,
              area.height);
  }
}

void ServerImage::Put(Drawable drawable, GC gc, const render::Canvas& canvas,
                      const std::vector<render::Rect>& rects, bool banded) {
  if (rects.empty()) return;
  // A canvas that paints in the image has waited before it wrote, and there is nothing to
  // convert; else the copy below writes.
  const bool lent = canvas.InMemoryOf(this);
  if (!lent) WaitUntilRead();
  if (rects.size() == 1) {
    XRectangle cut;
    if (Cut(canvas, rects[0], cut)) {
      if (!lent) Convert(canvas, cut);
      PutArea(drawable, gc, cut, true);
    }
    busy_ = shared_;
    return;
  }
  if (clipGc_ == nullptr) {
    // A context of our own, so that the clip set here never reaches what the toolkit draws.
    // Made for the first drawable: every drawable shown is of the image's visual and depth.
    clipGc_ = XCreateGC(display_, drawable, 0, nullptr);
    XSetGraphicsExposures(display_, clipGc_, False);
    // What one SetClipRectangles request can carry: its length in 4-byte units, less the
    // header of three, two units a rectangle.
    const long units = std::max(XExtendedMaxRequestSize(display_), XMaxRequestSize(display_));
    maxClipRects_ = static_cast<std::size_t>(std::max(units - 3, 2L) / 2);
  }
  // Hundreds to thousands of small rectangles a frame: one request apiece would cost the
  // server more in requests than in pixels, so they go as the clip of one image request over
  // their bounding box, in as few batches as the request size allows.
  clip_.clear();
  int left = width_, top = height_, right = 0, bottom = 0;
  auto flush = [&](bool last) {
    if (clip_.empty()) return;
    XSetClipRectangles(display_, clipGc_, 0, 0, clip_.data(), static_cast<int>(clip_.size()),
                       banded ? YXBanded : Unsorted);
    const XRectangle box{static_cast<short>(left), static_cast<short>(top),
                         static_cast<unsigned short>(right - left),
                         static_cast<unsigned short>(bottom - top)};
    PutArea(drawable, clipGc_, box, last);
    clip_.clear();
    left = width_, top = height_, right = 0, bottom = 0;
  };
  for (const render::Rect& r : rects) {
    XRectangle cut;
    if (!Cut(canvas, r, cut)) continue;
    if (!lent) Convert(canvas, cut);
    if (clip_.size() == maxClipRects_) flush(false);
    clip_.push_back(cut);
    left = std::min<int>(left, cut.x);
    top = std::min<int>(top, cut.y);
    right = std::max(right, cut.x + cut.width);
    bottom = std::max(bottom, cut.y + cut.height);
  }
  flush(true);
  busy_ = shared_;
}

void ServerImage::PutAll(Drawable drawable, GC gc, const render::Canvas& canvas) {
  wholeImage_[0] = render::Rect{0, 0, width_, height_};
  Put(drawable, gc, canvas, wholeImage_);
}

}  // namespace platform::fltk
