#include "platform/win32/instance_mutex.h"

#include <sddl.h>

#include <vector>

namespace platform::win32 {
namespace {

std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::wstring sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(user->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

std::wstring UserName() {
  wchar_t name[257] = {};
  DWORD size = static_cast<DWORD>(std::size(name));
  if (!GetUserNameW(name, &size)) return L"unknown";
  // A backslash would name a further namespace; user names hold none, but the mutex name must.
  std::wstring text(name);
  for (wchar_t& c : text) {
    if (c == L'\\') c = L'_';
  }
  return text;
}

}  // namespace

std::wstring InstanceMutexName() {
  std::wstring who = UserSid();
  if (who.empty()) who = UserName();
  return L"Local\\Vornel-" + who;
}

InstanceMutex::InstanceMutex(const std::wstring& name) {
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  // ERROR_ALREADY_EXISTS: opened, not created. Access denied: it exists, made by a process of
  // higher integrity (an elevated copy); that too is another instance.
  const DWORD error = GetLastError();
  otherInstance_ = (mutex_ != nullptr && error == ERROR_ALREADY_EXISTS) || (mutex_ == nullptr && error == ERROR_ACCESS_DENIED);
}

InstanceMutex::~InstanceMutex() {
  if (mutex_ != nullptr) CloseHandle(mutex_);
}

}  // namespace platform::win32
