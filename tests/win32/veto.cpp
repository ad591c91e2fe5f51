// vornel-veto: runs a program while the system refuses to make the windows of one class, for
// the end-to-end tests of what the program does then.
//
//   vornel-veto CLASS PROGRAM [ARGUMENTS...]
//
// Installs the hook of vornel-veto-hook.dll (beside this program) for the whole desktop, runs
// the program with VORNEL_VETO_CLASS=CLASS in its environment, and ends with its exit status.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as the C run time's parser reads it back: quoted, with backslashes before a
// quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vornel-veto CLASS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetModuleFileNameW(nullptr, folder.data(), static_cast<DWORD>(folder.size())));
  folder.resize(folder.find_last_of(L"\\/") + 1);
  const HMODULE dll = LoadLibraryW((folder + L"vornel-veto-hook.dll").c_str());
  // Through the generic function pointer type, which any function pointer converts from.
  const auto hook = dll != nullptr
                        ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "VetoHook")))
                        : nullptr;
  const HHOOK installed = hook != nullptr ? SetWindowsHookExW(WH_CBT, hook, dll, 0) : nullptr;
  if (installed == nullptr) {
    std::fprintf(stderr, "vornel-veto: cannot install the hook (error %lu)\n", GetLastError());
    return 2;
  }
  SetEnvironmentVariableW(L"VORNEL_VETO_CLASS", argv[1]);

  std::wstring command = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "vornel-veto: cannot start the program (error %lu)\n", GetLastError());
    return 2;
  }
  // Messages are served meanwhile: a thread that holds a hook must not stop the desktop.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD status = 2;
  GetExitCodeProcess(process.hProcess, &status);
  UnhookWindowsHookEx(installed);
  return static_cast<int>(status);
}
