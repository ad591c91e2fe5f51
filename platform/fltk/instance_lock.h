#pragma once
// App.PrevInstance: a per-user lock that the kernel releases when its holder dies, so a crashed
// saver never blocks the next start.

#include <string>

namespace platform::fltk {

/// The lock file's name inside the private folder.
inline constexpr const char* InstanceLockName = "vornel.lock";

/// Takes the per-user instance lock for the life of this object (normally the process).
class InstanceLock {
 public:
  /// Tries the lock in xdgRuntimeDir when that is a folder of this user with mode 0700, else in
  /// tmpRoot/vornel-<uid>, created with mode 0700. A folder that is not safe (not a real folder,
  /// another owner, writable by group or others) is not used: then no lock is taken and no other
  /// instance is reported, since a start must never be blocked by a folder someone else holds.
  InstanceLock(const char* xdgRuntimeDir, const std::string& tmpRoot);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  /// True when another process of this user held the lock when this one tried.
  bool OtherInstance() const { return otherInstance_; }
  /// The folder that holds the lock file; empty when no safe folder was found.
  const std::string& Folder() const { return folder_; }
  /// True while this object holds the lock.
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool otherInstance_ = false;
  std::string folder_;
};

}  // namespace platform::fltk
