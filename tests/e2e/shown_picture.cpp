// vornel-shown-picture: what the X server shows is the canvas. On the display it is given, it
// paints frames on a canvas the way the saver does (a clear, dots under the merge pen across
// the edges, a frame-rate box, frames that draw nothing, new backgrounds), sends each through
// the saver's own image of the server's pixels, damage only, and reads the window back with
// XGetImage: every pixel must be the canvas's colour as the visual holds it. With shared
// memory where the server offers it and without; the canvas painting in the image's memory
// and copied into it; as a host's window sends it, the server announcing each read by an
// event; and through the saver's own host window, exposed in part and resized. Exit 0 when
// every frame matched, 1 with the first difference on standard error.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "render/canvas.h"
#include "platform/fltk/host_window.h"
#include "platform/fltk/pixel_format.h"
#include "platform/fltk/server_image.h"

namespace {

using render::Canvas;
using render::Colour;

struct Frames {
  Display* display;
  Window window;
  Visual* visual;
  int depth;
  int width;
  int height;
  platform::fltk::PixelLayout layout;
};

// The window's pixels against the canvas: each read pixel must be the canvas colour's pixel.
bool Matches(const Frames& f, const Canvas& canvas, const char* what, int frame) {
  XImage* shot = XGetImage(f.display, f.window, 0, 0, static_cast<unsigned>(f.width),
                           static_cast<unsigned>(f.height), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    std::fprintf(stderr, "XGetImage failed\n");
    return false;
  }
  const platform::fltk::PixelConverter converter(f.layout);
  const unsigned long depthMask = f.depth >= 32 ? 0xFFFFFFFFul : (1ul << f.depth) - 1;
  bool same = true;
  for (int y = 0; y < f.height && same; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const unsigned long want = converter.Pixel(canvas.Pixel(x, y)) & depthMask;
      const unsigned long got = XGetPixel(shot, x, y) & depthMask;
      if (want != got) {
        std::fprintf(stderr, "%s, frame %d: pixel %d, %d is 0x%lx on the screen, 0x%lx in the canvas\n",
                     what, frame, x, y, got, want);
        same = false;
        break;
      }
    }
  }
  XDestroyImage(shot);
  return same;
}

// The random numbers of a run's pictures.
class Pictures {
 public:
  explicit Pictures(unsigned seed) : gen_(seed) {}
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
  // A new background, as the brighten and the fade set one.
  void NewBackground(Canvas& canvas) {
    canvas.SetBackColor(render::RGB(Uniform(0, 255), Uniform(0, 255), Uniform(0, 255)));
  }
  // Up to `most` dots of 1 to 3 pixels (and with `wide` now and then a wide one), some across
  // the edges of a canvas of width x height.
  void Dots(Canvas& canvas, int width, int height, int most, bool wide) {
    const int dots = Uniform(0, most);
    for (int i = 0; i < dots; ++i) {
      canvas.SetDrawWidth(wide && Uniform(0, 20) == 0 ? Uniform(4, 40) : Uniform(1, 3));
      canvas.PSet(static_cast<float>(Uniform(-20, width + 20)),
                  static_cast<float>(Uniform(-20, height + 20)),
                  render::RGB(Uniform(32, 255), Uniform(32, 255), Uniform(32, 255)));
    }
  }

 private:
  std::mt19937 gen_;
};

// What changed since the last call, as the saver's windows take and send it.
void PutDamage(platform::fltk::ServerImage& image, Window window, GC gc, Canvas& canvas) {
  using platform::fltk::ServerImage;
  image.Put(window, gc, canvas, canvas.TakeDamage(ServerImage::DamageGapTiles, ServerImage::DamageBanded),
            ServerImage::DamageBanded);
}

bool Run(const Frames& f, bool tryShared, bool lend) {
  const std::string name = std::string(tryShared ? "shared memory" : "over the connection") +
                           (lend ? ", painted in the image" : ", copied into the image");
  const char* what = name.c_str();
  std::string error;
  auto image = platform::fltk::ServerImage::Make(f.display, f.visual, f.depth, f.width, f.height,
                                                 tryShared, error);
  if (image == nullptr) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    return false;
  }
  Canvas canvas(f.width, f.height);
  image->Reserve(canvas.MostDamageRects());
  canvas.SetPixelOrder(image->CanvasOrder());
  // As the saver does: in the image's own memory where it lends it (not on a 16-bit visual).
  if (lend) canvas.UseMemory(image.get());
  canvas.SetMergePen(true);
  GC gc = XCreateGC(f.display, f.window, 0, nullptr);
  Pictures pictures(tryShared ? 1 : 2);
  image->PutAll(f.window, gc, canvas);
  canvas.TakeDamage();
  bool ok = true;
  for (int frame = 0; frame < 40 && ok; ++frame) {
    const int kind = frame % 10;
    if (kind == 7) {
      // The brighten and the fade: a new background repaints everything.
      pictures.NewBackground(canvas);
    } else {
      canvas.Cls();
    }
    // A frame that draws nothing, now and then; else trails of small dots and a few wide ones.
    if (kind != 3) pictures.Dots(canvas, f.width, f.height, 400, true);
    if (kind == 5) canvas.FillRect(render::Rect{0, f.height - 30, 90, 30}, 0);
    PutDamage(*image, f.window, gc, canvas);
    XSync(f.display, False);
    ok = Matches(f, canvas, what, frame);
  }
  XFreeGC(f.display, gc);
  canvas.UseMemory(nullptr);
  return ok;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// As a host's window shows it: the image says by an event when the server has read a frame,
