// The Win32 backend's plain parts: the command line and the module's folder, the conversions
// of twips, pixels and time, the pointer icon's bytes, the bitmap's pixel order, the text
// encodings and the instance mutex; and the windows that the system refuses to make.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "render/canvas.h"
#include "platform/win32/blank_icon.h"
#include "platform/win32/command_line.h"
#include "platform/win32/dib_pixels.h"
#include "platform/win32/icon_file.h"
#include "platform/win32/instance_mutex.h"
#include "platform/win32/pointers.h"
#include "platform/win32/process_time.h"
#include "platform/win32/processors.h"
#include "platform/win32/win32_saver_window.h"
#include "platform/win32/settings_form.h"
#include "platform/win32/text.h"
#include "platform/win32/units.h"
#include "platform/win32/window_error.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {
namespace {

struct CommandCase {
  const wchar_t* Line;
  const wchar_t* Arguments;
};

TEST(Win32CommandLine, ArgumentsAreWhatFollowsTheProgramAndItsBlanks) {
  const CommandCase cases[] = {
      // As the screen-saver host starts it.
      {LR"("C:\Windows\System32\Vornel.scr" /p 1234)", L"/p 1234"},
      {LR"("C:\Windows\System32\Vornel.scr" /c:4567)", L"/c:4567"},
      {LR"("C:\Windows\System32\Vornel.scr" /s)", L"/s"},
      {LR"(C:\WINDOWS\VORNEL~1.SCR /s)", L"/s"},
      // A quoted path with blanks inside; quotes may open and close anywhere in the token.
      {LR"("C:\Program Files\Vornel\Vornel.scr" /c)", L"/c"},
      {LR"(C:\"Program Files"\Vornel.scr /p 42)", L"/p 42"},
      {LR"("C:\a b"x /p)", L"/p"},
      // Several blanks or a tab after the path are all separators; what follows is kept raw.
      {LR"("Vornel.scr"   /p  42 )", L"/p  42 "},
      {L"Vornel.scr\t/s", L"/s"},
      // No arguments at all, or only blanks.
      {LR"("C:\Windows\Vornel.scr")", L""},
      {L"Vornel.scr   ", L""},
      {L"", L""},
      // An unclosed quote takes the rest of the line as the path.
      {LR"("C:\Vornel.scr /p 42)", L""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.Line));
    EXPECT_EQ(ArgumentsAfterProgram(c.Line), c.Arguments);
  }
}

TEST(Win32CommandLine, AppPathKeepsASeparatorOnlyAtADrivesRoot) {
  const CommandCase cases[] = {
      {LR"(C:\Windows\System32\Vornel.scr)", LR"(C:\Windows\System32)"},
      {LR"(C:\Vornel.scr)", LR"(C:\)"},
      {LR"(D:\Vornel.scr)", LR"(D:\)"},
      {LR"(\\?\C:\Vornel.scr)", LR"(\\?\C:\)"},
      {LR"(\\?\C:\Savers\Vornel.scr)", LR"(\\?\C:\Savers)"},
      {LR"(\\server\share\Vornel.scr)", LR"(\\server\share)"},
      {LR"(C:\Users\José\Vörnel\Vornel.scr)", LR"(C:\Users\José\Vörnel)"},
      {L"Vornel.scr", L"."},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.Line));
    EXPECT_EQ(FolderOfModule(c.Line), c.Arguments);
  }
}

