#include "platform/win32/win32_services.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "render/canvas.h"
#include "core/random.h"
#include "platform/win32/command_line.h"
#include "platform/win32/cover_window.h"
#include "platform/win32/instance_mutex.h"
#include "platform/win32/pointers.h"
#include "platform/win32/process_time.h"
#include "platform/win32/processors.h"
#include "platform/win32/win32_saver_window.h"
#include "platform/win32/settings_form.h"
#include "platform/win32/text.h"
#include "platform/win32/units.h"

namespace platform::win32 {
namespace {

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A full buffer may mean a cut path: try again with a larger one.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string RoamingSettingsFolder() {
  PWSTR folder = nullptr;
  std::string result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder != nullptr)
    result = Utf8FromWide(std::wstring(folder) + L"\\Vornel");
  CoTaskMemFree(folder);
  return result;
}

// The folders where Windows keeps what is installed for every user, screen savers among them:
// System32 (where "Install" in a .scr's menu and installers put them), SysWOW64, and the
// Windows folder itself, where older systems kept them.
std::vector<std::wstring> SystemFolders() {
  std::vector<std::wstring> folders;
  for (const auto get : {GetSystemDirectoryW, GetSystemWow64DirectoryW, GetWindowsDirectoryW}) {
    wchar_t buffer[MAX_PATH];
    const UINT n = get(buffer, MAX_PATH);
    // 0: none (no SysWOW64 on a 32-bit system); MAX_PATH or more: would not fit, not a match.
    if (n > 0 && n < MAX_PATH) folders.emplace_back(buffer, n);
  }
  return folders;
}

// The system's dots per inch: the process is declared aware of it in its manifest, so every
// size the system reports is in real pixels.
int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

class Win32Services final : public Services {
 public:
  explicit Win32Services(HINSTANCE instance)
      : instance_(instance),
        mutex_(InstanceMutexName()),
        command_(Utf8FromWide(ArgumentsAfterProgram(GetCommandLineW()))),
        appPath_(Utf8FromWide(FolderOfModule(ModulePath()))) {
    pointers_.Wait = LoadCursorW(nullptr, IDC_WAIT);
    pointers_.Blank = LoadBlankPointer(instance);
  }