// Send only sends, and the owner's event loop hands the events over. Every frame must still
// be shown whole, and none may cost a round trip of the image's own, since every completion
// has come by the time the next frame writes; a Put that fails (its window gone), whose
// completion never comes, must cost one round trip rather than hang the next write.
bool RunAnnounced(const Frames& f) {
  const char* what = "shared memory, reads announced";
  std::string error;
  auto image = platform::fltk::ServerImage::Make(f.display, f.visual, f.depth, f.width, f.height,
                                                 true, error);
  if (image == nullptr || !image->Shared()) {
    // A server without MIT-SHM has nothing to announce: the other runs cover it.
    std::printf("%s: no shared memory here, skipped\n", what);
    return image != nullptr;
  }
  image->AnnounceReads();
  if (!image->AnnouncesReads()) {
    std::fprintf(stderr, "%s: a shared image does not announce its reads\n", what);
    return false;
  }
  Canvas canvas(f.width, f.height);
  image->Reserve(canvas.MostDamageRects());
  canvas.SetPixelOrder(image->CanvasOrder());
  canvas.UseMemory(image.get());
  canvas.SetMergePen(true);
  GC gc = XCreateGC(f.display, f.window, 0, nullptr);
  Pictures pictures(3);
  int foreign = 0;  // events the image did not take
  auto ownerLoop = [&] {
    while (XPending(f.display) > 0) {
      XEvent event;
      XNextEvent(f.display, &event);
      if (!image->TakeEvent(event)) ++foreign;
    }
  };
  bool ok = true;
  for (int frame = 0; frame < 30 && ok; ++frame) {
    // Half the frames find their completion in the owner's loop, half in the write's own look.
    if (frame % 2 == 0) ownerLoop();
    if (frame % 10 == 7) {
      pictures.NewBackground(canvas);
    } else {
      canvas.Cls();
    }
    pictures.Dots(canvas, f.width, f.height, 400, false);
    PutDamage(*image, f.window, gc, canvas);
    image->Send();
    ok = Matches(f, canvas, what, frame);
  }
  ownerLoop();
  if (ok && image->RoundTrips() != 0) {
    std::fprintf(stderr, "%s: %llu round trips where every completion had come\n", what,
                 static_cast<unsigned long long>(image->RoundTrips()));
    ok = false;
  }
  if (ok && foreign != 0) {
    std::fprintf(stderr, "%s: %d events left to the owner that were not the image's\n", what, foreign);
    ok = false;
  }
  if (ok) {
    // A Put to a window that is gone: the server refuses it and announces nothing.
    Window gone = XCreateSimpleWindow(f.display, f.window, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(f.display, gone);
    XSync(f.display, False);
    const XErrorHandler previous = XSetErrorHandler(IgnoreError);
    canvas.Cls();
    canvas.PSet(5, 5, render::RGB(255, 255, 255));
    image->Put(gone, gc, canvas, canvas.TakeDamage());
    image->Send();
    // The next write into the image (the clear where the canvas paints in it, else the copy
    // of the next Put) must not wait for a completion that never comes.
    canvas.Cls();
    canvas.TakeDamage();
    image->PutAll(f.window, gc, canvas);  // the window missed what went to the other one
    image->Send();
    XSync(f.display, False);
    XSetErrorHandler(previous);
    if (image->RoundTrips() != 1) {
      std::fprintf(stderr, "%s: a refused Put cost %llu round trips, not one\n", what,
                   static_cast<unsigned long long>(image->RoundTrips()));
      ok = false;
    }
    ok = ok && Matches(f, canvas, what, 30);
  }
  XFreeGC(f.display, gc);
  canvas.UseMemory(nullptr);
  return ok;
}

// As the saver shows a host's window (the root window, XScreenSaver's): a HostWindow on a
// window of the server's, pumped as the saver pumps it, the window read back after each pump.
// After frames of dots and new backgrounds; after a part of the window was covered and laid
// bare again, which the server fills with the window's blue until the saver repaints it; and
// after the window grew and shrank, which gives the saver a new canvas and image.
bool RunHost(const Frames& f) {
  const char* what = "a host's window";
  fl_open_display();
  Display* const d = fl_display;
  const Window root = RootWindow(d, DefaultScreen(d));
  Frames host = f;
  host.display = d;
  host.window = XCreateSimpleWindow(d, root, 0, 0, static_cast<unsigned>(f.width),
                                    static_cast<unsigned>(f.height), 0, 0, 0x0000FF);
  XSelectInput(d, host.window, ExposureMask);
  XMapWindow(d, host.window);
  XEvent e;
  do XNextEvent(d, &e); while (e.type != Expose);
  Canvas canvas;
  std::string error;
  auto window = platform::fltk::HostWindow::Attach(d, host.window, canvas, error);
  if (window == nullptr) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    return false;
  }
  canvas.SetMergePen(true);
  Pictures pictures(4);
  int frame = 0;
  auto draw = [&] {
    if (++frame % 4 == 0) {
      pictures.NewBackground(canvas);
    } else {
      canvas.Cls();
    }
    pictures.Dots(canvas, host.width, host.height, 300, false);
  };
  // The server's answers to what was just asked (exposures, a resize) are queued first, so
  // that the pump takes them, as a later pump of the saver would.
  auto pumpAndCompare = [&](double seconds) {
    XSync(d, False);
    if (!window->Pump(seconds)) {
      std::fprintf(stderr, "%s: the window is reported gone\n", what);
      return false;
    }
    XSync(d, False);
    if (canvas.PixelWidth() != host.width || canvas.PixelHeight() != host.height) {
      std::fprintf(stderr, "%s: the canvas is %d x %d, the window %d x %d\n", what,
                   canvas.PixelWidth(), canvas.PixelHeight(), host.width, host.height);
      return false;
    }
    return Matches(host, canvas, what, frame);
  };
  bool ok = true;
  for (int i = 0; i < 8 && ok; ++i) {
    draw();
    ok = pumpAndCompare(0.002);
  }
  if (ok) {
    // A window over part of it, gone again: nothing new is drawn, so only the saver's answer
    // to the exposure can put the picture back there.
    XSetWindowAttributes plain{};
    plain.override_redirect = True;
    plain.background_pixel = 0xFF0000;
    const Window cover = XCreateWindow(d, root, 40, 30, 90, 70, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &plain);
    XMapWindow(d, cover);
    XSync(d, False);
    XDestroyWindow(d, cover);
    ok = pumpAndCompare(0);
  }
  const int sizes[][2] = {{f.width + 37, f.height + 23}, {f.width - 60, f.height - 45}};
  for (const auto& size : sizes) {
    if (!ok) break;
    XResizeWindow(d, host.window, static_cast<unsigned>(size[0]), static_cast<unsigned>(size[1]));
    host.width = size[0];
    host.height = size[1];
    ok = pumpAndCompare(0);
    for (int i = 0; i < 4 && ok; ++i) {
      draw();
      ok = pumpAndCompare(0.002);
    }
  }
  window.reset();
  XDestroyWindow(d, host.window);
  XSync(d, False);
  return ok;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  Frames f{display, 0, DefaultVisual(display, screen), DefaultDepth(display, screen), 301, 203, {}};
  f.layout.RedMask = static_cast<std::uint32_t>(f.visual->red_mask);
  f.layout.GreenMask = static_cast<std::uint32_t>(f.visual->green_mask);
  f.layout.BlueMask = static_cast<std::uint32_t>(f.visual->blue_mask);
  f.layout.Depth = f.depth;
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
  for (int i = 0; i < formats; ++i) {
    if (list[i].depth == f.depth) f.layout.BitsPerPixel = list[i].bits_per_pixel;
  }
  XFree(list);
  f.window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(f.width),
                                 static_cast<unsigned>(f.height), 0, 0, 0);
  XSelectInput(display, f.window, ExposureMask);
  XMapWindow(display, f.window);
  XEvent e;
  do XNextEvent(display, &e); while (e.type != Expose);
  const bool ok = Run(f, true, true) && Run(f, true, false) && Run(f, false, true) &&
                  Run(f, false, false) && RunAnnounced(f) && RunHost(f);
  XCloseDisplay(display);
  if (ok) std::printf("ok: %d-bit visual, %d bits a pixel\n", f.depth, f.layout.BitsPerPixel);
  return ok ? 0 : 1;
}