// A copy in one of the system's folders counts as installed for every user, however the module
// path spells the folder; a folder below it, beside it or merely alike does not.
TEST(Win32CommandLine, ACopyInASystemFolderIsInstalled) {
  const std::vector<std::wstring> system = {LR"(C:\Windows\system32)", LR"(C:\Windows\SysWOW64)", LR"(C:\Windows)"};
  const struct {
    const wchar_t* Folder;
    bool Installed;
  } cases[] = {
      {LR"(C:\Windows\system32)", true},
      {LR"(C:\WINDOWS\System32)", true},
      {LR"(c:\windows\system32\)", true},
      {LR"(\\?\C:\Windows\System32)", true},
      {LR"(C:/Windows/System32)", true},
      {LR"(C:\Windows\SysWOW64)", true},
      {LR"(C:\Windows)", true},
      {LR"(C:\Windows\System32\Savers)", false},
      {LR"(C:\Windows\System)", false},
      {LR"(C:\Windows2)", false},
      {LR"(D:\Windows\System32)", false},
      {LR"(C:\)", false},
      {LR"(C:\Users\ann\Vörnel)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.Folder));
    EXPECT_EQ(InSystemFolder(c.Folder, system), c.Installed);
  }
  EXPECT_FALSE(InSystemFolder(LR"(C:\Windows)", std::vector<std::wstring>{L""}));
}

TEST(Win32Units, TwipsFollowTheDotsPerInch) {
  struct Case {
    int Dpi;
    float TwipsPerPixel;
    int DialogWidth;  // Form2's 4815 twips
    int Label;        // "Number of Particles:" ends at 1665 twips
  } const cases[] = {
      {96, 15.0f, 321, 111},
      {120, 12.0f, 401, 139},  // 401.25 and 138.75
      {144, 10.0f, 482, 166},  // 481.5 rounds to even; 166.5 too
      {192, 7.5f, 642, 222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dpi);
    EXPECT_EQ(TwipsPerPixel(c.Dpi), c.TwipsPerPixel);
    EXPECT_EQ(PixelsFromTwips(4815, c.Dpi), c.DialogWidth);
    EXPECT_EQ(PixelsFromTwips(1665, c.Dpi), c.Label);
    const ScreenMetrics m = ScreenInTwips(1920, 1080, c.Dpi);
    EXPECT_EQ(m.TwipsPerPixelX, c.TwipsPerPixel);
    EXPECT_EQ(m.TwipsPerPixelY, c.TwipsPerPixel);
    // The renderer divides back: the pixels come out whole.
    EXPECT_EQ(m.Width / m.TwipsPerPixelX, 1920.0f);
    EXPECT_EQ(m.Height / m.TwipsPerPixelY, 1080.0f);
  }
  EXPECT_EQ(ScreenInTwips(1024, 768, 96).Width, 15360.0f);
  EXPECT_EQ(ScreenInTwips(1024, 768, 96).Height, 11520.0f);
}

TEST(Win32Units, FontHeightOfEightAndAQuarterPoints) {
  EXPECT_EQ(FontPixels(825, 96), 11);
  EXPECT_EQ(FontPixels(825, 120), 14);  // 13.75
  EXPECT_EQ(FontPixels(825, 144), 16);  // 16.5, ties to even
}

TEST(Win32Units, TimerIsTheSecondsSinceLocalMidnight) {
  constexpr std::uint64_t Second = 10'000'000;  // FILETIME units
  constexpr std::uint64_t Day = 86'400 * Second;
  // Some day's midnight: a whole number of days since 1601-01-01 00:00.
  constexpr std::uint64_t Midnight = 154'287ULL * Day;
  struct Case {
    std::uint64_t Time;
    float Seconds;
  } const cases[] = {
      {Midnight, 0.0f},
      {Midnight + Second / 1000, 0.001f},
      {Midnight + 29 * Second, 29.0f},
      {Midnight + 12 * 3600 * Second + Second / 2, 43200.5f},
      // Rounded to single precision: near the end of the day a single holds 1/128 s steps.
      {Midnight + Day - Second / 1000, static_cast<float>(86399.999)},
      {Midnight + Day, 0.0f},
      {0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Time);
    EXPECT_EQ(SecondsSinceMidnight(c.Time), c.Seconds);
  }
}

TEST(Win32ProcessTime, CountsEveryThreadInSeconds) {
  // A worker spins for 0.2 s of its own processor time while this thread sleeps in join: the
  // process's figure rises by that much, and by no more than two busy threads could give in
  // the wall time that passed (seconds, not the 100 ns units of the system's figures).
  const auto wallStart = std::chrono::steady_clock::now();
  const double before = ProcessorSeconds();
  std::thread worker([] {
    auto threadSeconds = [] {
      FILETIME created, exited, kernel, user;
      GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
      auto s = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
      };
      return s(kernel) + s(user);
    };
    const double start = threadSeconds();
    volatile unsigned sink = 0;
    while (threadSeconds() - start < 0.2) sink = sink + 1;
  });
  worker.join();
  const double used = ProcessorSeconds() - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // A microsecond below: the difference of two large sums of the threads' times may lose the
  // last bits of the spun 0.2 s.
  EXPECT_GE(used, 0.2 - 1e-6);
  // The system counts in ticks of its timer (often 15.6 ms), so allow a tick or two more.
  EXPECT_LE(used, 2 * wall + 0.04);
}

