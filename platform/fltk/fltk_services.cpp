#include "platform/fltk/fltk_services.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <FL/Fl.H>
#include <FL/x.H>

#include "render/canvas.h"
#include "platform/fltk/window_icon.h"
#include "platform/fltk/available_memory.h"
#include "platform/fltk/cover_window.h"
#include "platform/fltk/host_target.h"
#include "platform/fltk/host_window.h"
#include "platform/fltk/huge_pages.h"
#include "platform/fltk/instance_lock.h"
#include "platform/fltk/local_clock.h"
#include "platform/fltk/message_box.h"
#include "platform/fltk/monitors.h"
#include "platform/fltk/process_info.h"
#include "platform/fltk/processors.h"
#include "platform/fltk/fltk_saver_window.h"
#include "platform/fltk/settings_form.h"
#include "platform/fltk/user_folder.h"
#include "core/random.h"
#include "settings/dialog.h"

namespace platform {
namespace {

using fltk::SaverWindow;

// Swallows the X error of the one request it is set around.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The size of a window that another program owns; false when it has none (it is gone, which
// attaching to it then reports).
bool ForeignWindowSize(Window window, int& w, int& h) {
  XSync(fl_display, False);  // the errors of earlier requests still go to FLTK's handler
  const XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Window root = None;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  const Status ok = XGetGeometry(fl_display, window, &root, &x, &y, &width, &height, &border, &depth);
  XSync(fl_display, False);
  XSetErrorHandler(previous);
  if (!ok) return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
}

class FltkServices final : public Services {
 public:
  FltkServices(int argc, char** argv)
      : command_(fltk::JoinArguments(argc, argv)),
        appPath_(fltk::ExecutableFolder(argc > 0 ? argv[0] : nullptr)),
        hostTarget_(fltk::ChooseHostTarget(std::getenv("XSCREENSAVER_WINDOW"), argc, argv)) {
    fltk::UseAppIcon();
  }

  float Timer() override { return fltk::LocalTimer(); }
  double ProcessorSeconds() override { return fltk::ProcessorSeconds(); }
  void Randomize(float seed) override { random_.Seed(seed); }
  float Rnd() override { return random_.Next(); }

  void DoEvents() override { Pump(0); }
  void WaitEvents(float maxSeconds) override { Pump(maxSeconds); }

  void MsgBox(const std::string& text) override {
    // Under a host the box may be hidden beneath the host's own window (XScreenSaver's is on
    // top of everything); its log, the standard error, gets the text too. So does a box that
    // no display can show: the reason it was for is not to be lost behind the display's.
    if (hostTarget_.What != fltk::HostTarget::Kind::OwnWindow || !DisplayOpens()) {
      std::fprintf(stderr, "vornel: %s\n", text.c_str());
    }
    OpenDisplay();
    fltk::ShowMessageBox(text);
  }

  void Warn(const std::string& text) override { std::fprintf(stderr, "vornel: %s\n", text.c_str()); }
  void CommandLineError(const std::string& text) override {
    // A usage mistake is the terminal's business: no display is opened for it.
    std::fprintf(stderr, "vornel: %s\n", text.c_str());
  }
  void PrintText(const std::string& text) override { std::fputs(text.c_str(), stdout); }
  std::string SettingsPlaces() override {
    return "Settings: Vornel.ini beside the program when it is there (a copy that was not installed\n"
           "makes it there when it can); otherwise $XDG_CONFIG_HOME/vornel/Vornel.ini, by default\n"
           "~/.config/vornel/Vornel.ini; an installed copy without that file reads the first\n"
           "vornel/Vornel.ini along $XDG_CONFIG_DIRS (by default /etc/xdg/vornel/Vornel.ini), and\n"
           "the dialog's Save then writes the user's file. Under XScreenSaver (XSCREENSAVER_WINDOW\n"
           "set) the panel's defaults apply instead. See vornel(6).\n";
  }

