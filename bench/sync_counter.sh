# The frames that reach the X server, counted by a library preloaded into the saver: with shared
# memory the saver makes exactly one XSync a frame shown (it waits for the server to have read
# the last frame's image before writing over it). Sourced after bench/lib.sh; run the saver with
# FRAME_COUNT_FILE="$work/frames" LD_PRELOAD="$work/count_sync.so" after zeroing the file
# (head -c 8 /dev/zero), and read the count with frames_so_far.
cat >"$work/count_sync.cpp" <<'CPP'
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>

// A counter in a file that the benchmark reads while the program runs.
static std::atomic<unsigned long>* Counter() {
  static std::atomic<unsigned long>* counter = [] {
    const char* path = std::getenv("FRAME_COUNT_FILE");
    int fd = path ? open(path, O_RDWR) : -1;
    void* p = fd >= 0 ? mmap(nullptr, sizeof(unsigned long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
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
CPP
"${CXX:-c++}" -std=c++20 -O2 -shared -fPIC -o "$work/count_sync.so" "$work/count_sync.cpp" -ldl

frames_so_far() { od -An -tu8 -N8 "$work/frames" | tr -d ' '; }
