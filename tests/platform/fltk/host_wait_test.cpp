// The host window's wait for the X connection: a signal that breaks into it is an ordinary
// wake, and a wait that cannot be made still takes its time rather than return at once, which
// the paced loop above it would turn into a spin.

// gtest first: Xlib, which the header brings in, defines None.
#include <gtest/gtest.h>

#include "platform/fltk/host_window.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace platform::fltk {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

extern "C" void Woken(int) {}

// The bounds are far apart (a wait of 30 s against one that ends at once) so that a busy
// machine cannot blur them; only which side of them the wait ends on is checked.
constexpr double Long = 30;

struct Pipe {
  int Read = -1, Write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      Read = fds[0];
      Write = fds[1];
    }
  }
  ~Pipe() {
    if (Read >= 0) close(Read);
    if (Write >= 0) close(Write);
  }
};

TEST(WaitReadable, EndsWhenTheConnectionHasSomethingToRead) {
  Pipe p;
  ASSERT_GE(p.Read, 0);
  ASSERT_EQ(1, write(p.Write, "x", 1));
  const auto start = Clock::now();
  WaitReadable(p.Read, Long);
  EXPECT_LT(SecondsSince(start), Long / 2);
}

TEST(WaitReadable, ASignalIsAnOrdinaryWake) {
  Pipe p;
  ASSERT_GE(p.Read, 0);
  // No SA_RESTART, as the termination handlers' hold has it: select is never restarted anyway.
  struct sigaction wake = {}, before = {};
  wake.sa_handler = Woken;
  sigemptyset(&wake.sa_mask);
  ASSERT_EQ(0, sigaction(SIGUSR1, &wake, &before));
  const pthread_t waiter = pthread_self();
  std::thread signaller([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(waiter, SIGUSR1);
  });
  const auto start = Clock::now();
  WaitReadable(p.Read, Long);
  const double waited = SecondsSince(start);
  signaller.join();
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_LT(waited, Long / 2) << "the wait went on after the signal";
}

TEST(WaitReadable, AWaitThatFailsStillTakesItsTime) {
  int closed = -1;
  {
    Pipe p;
    ASSERT_GE(p.Read, 0);
    closed = p.Read;
  }
  // A descriptor that is no longer open: select fails with EBADF.
  const double seconds = 0.3;
  const auto start = Clock::now();
  WaitReadable(closed, seconds);
  EXPECT_GE(SecondsSince(start), seconds) << "a failed wait returned at once";
}

}  // namespace
}  // namespace platform::fltk