// The count follows the process's affinity: confined to one of its processors it is one, and
// given them back it is all of them again.
TEST(Win32Processors, CountTheProcessorsOfTheAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  int allowed = 0;
  for (DWORD_PTR bits = process; bits != 0; bits &= bits - 1) ++allowed;
  EXPECT_EQ(Processors(), allowed);
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  const int confined = Processors();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(confined, 1);
  EXPECT_EQ(Processors(), allowed);
}

// A canvas in the bitmap's order holds exactly the bitmap's pixels: blue, green, red and the
// unused byte in memory, for dots under the merge pen as for the background.
TEST(Win32Pixels, ACanvasInTheBitmapsOrderHoldsTheBitmapsPixels) {
  render::Canvas canvas(4, 1);
  canvas.SetBackColor(render::RGB(0x12, 0x34, 0x56));
  canvas.SetPixelOrder(DibOrder);
  canvas.SetMergePen(true);
  canvas.PSet(1, 0, render::RGB(0xFF, 0, 0));
  canvas.PSet(2, 0, render::RGB(0, 0, 0xFF));
  canvas.PSet(3, 0, render::RGB(0x01, 0x80, 0x00));
  const std::vector<std::uint32_t> expected{0x123456, 0xFF3456, 0x1234FF, 0x13B456};
  EXPECT_EQ(std::vector<std::uint32_t>(canvas.Pixels()), expected);
  const std::uint32_t one = canvas.Pixels()[0];
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&one);
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x12);
  EXPECT_EQ(bytes[3], 0x00);
  EXPECT_EQ(canvas.Pixel(3, 0), render::RGB(0x13, 0xB4, 0x56));
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(Win32BlankIcon, IsTheSevenHundredSixtySixByteIconOfTheDescription) {
  const std::vector<std::uint8_t> icon = BlankIconFile();
  ASSERT_EQ(icon.size(), 766u);
  // Header and the one directory entry.
  const std::vector<std::uint8_t> head{0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(icon.begin(), icon.begin() + 14), head);
  EXPECT_EQ(U32At(icon, 14), 744u);  // image size
  EXPECT_EQ(U32At(icon, 18), 22u);   // image offset
  // Bitmap header.
  EXPECT_EQ(U32At(icon, 22), 40u);
  EXPECT_EQ(U32At(icon, 26), 32u);   // width
  EXPECT_EQ(U32At(icon, 30), 64u);   // height: colour bitmap and mask
  EXPECT_EQ(icon[34] | (icon[35] << 8), 1);  // planes
  EXPECT_EQ(icon[36] | (icon[37] << 8), 4);  // bits per pixel
  EXPECT_EQ(U32At(icon, 38), 0u);    // no compression
  EXPECT_EQ(U32At(icon, 42), 640u);  // image data
  // The standard 16-colour palette (0xRRGGBB here), stored blue, green, red, zero.
  const std::uint32_t palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::size_t at = 62 + 4 * i;
    const std::uint32_t rgb = (icon[at + 2] << 16) | (icon[at + 1] << 8) | icon[at];
    EXPECT_EQ(rgb, palette[i]) << "palette entry " << i;
    EXPECT_EQ(icon[at + 3], 0) << "palette entry " << i;
  }
  // Every colour pixel 0, every mask bit set.
  for (std::size_t i = 126; i < 126 + 512; ++i) ASSERT_EQ(icon[i], 0x00) << "colour byte " << i;
  for (std::size_t i = 638; i < 766; ++i) ASSERT_EQ(icon[i], 0xFF) << "mask byte " << i;
}

