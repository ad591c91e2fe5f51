// The window veto's hook, a DLL so that the system can load it into every process of the
// desktop (see veto.cpp): refuses the creation of each window of the class named in the
// environment variable VORNEL_VETO_CLASS, giving "not enough memory" as the reason, as a
// system out of window resources would refuse it. Every other window is made as usual.

#include <windows.h>

extern "C" __declspec(dllexport) LRESULT CALLBACK VetoHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    wchar_t refused[64] = L"";
    wchar_t name[64] = L"";
    if (GetEnvironmentVariableW(L"VORNEL_VETO_CLASS", refused, 64) > 0 &&
        GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64) > 0 && lstrcmpiW(name, refused) == 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