  [[noreturn]] void End(int status) override {
    std::fflush(nullptr);
    // At once: no destructor, no window handler and no atexit handler runs. The kernel closes
    // the X connection (the windows go with it) and releases the instance lock.
    std::_Exit(status);
  }

  std::string AppPath() override { return appPath_; }
  std::string UserSettingsFolder() override {
    return fltk::UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  }
  std::vector<std::string> SystemSettingsFolders() override {
    return fltk::SystemSettingsFolders(std::getenv("XDG_CONFIG_DIRS"));
  }
  bool Installed() override { return fltk::InstalledCopy(appPath_); }
  bool PrevInstance() override {
    if (!instanceDecided_) {
      instanceDecided_ = true;
      // Named here, not at construction: in a host's window naming it opens the display, and a
      // command line that is refused must be refused without one.
      hostWindowKey_ = HostWindowKeyFor(hostTarget_);
      lock_ = MakeLock();
      if (lock_->OtherInstance() && hostTarget_.What != fltk::HostTarget::Kind::OwnWindow) {
        WaitForPredecessor();
      }
      // The end stays status 0 and silent for a host, whose log is a file or a pipe (a daemon
      // started at a terminal passes that on, and then its terminal hears the line too), but a
      // person who started this copy at a terminal is told why nothing happens.
      if (lock_->OtherInstance() && isatty(STDERR_FILENO)) {
        std::fprintf(stderr, "vornel: %s\n", fltk::OtherInstanceText(*lock_, hostWindowKey_).c_str());
      }
    }
    return lock_->OtherInstance();
  }
  std::uint64_t AvailableMemory() override { return fltk::AvailableMemory(); }
  int Processors() override { return fltk::Processors(); }
  std::string Command() override { return command_; }

  ScreenMetrics Screen() override {
    int x = 0, y = 0, w = 0, h = 0;
    // The host's window stands for the screen: the renderer sizes dots by the share of the
    // screen that the window covers, and XScreenSaver's window is one whole monitor (or a
    // small preview, which should look like the full-size saver, not like a zoomed-in one).
    if (host_) {
      w = host_->Width();
      h = host_->Height();
    } else {
      PrimaryScreen(x, y, w, h);
    }
    ScreenMetrics metrics;
    metrics.TwipsPerPixelX = TwipsPerPixel;
    metrics.TwipsPerPixelY = TwipsPerPixel;
    metrics.Width = static_cast<float>(w) * TwipsPerPixel;
    metrics.Height = static_cast<float>(h) * TwipsPerPixel;
    return metrics;
  }

  PixelExtent SaverWindowSize() override {
    if (host_) return {host_->Width(), host_->Height()};
    OpenDisplay();
    int x = 0, y = 0, w = 0, h = 0;
    switch (hostTarget_.What) {
      case fltk::HostTarget::Kind::Root:
        return {DisplayWidth(fl_display, fl_screen), DisplayHeight(fl_display, fl_screen)};
      case fltk::HostTarget::Kind::Window:
        if (ForeignWindowSize(static_cast<Window>(hostTarget_.Id), w, h)) return {w, h};
        break;
      case fltk::HostTarget::Kind::OwnWindow:
        break;
    }
    // The saver's own window covers the primary screen.
    PrimaryScreen(x, y, w, h);
    return {w, h};
  }

  void SetMousePointer(MousePointer pointer) override {
    OpenDisplay();
    hourglass_ = pointer == MousePointer::Hourglass;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
      w->cursor(PointerFor(w));
    }
    // The pointer changes now, not at the next pump: the caller may compute before pumping.
    XFlush(fl_display);
  }

