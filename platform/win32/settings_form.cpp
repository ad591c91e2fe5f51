#include "platform/win32/settings_form.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/text.h"
#include "platform/win32/units.h"
#include "platform/win32/window_error.h"

namespace platform::win32 {
namespace {

using settings::ControlKind;
using settings::ControlLayout;

constexpr wchar_t ClassName[] = L"VornelSettingsForm";
// Control identifiers start above IDOK and IDCANCEL, which the dialog keys send for Enter and
// Escape: no control answers to them, so neither key presses anything.
constexpr int FirstControlId = 100;
constexpr int FontHundredthsOfPoint = 825;
constexpr DWORD FormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // fixed, close box only
constexpr DWORD FormExStyle = 0;

class Form {
 public:
  Form(HINSTANCE instance, int dpi, settings::DialogModel& model, const SaveHandler& onSave,
       const Pointers& pointers, const ShowMessage& showMessage);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  void Run();

 private:
  template <class T>
  friend LRESULT CALLBACK ::platform::win32::ObjectWindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                                   LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  int Px(int twips) const { return PixelsFromTwips(twips, dpi_); }
  void CreateControls(HINSTANCE instance);
  void Release();
  SIZE TextSize(std::string_view text, HFONT font) const;
  void Fill();
  void Store() const;
  void SelectOption(std::size_t index);
  void UpdateOptionTabStops();
  bool HandleOptionArrow(const MSG& msg);
  void FocusControl(HWND control);
  void OnCommand(int id, int code, HWND control);
  void SaveClicked();
  void Paint(HDC dc) const;

  int dpi_;
  settings::DialogModel& model_;
  const SaveHandler& onSave_;
  const Pointers& pointers_;
  const ShowMessage& showMessage_;
  HWND hwnd_ = nullptr;
  HFONT regular_ = nullptr;
  HFONT bold_ = nullptr;
  HWND txtNP_ = nullptr, txtLT_ = nullptr, txtPhC_ = nullptr, txtPhG_ = nullptr;
  HWND save_ = nullptr;
  std::array<HWND, 3> check_{};           // Check1 .. Check3
  std::array<HWND, 5> option_{};          // Option1(0) .. Option1(4), by index
  std::vector<std::size_t> optionOrder_;  // option indices in tab order
  HWND lastFocus_ = nullptr;
  bool closed_ = false;
  int lineX1_ = 0, lineY1_ = 0, lineX2_ = 0, lineY2_ = 0;
};

Form::Form(HINSTANCE instance, int dpi, settings::DialogModel& model, const SaveHandler& onSave,
           const Pointers& pointers, const ShowMessage& showMessage)
    : dpi_(dpi), model_(model), onSave_(onSave), pointers_(pointers), showMessage_(showMessage) {
  WNDCLASSEXW wc{};
  if (!GetClassInfoExW(instance, ClassName, &wc)) {
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ObjectWindowProcedure<Form>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The application icon in the title bar and the task bar, at the sizes the system shows
    // there; without it the system draws its default window logo. Shared: the system frees it.
    const auto icon = [instance](int widthMetric, int heightMetric) {
      return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VORNEL_IDI_APPLICATION), IMAGE_ICON,
                                           GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                           LR_DEFAULTCOLOR | LR_SHARED));
    };
    wc.hIcon = icon(SM_CXICON, SM_CYICON);
    wc.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = ClassName;
    RegisterClassExW(&wc);
  }

  const int fontHeight = -FontPixels(FontHundredthsOfPoint, dpi);
  const auto makeFont = [fontHeight](int weight) {
    return CreateFontW(fontHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  };
  regular_ = makeFont(FW_NORMAL);
  bold_ = makeFont(FW_BOLD);

  RECT frame{0, 0, Px(settings::DialogWidthTwips), Px(settings::DialogHeightTwips)};
  AdjustWindowRectEx(&frame, FormStyle, FALSE, FormExStyle);
  const std::wstring caption = WideFromUtf8(settings::DialogCaption);
  hwnd_ = CreateWindowExW(FormExStyle, ClassName, caption.c_str(), FormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, this);
  // A dialog without its window, or without a control, could neither show nor save the
  // settings: the failure goes to the entry, which reports it. No destructor runs for a
  // constructor that throws, so what was made is released here.
  try {
    if (hwnd_ == nullptr) throw WindowError("the settings dialog", GetLastError());
    CreateControls(instance);
  } catch (...) {
    Release();
    throw;
  }
}

Form::~Form() { Release(); }

void Form::Release() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
  DeleteObject(regular_);
  DeleteObject(bold_);
  regular_ = bold_ = nullptr;
}

SIZE Form::TextSize(std::string_view text, HFONT font) const {
  const std::wstring wide = WideFromUtf8(text);
  SIZE size{0, 0};
  HDC dc = GetDC(hwnd_);
  const HGDIOBJ previous = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(hwnd_, dc);
  return size;
}

