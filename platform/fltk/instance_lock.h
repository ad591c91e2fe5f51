#pragma once
// App.PrevInstance: per-user locks that the kernel releases when their holder dies, so a crashed
// saver never blocks the next start. A copy in a window of its own ends when any other copy of
// this user runs; a copy in a host's window only when another holds that same window, since
// XScreenSaver starts one per monitor and would show a copy that ends as crashed.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::fltk {

/// The lock file's name inside the private folder: held by the copies in windows of their own.
inline constexpr const char* InstanceLockName = "vornel.lock";
/// The file whose first byte every copy in a host's window holds shared, so that a copy in a
/// window of its own sees that one runs.
inline constexpr const char* HostCopiesLockName = "vornel-hosts.lock";

/// A host's window: the X display that holds it (as the X connection names it) and its id.
struct HostWindowKey {
  std::string Display;
  std::uint32_t Window = 0;
};

/// The file, inside the private folder, in which the copies for windows of this display lock
/// one byte each, at the window's id. The screen number is left out (window ids are unique
/// across a server's screens) and characters that a file name should not hold are escaped.
std::string HostWindowLockName(const std::string& display);

/// What keeps a copy out: nobody, a copy in a window of its own, a copy in a host's window (any,
/// seen by a copy in a window of its own), or a copy in the same host's window.
enum class OtherCopy { Nobody, OwnWindow, HostWindow, SameHostWindow };

/// The pid that /proc/locks (its text given) shows holding a flock lock on the file of that
/// device and inode; 0 when none is shown (another pid namespace shows 0, too).
int FlockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long long inode);

/// Takes the instance lock for the life of this object (normally the process).
class InstanceLock {
 public:
  /// Tries the lock in xdgRuntimeDir when that is a folder of this user with mode 0700, else in
  /// tmpRoot/vornel-<uid>, created with mode 0700. A folder that is not safe (not a real folder,
  /// another owner, writable by group or others) is not used: then no lock is taken and no other
  /// instance is reported, since a start must never be blocked by a folder someone else holds.
  /// Without hostWindow the copy is in a window of its own; with it, in that host's window.
  InstanceLock(const char* xdgRuntimeDir, const std::string& tmpRoot,
               const std::optional<HostWindowKey>& hostWindow = std::nullopt);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  /// True when a process of this user that counts as another instance held a lock when this
  /// one tried.
  bool OtherInstance() const { return found_ != OtherCopy::Nobody; }
  /// Which kind of copy that was (Nobody when OtherInstance is false).
  OtherCopy Found() const { return found_; }
  /// The other copy's pid where the lock tells it (a copy in a window of its own holds a flock
  /// lock, which /proc/locks shows with its holder); 0 where it does not (the byte locks of the
  /// hosts' copies show no holder).
  int HolderPid() const { return holderPid_; }
  /// The folder that holds the lock file; empty when no safe folder was found.
  const std::string& Folder() const { return folder_; }
  /// True while this object holds the lock.
  bool Held() const { return fd_ >= 0; }

 private:
  void TakeOwnWindowLock(int dirFd);
  void TakeHostWindowLock(int dirFd, const HostWindowKey& key);

  int fd_ = -1;
  int hostCopiesFd_ = -1;
  OtherCopy found_ = OtherCopy::Nobody;
  int holderPid_ = 0;
  std::string folder_;
};

/// The one line that tells a person at a terminal why this copy ends at once: which copy holds
/// the place (its pid where known). hostWindow: this copy's host's window, if any.
std::string OtherInstanceText(const InstanceLock& lock, const std::optional<HostWindowKey>& hostWindow);

}  // namespace platform::fltk