// The file stores rows bottom up and pixels blue, green, red, alpha; a fully transparent pixel
// also has its mask bit set, and a mask row of 3 pixels is padded to a whole word.
TEST(Win32IconFile, TrueColourImageIsBottomUpBgraWithTheClearPixelsMasked) {
  std::vector<std::uint8_t> rgba(3 * 3 * 4, 0xFF);
  auto set = [&](int x, int y, std::vector<std::uint8_t> v) {
    std::copy(v.begin(), v.end(), rgba.begin() + (y * 3 + x) * 4);
  };
  set(0, 0, {1, 2, 3, 0});         // top left, clear
  set(2, 0, {10, 20, 30, 255});    // top right
  set(0, 2, {40, 50, 60, 128});    // bottom left
  const IconFileImage image = TrueColourImage(3, rgba);
  EXPECT_EQ(image.BitsPerPixel, 32);
  EXPECT_TRUE(image.DirectoryDepth);
  ASSERT_EQ(image.Colour.size(), 36u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.Colour.begin(), image.Colour.begin() + 4),
            (std::vector<std::uint8_t>{60, 50, 40, 128}));
  EXPECT_EQ(std::vector<std::uint8_t>(image.Colour.begin() + 24, image.Colour.begin() + 28),
            (std::vector<std::uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(image.Colour.begin() + 32, image.Colour.end()),
            (std::vector<std::uint8_t>{30, 20, 10, 255}));
  EXPECT_EQ(image.Mask, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}));
}

// Several images: each directory entry gives its image's size and where it starts, the next
// one right behind it; a side of 256 is written 0, and a 32-bit image names its depth.
TEST(Win32IconFile, TheDirectoryChainsTheImages) {
  const IconFileImage large = TrueColourImage(256, std::vector<std::uint8_t>(256 * 256 * 4, 0xFF));
  const IconFileImage small = TrueColourImage(16, std::vector<std::uint8_t>(16 * 16 * 4, 0xFF));
  const std::vector<std::uint8_t> file = IconFile({large, small});
  const std::uint32_t largeSize = 40 + 256 * 256 * 4 + 256 * 32;
  const std::uint32_t smallSize = 40 + 16 * 16 * 4 + 16 * 4;
  ASSERT_EQ(file.size(), 6u + 2 * 16 + largeSize + smallSize);
  EXPECT_EQ(file[4], 2);
  const std::vector<std::uint8_t> largeEntry{0, 0, 0, 0, 1, 0, 32, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 6, file.begin() + 14), largeEntry);
  EXPECT_EQ(U32At(file, 14), largeSize);
  EXPECT_EQ(U32At(file, 18), 38u);
  EXPECT_EQ(file[22], 16);
  EXPECT_EQ(U32At(file, 30), smallSize);
  EXPECT_EQ(U32At(file, 34), 38u + largeSize);
  // Each image starts with its bitmap header: width, and twice the height.
  EXPECT_EQ(U32At(file, 38), 40u);
  EXPECT_EQ(U32At(file, 42), 256u);
  EXPECT_EQ(U32At(file, 46), 512u);
  EXPECT_EQ(U32At(file, 38 + largeSize + 4), 16u);
  EXPECT_EQ(U32At(file, 38 + largeSize + 8), 32u);
}

TEST(Win32Text, Utf8AndUtf16RoundTrip) {
  const std::string samples[] = {"", "Vornel", "C:\\Users\\Jos\xC3\xA9\\AppData", "\xE2\x82\xAC 1.00",
                                 "\xF0\x9F\x98\x80 beyond the first plane"};
  for (const std::string& s : samples) {
    SCOPED_TRACE(s);
    EXPECT_EQ(Utf8FromWide(WideFromUtf8(s)), s);
  }
  EXPECT_EQ(WideFromUtf8("Jos\xC3\xA9"), L"Jos\u00E9");
  EXPECT_EQ(WideFromUtf8("\xF0\x9F\x98\x80").size(), 2u);  // a surrogate pair
}