void Form::CreateControls(HINSTANCE instance) {
  bool previousWasOption = false;
  int id = FirstControlId;
  for (const ControlLayout* c : settings::DialogTabOrder()) {
    const HFONT font = c->Bold ? bold_ : regular_;
    int x = Px(c->Left), y = Px(c->Top);
    // Edges rather than sizes are converted, so that controls that meet in twips meet in pixels.
    int w = Px(c->Left + c->Width) - x, h = Px(c->Top + c->Height) - y;
    const std::wstring caption = WideFromUtf8(c->Caption);
    const wchar_t* windowClass = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    HWND* slot = nullptr;
    const bool isOption = c->Kind == ControlKind::OptionButton;
    // Every control but an option button that follows another one starts a group of its own,
    // so arrow keys move nowhere from a check box or the button. The option buttons are one
    // group for the user even where Save stands between them in the tab order: their arrow
    // keys are handled here (HandleOptionArrow), not by the dialog keys.
    if (!(isOption && previousWasOption)) style |= WS_GROUP;
    previousWasOption = isOption;
    switch (c->Kind) {
      case ControlKind::Label: {
        windowClass = L"STATIC";
        if (c->Name == "Label2") {
          style |= SS_CENTER;
        } else {
          // The label sizes itself to its text. It keeps its right end, where the layout ends
          // it next to its box, so that a font whose text is wider or narrower than the one the
          // layout was measured with still leaves the caption beside the box.
          const SIZE text = TextSize(c->Caption, font);
          const int right = x + w;
          w = text.cx;
          x = right - w;
          h = std::max<int>(h, text.cy);
          style |= SS_LEFT;
        }
        style |= SS_NOPREFIX;
        break;
      }
      case ControlKind::TextBox:
        windowClass = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
        exStyle |= WS_EX_CLIENTEDGE;
        if (c->Name == "txtNP") slot = &txtNP_;
        if (c->Name == "txtLT") slot = &txtLT_;
        if (c->Name == "txtPhC") slot = &txtPhC_;
        if (c->Name == "txtPhG") slot = &txtPhG_;
        break;
      case ControlKind::CheckBox: {
        // Three states, set by this code: a grayed value (2) from the file is shown as such.
        style |= WS_TABSTOP | BS_3STATE | BS_LEFTTEXT;
        const int n = settings::ControlNumber(c->Name, "Check");
        assert(n >= 1 && n <= 3);
        slot = &check_[static_cast<std::size_t>(n - 1)];
        break;
      }
      case ControlKind::OptionButton: {
        // Plain radio buttons: the group is kept by this code (SelectOption), because Windows
        // takes a group of automatic radio buttons to be a run of controls without a gap.
        style |= BS_RADIOBUTTON | BS_LEFTTEXT | BS_MULTILINE;
        const int n = settings::ControlNumber(c->Name, "Option1(");
        assert(n >= 0 && n <= 4);
        slot = &option_[static_cast<std::size_t>(n)];
        optionOrder_.push_back(static_cast<std::size_t>(n));
        break;
      }
      case ControlKind::CommandButton:
        // A plain push button, neither default nor cancel.
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        slot = &save_;
        break;
      case ControlKind::Line:
        // Left, Top, Width, Height hold the two end points; drawn by the form itself.
        lineX1_ = Px(c->Left);
        lineY1_ = Px(c->Top);
        lineX2_ = Px(c->Width);
        lineY2_ = Px(c->Height);
        continue;
    }
    HWND control = CreateWindowExW(exStyle, windowClass, caption.c_str(), style, x, y, w, h, hwnd_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    if (control == nullptr) throw WindowError("the settings dialog's controls", GetLastError());
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c->Kind == ControlKind::TextBox && c->MaxLength > 0) {
      // Limits typing and pasting only; a longer value from the file is shown whole.
      SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(c->MaxLength), 0);
    }
    if (slot != nullptr) *slot = control;
  }
  assert(txtNP_ && txtLT_ && txtPhC_ && txtPhG_ && save_);
}

void Form::Fill() {
  const std::array<std::pair<HWND, const std::string*>, 4> texts{{
      {txtNP_, &model_.txtNP}, {txtLT_, &model_.txtLT}, {txtPhC_, &model_.txtPhC}, {txtPhG_, &model_.txtPhG}}};
  for (const auto& [box, text] : texts) SetWindowTextW(box, WideFromUtf8(*text).c_str());
  const std::array<int, 3> checks{model_.Check1, model_.Check2, model_.Check3};
  // The check box's values are the system's states: 0 clear, 1 ticked, 2 grayed.
  for (std::size_t i = 0; i < check_.size(); ++i) SendMessageW(check_[i], BM_SETCHECK, static_cast<WPARAM>(checks[i]), 0);
  for (std::size_t i = 0; i < option_.size(); ++i)
    SendMessageW(option_[i], BM_SETCHECK, model_.Option1[i] != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  UpdateOptionTabStops();
}

void Form::Store() const {
  const auto text = [](HWND box) {
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(box, wide.data(), static_cast<int>(wide.size()))));
    return Utf8FromWide(wide);
  };
  model_.txtNP = text(txtNP_);
  model_.txtLT = text(txtLT_);
  model_.txtPhC = text(txtPhC_);
  model_.txtPhG = text(txtPhG_);
  const auto checkValue = [](HWND box) { return static_cast<int>(SendMessageW(box, BM_GETCHECK, 0, 0)); };
  model_.Check1 = checkValue(check_[0]);
  model_.Check2 = checkValue(check_[1]);
  model_.Check3 = checkValue(check_[2]);
  for (std::size_t i = 0; i < option_.size(); ++i)
    model_.Option1[i] = SendMessageW(option_[i], BM_GETCHECK, 0, 0) == BST_CHECKED ? -1 : 0;
}