  render::Canvas& ShowSaverWindow(std::function<void()> onClick) override {
    onClick_ = std::move(onClick);
    if (saver_ || host_) return *canvas_;
    if (hostTarget_.What != fltk::HostTarget::Kind::OwnWindow) return AttachToHost();
    int x = 0, y = 0, w = 0, h = 0;
    PrimaryScreen(x, y, w, h);
    // The canvas outlives an unloaded window, so that a reference to it stays valid; a new
    // window clears it to its own size as a newly loaded form is.
    if (!canvas_) canvas_ = std::make_unique<render::Canvas>();
    fltk::ResizeCanvas(*canvas_, w, h);
    // The other monitors first, so that where one overlaps the primary the saver is on top.
    for (const MonitorRect& m : CoverRects(fltk::Monitors())) {
      covers_.push_back(std::make_unique<fltk::CoverWindow>(
          m.X, m.Y, m.W, m.H, [this] { ++pendingClicks_; }, [this] { End(0); }));
      covers_.back()->ShowFullScreen(PointerFor(covers_.back().get()));
    }
    saver_ = std::make_unique<SaverWindow>(
        x, y, w, h, *canvas_, [this] { ++pendingClicks_; }, [this] { End(0); });
    // The pointer is hidden with FLTK's FL_CURSOR_NONE, a blank cursor image on X11.
    saver_->ShowFullScreen(PointerFor(saver_.get()));
    return *canvas_;
  }

  void UnloadSaverWindow() override {
    host_.reset();
    if (!saver_) return;
    saver_->hide();
    saver_.reset();
    for (const auto& cover : covers_) cover->hide();
    covers_.clear();
    pendingClicks_ = 0;
    Fl::flush();
  }

  void ShowSettingsDialog(settings::DialogModel& model, const SaveHandler& onSave) override {
    OpenDisplay();
    fltk::SettingsForm form;
    form.RunModal(model, onSave, [this](const std::string& text) { MsgBox(text); });
  }

 private:
  static constexpr float TwipsPerPixel = 15;

  // True when the display that FLTK would open answers (or is open already). Asked on a
  // connection of its own, so that FLTK still opens its own as it always does (its locale and
  // its error handlers are set up only there). That one is closed only once FLTK's is open: a
  // server with no other client resets when its last one leaves, and refuses connections
  // meanwhile, so FLTK's could fail just after the question had succeeded.
  bool DisplayOpens() {
    if (fl_display != nullptr) return true;
    if (!displayAnswers_) {
      probe_ = XOpenDisplay(nullptr);
      displayAnswers_ = probe_ != nullptr;
    }
    return *displayAnswers_;
  }

  // FLTK's own failure reads "Can't open display: " with neither the program's name nor, when
  // DISPLAY is unset, what was tried; the saver says both, before FLTK would, and ends with 1.
  void OpenDisplay() {
    if (fl_display != nullptr) return;
    if (!DisplayOpens()) {
      const char* name = std::getenv("DISPLAY");
      if (name == nullptr) std::fprintf(stderr, "vornel: cannot open display: DISPLAY is not set\n");
      else if (*name == '\0') std::fprintf(stderr, "vornel: cannot open display: DISPLAY is empty\n");
      else std::fprintf(stderr, "vornel: cannot open display \"%s\"\n", name);
      End(1);
    }
    fl_open_display();
    XCloseDisplay(probe_);
    probe_ = nullptr;
  }

  std::unique_ptr<fltk::InstanceLock> MakeLock() const {
    return std::make_unique<fltk::InstanceLock>(std::getenv("XDG_RUNTIME_DIR"), "/tmp", hostWindowKey_);
  }

  // In a host's window the instance is the window: its display as the connection names it and
  // its id, the root's looked up, so that "-root" and the root's id given as "-window-id" are one.
  std::optional<fltk::HostWindowKey> HostWindowKeyFor(const fltk::HostTarget& target) {
    if (target.What == fltk::HostTarget::Kind::OwnWindow) return std::nullopt;
    OpenDisplay();
    fltk::HostWindowKey key;
    key.Display = DisplayString(fl_display);
    key.Window = target.What == fltk::HostTarget::Kind::Root
                     ? static_cast<std::uint32_t>(RootWindow(fl_display, fl_screen))
                     : target.Id;
    return key;
  }

