// vornel-spy: reports what the program's windows hold, as a person looking at them would see it,
// for the end-to-end tests. Runs under Wine beside the program, in the same Wine server.
//
//   vornel-spy windows TITLE    every visible top-level window so titled, one per line
//   vornel-spy controls TITLE   the children of the first such window, in tab (creation) order
//   vornel-spy focus TITLE      the identifier of the control that has the keyboard focus
//   vornel-spy cursor -         the handle of the cursor now shown
//   vornel-spy monitors -       every monitor the system reports, one per line
//
// A window line:  hwnd=H class=C style=S exstyle=E rect=L,T,R,B client=L,T,R,B
// A monitor line: rect=L,T,R,B primary=0|1
// A control line: id=N class=C style=S exstyle=E rect=L,T,W,H check=K image=I text=T
// (check: a button's state; image: 1 when a static control shows an icon)
// Rectangles of controls are relative to the window's client area; everything else is in
// screen pixels. The text is the last field and may hold blanks.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  // WM_GETTEXT crosses processes; GetWindowText would not ask the other process's controls.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                      2000, nullptr);
  return buffer;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
  return buffer;
}

std::vector<HWND> TopLevel(const std::wstring& title) {
  struct Search {
    const std::wstring* Title;
    std::vector<HWND> Found;
  } search{&title, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(hwnd) && TextOf(hwnd) == *s->Title) s->Found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

void PrintUtf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int Windows(const std::wstring& title) {
  for (HWND hwnd : TopLevel(title)) {
    RECT r, c;
    GetWindowRect(hwnd, &r);
    GetClientRect(hwnd, &c);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    std::printf("hwnd=%p class=", static_cast<void*>(hwnd));
    PrintUtf8(ClassOf(hwnd));
    std::printf(" style=%08lx exstyle=%08lx rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld\n",
                static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_EXSTYLE)), r.left, r.top, r.right, r.bottom,
                origin.x, origin.y, origin.x + c.right, origin.y + c.bottom);
  }
  return 0;
}

int Controls(const std::wstring& title) {
  const std::vector<HWND> found = TopLevel(title);
  if (found.empty()) return 1;
  const HWND parent = found.front();
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    const std::wstring cls = ClassOf(child);
    DWORD_PTR check = 0;
    DWORD_PTR image = 0;
    if (_wcsicmp(cls.c_str(), L"Button") == 0)
      SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check);
    if (_wcsicmp(cls.c_str(), L"Static") == 0)
      SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &image);
    std::printf("id=%d class=", GetDlgCtrlID(child));
    PrintUtf8(cls);
    std::printf(" style=%08lx exstyle=%08lx rect=%ld,%ld,%ld,%ld check=%d image=%d text=",
                static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)), r.left - origin.x, r.top - origin.y,
                r.right - r.left, r.bottom - r.top, static_cast<int>(check), image != 0 ? 1 : 0);
    PrintUtf8(TextOf(child));
    std::printf("\n");
  }
  return 0;
}

int Focus(const std::wstring& title) {
  const std::vector<HWND> found = TopLevel(title);
  if (found.empty()) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(found.front(), nullptr), &info)) return 1;
  std::printf("%d\n", info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0);
  return 0;
}

int Cursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  if (!GetCursorInfo(&info)) return 1;
  std::printf("%p\n", static_cast<void*>(info.hCursor));
  return 0;
}

int Monitors() {
  return EnumDisplayMonitors(
             nullptr, nullptr,
             [](HMONITOR monitor, HDC, LPRECT, LPARAM) -> BOOL {
               MONITORINFO info{};
               info.cbSize = sizeof info;
               if (!GetMonitorInfoW(monitor, &info)) return TRUE;
               const RECT& r = info.rcMonitor;
               std::printf("rect=%ld,%ld,%ld,%ld primary=%d\n", r.left, r.top, r.right, r.bottom,
                           (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0);
               return TRUE;
             },
             0)
             ? 0
             : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vornel-spy windows|controls|focus|cursor|monitors TITLE\n");
    return 2;
  }
  // In the pixels that a person sees, as the tests compare them: a process unaware of the DPI is
  // given every other window's rectangles scaled to 96 dots per inch (as Windows does, Wine 10
  // does too, Wine 8 did not), which at 120 would hide the very scaling a test looks for.
  SetProcessDPIAware();
  const std::wstring verb = argv[1];
  const std::wstring title = argv[2];
  int rc = 2;
  if (verb == L"windows") rc = Windows(title);
  else if (verb == L"controls") rc = Controls(title);
  else if (verb == L"focus") rc = Focus(title);
  else if (verb == L"cursor") rc = Cursor();
  else if (verb == L"monitors") rc = Monitors();
  std::fflush(stdout);
  return rc;
}