void Form::SelectOption(std::size_t index) {
  for (std::size_t i = 0; i < option_.size(); ++i)
    SendMessageW(option_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  UpdateOptionTabStops();
}

void Form::UpdateOptionTabStops() {
  // Tab enters the group at its selected button, as in any Windows dialog; the arrow keys move
  // within it. With none selected, the first button in tab order takes the stop.
  std::size_t stop = optionOrder_.front();
  for (std::size_t i : optionOrder_) {
    if (SendMessageW(option_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
      stop = i;
      break;
    }
  }
  for (std::size_t i = 0; i < option_.size(); ++i) {
    const LONG_PTR style = GetWindowLongPtrW(option_[i], GWL_STYLE);
    SetWindowLongPtrW(option_[i], GWL_STYLE, i == stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
}

bool Form::HandleOptionArrow(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  int step = 0;
  switch (msg.wParam) {
    case VK_LEFT:
    case VK_UP:
      step = -1;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      step = 1;
      break;
    default:
      return false;
  }
  const auto at = std::find_if(optionOrder_.begin(), optionOrder_.end(),
                               [&](std::size_t i) { return option_[i] == msg.hwnd; });
  if (at == optionOrder_.end()) return false;
  // Round the group in tab order, selecting the button that gets the focus.
  const auto n = static_cast<std::ptrdiff_t>(optionOrder_.size());
  const std::ptrdiff_t here = at - optionOrder_.begin();
  const std::size_t next = optionOrder_[static_cast<std::size_t>((here + step + n) % n)];
  SelectOption(next);
  SetFocus(option_[next]);
  return true;
}

void Form::FocusControl(HWND control) {
  if (control == nullptr) return;
  SetFocus(control);
  // As the dialog keys do: a text box entered from the keyboard has its text selected.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

void Form::OnCommand(int id, int code, HWND control) {
  if (id < FirstControlId || code != BN_CLICKED) return;
  if (control == save_) {
    SaveClicked();
    return;
  }
  for (std::size_t i = 0; i < option_.size(); ++i) {
    if (control == option_[i]) {
      SelectOption(i);
      return;
    }
  }
  for (HWND box : check_) {
    if (control == box) {
      // A click ticks a clear box and clears a ticked or grayed one.
      const LRESULT state = SendMessageW(box, BM_GETCHECK, 0, 0);
      SendMessageW(box, BM_SETCHECK, state == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      return;
    }
  }
}

void Form::SaveClicked() {
  Store();
  if (const std::optional<std::string> message = onSave_()) {
    showMessage_(hwnd_, *message);
    return;
  }
  DestroyWindow(hwnd_);
}

void Form::Paint(HDC dc) const {
  // Line1 in the default colour and width of a line: the window text colour, one pixel, both
  // end points drawn.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  const HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, lineX1_, lineY1_, nullptr);
  LineTo(dc, lineX2_, lineY2_ + (lineY2_ >= lineY1_ ? 1 : -1));
  SelectObject(dc, previous);
  DeleteObject(pen);
}

void Form::Run() {
  Fill();
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
  // Labels take no focus, so the first stop is txtNP.
  FocusControl(GetNextDlgTabItem(hwnd_, nullptr, FALSE));
  MSG msg;
  while (!closed_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // A quit request belongs to whoever runs the loop outside this one.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (HandleOptionArrow(msg)) continue;
    if (IsDialogMessageW(hwnd_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT Form::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NEXTDLGCTL: {
      // The dialog keys (Tab, Shift+Tab, arrows) ask for the next control with this message,
      // which only a dialog's own procedure would otherwise answer.
      HWND target = lParam != 0 ? reinterpret_cast<HWND>(wParam)
                                : GetNextDlgTabItem(hwnd_, GetFocus(), wParam != 0 ? TRUE : FALSE);
      FocusControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      // The focus leaves with the activation (a message box over the form) and comes back to
      // the control that had it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        lastFocus_ = GetFocus();
      } else if (lastFocus_ != nullptr && IsChild(hwnd_, lastFocus_)) {
        SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (pointers_.Hourglass && pointers_.Apply(nullptr)) return TRUE;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_CLOSE:
      // The close box: closed without saving.
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      closed_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace

void RunSettingsForm(HINSTANCE instance, int dpi, settings::DialogModel& model, const SaveHandler& onSave,
                     const Pointers& pointers, const ShowMessage& showMessage) {
  Form form(instance, dpi, model, onSave, pointers, showMessage);
  form.Run();
}

}  // namespace platform::win32