  float Timer() override {
    FILETIME utc, local;
    // The precise clock: the plain one moves only at each tick of the system timer (often
    // 15.6 ms), which would make every 0.01 s wait of the frame loop last a whole tick.
    GetSystemTimePreciseAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    return SecondsSinceMidnight((static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
  }

  double ProcessorSeconds() override { return win32::ProcessorSeconds(); }

  void Randomize(float seed) override { random_.Seed(seed); }
  float Rnd() override { return random_.Next(); }

  void DoEvents() override { Pump(0); }
  void WaitEvents(float maxSeconds) override { Pump(maxSeconds); }

  void MsgBox(const std::string& text) override { ShowMessageBox(saver_ ? saver_->Window() : nullptr, text); }

  // Started from a console with the standard error redirected, the saver has one; otherwise
  // the line goes nowhere, which is still better than a box that stops the run to ask.
  void Warn(const std::string& text) override {
    std::fprintf(stderr, "Vornel: %s\n", text.c_str());
    std::fflush(stderr);
  }

  [[noreturn]] void End(int status) override {
    std::fflush(nullptr);
    // At once: no window procedure, destructor or atexit handler runs; the windows and the
    // instance mutex go with the process.
    ExitProcess(static_cast<UINT>(status));
  }

  std::string AppPath() override { return appPath_; }
  std::string UserSettingsFolder() override { return RoamingSettingsFolder(); }
  // A copy in a system folder is shared by every user; run elevated it could write a settings
  // file there, which would then override every user's own.
  bool Installed() override { return InSystemFolder(FolderOfModule(ModulePath()), SystemFolders()); }
  std::uint64_t AvailableMemory() override {
    // The lesser of free physical memory and free address space: a population that needs
    // more would page the machine to a halt or fail part-way.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return Services::AvailableMemory();
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
  }
  int Processors() override { return win32::Processors(); }
  bool PrevInstance() override { return mutex_.OtherInstance(); }
  std::string Command() override { return command_; }

  ScreenMetrics Screen() override {
    return ScreenInTwips(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), SystemDpi());
  }

  // The primary screen, as ShowSaverWindow makes the window.
  PixelExtent SaverWindowSize() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

  void SetMousePointer(MousePointer pointer) override {
    pointers_.Hourglass = pointer == MousePointer::Hourglass;
    // Now, not at the next pointer move: the window under the pointer, if it is ours, chooses
    // its cursor again (the hourglass, or its own).
    POINT at;
    if (!GetCursorPos(&at)) return;
    HWND under = WindowFromPoint(at);
    if (under == nullptr || GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return;
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
    // The system may carry the change to the screen by a message sent to this thread (Wine
    // does); take the sent messages now, or the change would wait for the caller's next pump,
    // which in the click handler's half-second wait comes only at its end.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }

  render::Canvas& ShowSaverWindow(std::function<void()> onClick) override {
    onClick_ = std::move(onClick);
    if (saver_) return *canvas_;
    // The primary screen is the one whose top left corner is the origin.
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    // The canvas outlives an unloaded window, so that a reference to it stays valid; a new
    // window clears it to its own size as a newly loaded form is.
    if (!canvas_) canvas_ = std::make_unique<render::Canvas>(w, h);
    else canvas_->Resize(w, h);
    // The other monitors first, so that where one overlaps the primary the saver is on top.
    for (const MonitorRect& m : CoverRects(Monitors())) {
      covers_.push_back(std::make_unique<CoverWindow>(instance_, m, pointers_, [this] { ++pendingClicks_; }));
    }
    saver_ = std::make_unique<SaverWindow>(instance_, 0, 0, *canvas_, pointers_, [this] { ++pendingClicks_; });
    return *canvas_;
  }

  void UnloadSaverWindow() override {
    saver_.reset();
    covers_.clear();
    pendingClicks_ = 0;
  }

  void ShowSettingsDialog(settings::DialogModel& model, const SaveHandler& onSave) override {
    RunSettingsForm(instance_, SystemDpi(), model, onSave, pointers_,
                    [](HWND owner, const std::string& text) { ShowMessageBox(owner, text); });
  }

 private:
  static void ShowMessageBox(HWND owner, const std::string& text) {
    // OK only and no icon. Brought to the front: the preview box is the process's only window.
    MessageBoxW(owner, WideFromUtf8(text).c_str(), L"Vornel", MB_OK | MB_SETFOREGROUND);
  }

  // DoEvents and WaitEvents: show the canvas if it changed, wait at most maxSeconds for a
  // message, deliver them all, then run the recorded clicks. The click handler pumps in its
  // turn; run after the dispatch, it never nests inside a window procedure.
  void Pump(double maxSeconds) {
    if (saver_) saver_->ShowCanvasIfChanged();
    if (maxSeconds > 0) {
      // Rounded up, so that the wait does not end just short of its target and spin.
      const double ms = std::ceil(maxSeconds * 1000.0);
      const DWORD timeout = ms < 3'600'000.0 ? static_cast<DWORD>(ms) : 3'600'000;
      MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Nothing of the saver asks to quit; a stray request is not a way to end it.
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    while (pendingClicks_ > 0) {
      --pendingClicks_;
      // A copy: the handler may show the window again with a new handler.
      const std::function<void()> handler = onClick_;
      if (handler) handler();
    }
  }

  HINSTANCE instance_;
  InstanceMutex mutex_;
  std::string command_;
  std::string appPath_;
  Pointers pointers_;
  core::UniformRandom random_;
  std::unique_ptr<render::Canvas> canvas_;
  std::unique_ptr<SaverWindow> saver_;
  std::vector<std::unique_ptr<CoverWindow>> covers_;
  std::function<void()> onClick_;
  int pendingClicks_ = 0;
};

}  // namespace

std::unique_ptr<Services> MakeWin32Services(HINSTANCE instance) { return std::make_unique<Win32Services>(instance); }

}  // namespace platform::win32
