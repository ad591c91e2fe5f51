# The frames that reach the X server, counted by a library preloaded into the saver. With shared
# memory the saver learns once a frame shown that the server has read its image: by an XSync
# (its own window, and the root window of savers before 2027-01-01), or by the completion event
# that the frame's last XShmPutImage asks for (the root and a host's window). The library counts
# both; a run that asks for completion events is counted by them alone, since its rare XSync
# stands in for a completion that had not come. Sourced after bench/lib.sh; run the saver with
# FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$work/count_sync.so" after zeroing the file
# (head -c 16 /dev/zero), and read the count with frames_so_far.
cat >"$work/count_sync.cpp" <<'CPP'
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>

// Two counters in a file that the benchmark reads while the program runs: XSync calls, then
// image requests that ask for a completion event.
static std::atomic<unsigned long>* Counter() {
  static std::atomic<unsigned long>* counter = [] {
    const char* path = std::getenv("FRAME_COUNT_FILE");
    int fd = path ? open(path, O_RDWR) : -1;
    void* p = fd >= 0 ? mmap(nullptr, 2 * sizeof(unsigned long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    return p == MAP_FAILED ? nullptr : static_cast<std::atomic<unsigned long>*>(p);
  }();
  return counter;
}

extern "C" int XSync(Display* display, Bool discard) {
  using Real = int (*)(Display*, Bool);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XSync"));
  if (auto* c = Counter()) c->fetch_add(1);
  return real(display, discard);
}

extern "C" Bool XShmPutImage(Display* display, Drawable d, GC gc, XImage* image, int sx, int sy,
                             int dx, int dy, unsigned w, unsigned h, Bool sendEvent) {
  using Real = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XShmPutImage"));
  if (sendEvent)
    if (auto* c = Counter()) c[1].fetch_add(1);
  return real(display, d, gc, image, sx, sy, dx, dy, w, h, sendEvent);
}
CPP
"${CXX:-c++}" -std=c++20 -O2 -shared -fPIC -o "$work/count_sync.so" "$work/count_sync.cpp" -ldl

frames_so_far() { od -An -tu8 -N16 "$work/frames" | awk '{ print ($2 > 0 ? $2 : $1) }'; }
