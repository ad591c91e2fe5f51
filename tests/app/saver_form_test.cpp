// The saver window's starting properties and its click handler's order of events.

#include "app/saver_form.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_services.h"
#include "sim/numeric.h"

namespace app {
namespace {

using fake::Call;
using fake::FakeServices;

constexpr float Hourglass = static_cast<float>(platform::MousePointer::Hourglass);

// The calls of the log without their flag, for a readable comparison.
std::vector<std::pair<std::string, float>> Calls(const FakeServices& rt) {
  std::vector<std::pair<std::string, float>> calls;
  for (const Call& c : rt.Log) calls.emplace_back(c.What, c.Value);
  return calls;
}

TEST(FormClick, ShowsTheHourglassClearsRunningWaitsHalfASecondThenEnds) {
  FakeServices rt({50.0f, 50.0f, 50.25f, 50.5f, 99.0f});
  std::int16_t running = sim::True;
  rt.WatchedFlag = &running;
  int status = -1;
  try {
    Form_Click(rt, running);
  } catch (const platform::ProgramEnded& e) {
    status = e.Status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(running, sim::False);
  using C = std::pair<std::string, float>;
  EXPECT_EQ(Calls(rt), (std::vector<C>{{"Pointer", Hourglass},
                                      {"Timer", 50.0f},
                                      {"Timer", 50.0f},
                                      {"Timer", 50.25f},
                                      {"WaitEvents", 0.25f},
                                      {"Timer", 50.5f},
                                      {"End", 0.0f}}));
  // Running is still set when the pointer changes and already clear when the wait begins.
  EXPECT_EQ(rt.Log.front().Flag, sim::True);
  EXPECT_EQ(rt.Log[1].Flag, sim::False);
}

TEST(FormClick, ASecondClickDuringTheWaitEndsHalfASecondAfterIt) {
  FakeServices rt({1000.0f, 1000.0f, 1000.25f, /* second click */ 1000.25f, 1000.25f, 1000.5f, 1000.75f,
                   99.0f});
  std::int16_t running = sim::True;
  rt.OnWaitEvents = [&](int call) {
    if (call == 0) Form_Click(rt, running);  // delivered by the first wait's pump
  };
  EXPECT_THROW(Form_Click(rt, running), platform::ProgramEnded);
  // The first click's target, 1000.5, passed inside the second click's wait; only the
  // second's target, 1000.75, ended the program.
  EXPECT_EQ(rt.TimerReads(), 7u);
  EXPECT_EQ(rt.Log.back().What, "End");
  int pointers = 0;
  for (const Call& c : rt.Log) pointers += c.What == "Pointer";
  EXPECT_EQ(pointers, 2);
}

TEST(SaverWindow, StartsBlackWithTheMergePenInPixelsAndAThinPen) {
  render::Canvas window(64, 48);
  window.SetBackColor(render::RGB(9, 9, 9));
  window.SetScaleWidth(1000);
  window.SetDrawWidth(12);
  InitSaverWindow(window);
  EXPECT_EQ(window.BackColor(), 0u);
  for (render::Colour p : window.Pixels()) ASSERT_EQ(p, 0u);
  EXPECT_TRUE(window.MergePen());
  EXPECT_EQ(window.ScaleMode(), 3);
  EXPECT_EQ(window.ScaleWidth(), 64);
  EXPECT_EQ(window.ScaleHeight(), 48);
  EXPECT_EQ(window.DrawWidth(), 1);
}

}  // namespace
}  // namespace app