TEST(Win32InstanceMutex, TheSecondHolderSeesTheFirstUntilItIsGone) {
  const std::wstring name = L"Local\\Vornel-test-" + std::to_wstring(GetCurrentProcessId());
  {
    InstanceMutex first(name);
    EXPECT_FALSE(first.OtherInstance());
    InstanceMutex second(name);
    EXPECT_TRUE(second.OtherInstance());
  }
  InstanceMutex later(name);
  EXPECT_FALSE(later.OtherInstance()) << "the name outlived every holder";
}

TEST(Win32InstanceMutex, NameIsPerUserInTheSessionNamespace) {
  const std::wstring name = InstanceMutexName();
  ASSERT_GT(name.size(), 13u);
  EXPECT_EQ(name.substr(0, 13), L"Local\\Vornel-");
  // One namespace level only: the rest of the name holds no further backslash.
  EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
}

TEST(Win32SystemMessage, IsTheSystemsTextOnOneLineOrTheCodesNumber) {
  const std::string memory = SystemMessage(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(memory.find("memory"), std::string::npos) << memory;
  EXPECT_EQ(memory.find_first_of("\r\n"), std::string::npos) << memory;
  EXPECT_NE(memory.back(), ' ');
  EXPECT_EQ(SystemMessage(ERROR_SUCCESS), "the system gave no reason");
  // Bit 29 marks an application's own code, for which the system has no text.
  EXPECT_EQ(SystemMessage(0x20000001), "system error 536870913");
}

// Refuses every window of one class that this thread tries to make, as the system does when it
// is out of window resources: a computer-based-training hook's veto makes CreateWindowEx fail,
// here with "not enough memory" as the reason.
class WindowVeto {
 public:
  explicit WindowVeto(const wchar_t* windowClass) {
    refused_ = windowClass;
    hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
  }
  ~WindowVeto() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  }
  WindowVeto(const WindowVeto&) = delete;
  WindowVeto& operator=(const WindowVeto&) = delete;
  bool Active() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t name[64] = L"";
    if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64) > 0 &&
        lstrcmpiW(name, refused_) == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline const wchar_t* refused_ = nullptr;
  HHOOK hook_ = nullptr;
};

// A window that cannot be made is an error with the system's reason (reported by the entry in
// a box, which then ends the program with a failure), never a saver or a dialog running on
// without a window. (The refusal of a dialog's control needs a display to make the dialog
// first: the end-to-end test test_window_refused.sh.)
TEST(Win32WindowRefused, TheSaverAndTheDialogFailWithTheSystemsReason) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The hook's reason, not a failure of its own: without a display Wine fails every window.
  const std::string reason = SystemMessage(ERROR_NOT_ENOUGH_MEMORY);
  Pointers pointers;
  {
    WindowVeto veto(L"VornelSaverWindow");
    ASSERT_TRUE(veto.Active());
    render::Canvas canvas(64, 48);
    try {
      SaverWindow window(instance, 0, 0, canvas, pointers, [] {});
      ADD_FAILURE() << "a saver window without a window";
    } catch (const WindowError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create the screen saver's window: " + reason);
    }
  }
  {
    WindowVeto veto(L"VornelSettingsForm");
    ASSERT_TRUE(veto.Active());
    settings::DialogModel model;
    bool shown = false;
    try {
      RunSettingsForm(instance, 96, model, [] { return std::optional<std::string>(); }, pointers,
                      [&](HWND, const std::string&) { shown = true; });
      ADD_FAILURE() << "the dialog ran without its window";
    } catch (const WindowError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create the settings dialog: " + reason);
    }
    EXPECT_FALSE(shown);
  }
}

}  // namespace
}  // namespace platform::win32
