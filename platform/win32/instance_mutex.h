#pragma once
// App.PrevInstance on Win32: a named mutex per user in the session's namespace.

#include "platform/win32/windows_api.h"

#include <string>

namespace platform::win32 {

/// "Local\Vornel-" followed by the user's security identifier (the user name when the
/// identifier cannot be read): one name per user and session.
std::wstring InstanceMutexName();

/// Creates or opens the mutex at construction and holds it for the life of the process.
class InstanceMutex {
 public:
  explicit InstanceMutex(const std::wstring& name);
  ~InstanceMutex();
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  /// True when the mutex already existed: another instance was running when this one started.
  bool OtherInstance() const { return otherInstance_; }

 private:
  HANDLE mutex_ = nullptr;
  bool otherInstance_ = false;
};

}  // namespace platform::win32