  // XScreenSaver starts the next saver in a window while the one it sent SIGTERM may still hold
  // the window's lock, so under a host the lock is tried for up to a second; a copy that really
  // runs there holds it still, and this one ends as a second instance.
  void WaitForPredecessor() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (lock_->OtherInstance() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lock_ = MakeLock();
    }
  }

  void PrimaryScreen(int& x, int& y, int& w, int& h) {
    OpenDisplay();
    Fl::screen_xywh(x, y, w, h, 0);
  }

  Fl_Cursor PointerFor(const Fl_Window* window) const {
    if (hourglass_) return FL_CURSOR_WAIT;
    if (window == saver_.get()) return FL_CURSOR_NONE;
    for (const auto& cover : covers_) {
      if (window == cover.get()) return FL_CURSOR_NONE;
    }
    return FL_CURSOR_DEFAULT;
  }

  // Run mode in the host's window. The host owns the input (XScreenSaver grabs pointer and
  // keyboard, and the root window's clicks belong to the desktop), so no click is taken here:
  // the host ends the saver with SIGTERM, or by destroying its window.
  render::Canvas& AttachToHost() {
    OpenDisplay();
    const Window window = hostTarget_.What == fltk::HostTarget::Kind::Root
                              ? RootWindow(fl_display, fl_screen)
                              : static_cast<Window>(hostTarget_.Id);
    if (!canvas_) canvas_ = std::make_unique<render::Canvas>();
    std::string error;
    host_ = fltk::HostWindow::Attach(fl_display, window, *canvas_, error);
    if (!host_) {
      // A host's log shows the standard error; a message box would be hidden under its window.
      std::fprintf(stderr, "vornel: %s\n", error.c_str());
      End(1);
    }
    return *canvas_;
  }

  // DoEvents and WaitEvents: show the canvas if it changed, deliver the pending events, then run
  // the recorded clicks. The click handler pumps in its turn; run after FLTK's dispatch, it
  // never nests inside FLTK.
  void Pump(double maxSeconds) {
    if (host_) {
      if (!host_->Pump(maxSeconds)) End(0);
      return;
    }
    if (saver_) saver_->ShowCanvasIfChanged();
    if (maxSeconds > 0) {
      // Fl::wait repaints before it waits, and sending the picture takes time: it is done first
      // and counted against the time given, so a heavy frame does not also wait longer.
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
      Fl::flush();
      if (saver_ && saver_->AnnouncesReads()) {
        // The saver's input (a click ends it) waits at most a frame meanwhile.
        fltk::ServerImage::QuietWait(
            std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count());
      }
      const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      if (left > 0) Fl::wait(left);
      else Fl::check();
    } else {
      Fl::check();
    }
    // Fl::wait repaints before it waits; what the events just exposed is repainted now.
    Fl::flush();
    while (pendingClicks_ > 0) {
      --pendingClicks_;
      // A copy: the handler may show the window again with a new handler.
      const std::function<void()> handler = onClick_;
      if (handler) handler();
    }
  }

  std::string command_;
  std::string appPath_;
  fltk::HostTarget hostTarget_;
  // Declared before the lock, which is taken for it.
  std::optional<fltk::HostWindowKey> hostWindowKey_;
  std::unique_ptr<fltk::InstanceLock> lock_;
  bool instanceDecided_ = false;
  std::optional<bool> displayAnswers_;
  Display* probe_ = nullptr;  // the question's connection, until FLTK has its own
  core::UniformRandom random_;
  std::unique_ptr<render::Canvas> canvas_;
  std::unique_ptr<SaverWindow> saver_;
  std::unique_ptr<fltk::HostWindow> host_;
  std::vector<std::unique_ptr<fltk::CoverWindow>> covers_;
  std::function<void()> onClick_;
  int pendingClicks_ = 0;
  bool hourglass_ = false;
};

}  // namespace

std::unique_ptr<Services> MakeFltkServices(int argc, char** argv) {
  fltk::InstallTerminationHandlers();
  return std::make_unique<FltkServices>(argc, argv);
}

}  // namespace platform
