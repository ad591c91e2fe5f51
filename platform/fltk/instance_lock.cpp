#include "platform/fltk/instance_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace platform::fltk {
namespace {

// The checks are made on an open descriptor (fstat), and the lock file is opened relative to it,
// so nobody can swap the folder for another between the check and the use.
int OpenRuntimeDir(const char* path) {
  if (path == nullptr || *path != '/') return -1;
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // The XDG base directory rules: owned by the user, mode exactly 0700.
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 07777) != 0700) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenTmpFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW: a symbolic link planted under the shared folder is refused, not followed.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One byte of a file, locked with an open-file-description lock: like flock, it belongs to this
// open of the file (a second open, even in this process, conflicts with it) and the kernel drops
// it when the process ends; unlike flock, one file holds a lock per window.
struct flock OneByteLock(short type, std::uint64_t offset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = 1;
  return range;
}

int OpenLockFile(int dirFd, const std::string& name) {
  return openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool IsDigits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The holder of the flock lock on the open file fd, from /proc/locks.
int FlockHolderOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  const int locks = open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (locks < 0) return 0;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(locks, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(locks);
  return FlockHolderPid(text, major(st.st_dev), minor(st.st_dev), st.st_ino);
}

}  // namespace

int FlockHolderPid(const std::string& procLocks, unsigned major, unsigned minor, unsigned long long inode) {
  // "1: FLOCK  ADVISORY  WRITE 1141 fe:00:10952827 0 EOF"; a waiter's line has "->" after its
  // number, and the device is the kernel's major and minor in hexadecimal.
  std::istringstream lines(procLocks);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    std::size_t at = 1;
    if (at < f.size() && f[at] == "->") continue;
    if (at + 4 >= f.size() || f[at] != "FLOCK") continue;
    unsigned fileMajor = 0, fileMinor = 0;
    unsigned long long fileInode = 0;
    char end = 0;
    if (std::sscanf(f[at + 4].c_str(), "%x:%x:%llu%c", &fileMajor, &fileMinor, &fileInode, &end) != 3) continue;
    if (fileMajor != major || fileMinor != minor || fileInode != inode) continue;
    const int pid = std::atoi(f[at + 3].c_str());
    return pid > 0 ? pid : 0;
  }
  return 0;
}

std::string HostWindowLockName(const std::string& display) {
  // "host:display.screen": the same server under another screen number is the same server.
  // Other spellings of one server ("unix:0" for ":0") are not merged: a host gives all of its
  // copies the same name.
  std::string server = display;
  const std::size_t colon = server.rfind(':');
  if (colon != std::string::npos) {
    const std::size_t dot = server.find('.', colon);
    if (dot != std::string::npos && IsDigits(server.substr(dot + 1))) server.resize(dot);
  }
  std::string name = "vornel-host-";
  for (const char c : server) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (plain) {
      name += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    }
  }
  return name + ".lock";
}

InstanceLock::InstanceLock(const char* xdgRuntimeDir, const std::string& tmpRoot,
                           const std::optional<HostWindowKey>& hostWindow) {
  int dirFd = OpenRuntimeDir(xdgRuntimeDir);
  if (dirFd >= 0) {
    folder_ = xdgRuntimeDir;
  } else {
    const std::string fallback = tmpRoot + "/vornel-" + std::to_string(getuid());
    dirFd = OpenTmpFolder(fallback);
    if (dirFd < 0) return;
    folder_ = fallback;
  }
  if (hostWindow) TakeHostWindowLock(dirFd, *hostWindow);
  else TakeOwnWindowLock(dirFd);
  close(dirFd);
}

void InstanceLock::TakeOwnWindowLock(int dirFd) {
  const int fd = OpenLockFile(dirFd, InstanceLockName);
  if (fd < 0) return;
  // flock belongs to the open file description: the kernel drops it when the process ends, by
  // whatever means, and a second open of the file (even in this process) cannot take it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      found_ = OtherCopy::OwnWindow;
      holderPid_ = FlockHolderOf(fd);
    }
    close(fd);
    return;
  }
  // A copy in a host's window is another instance too. Only asked, never taken: a host's copy
  // starting at this moment must not find the byte held by a mere question.
  const int hosts = OpenLockFile(dirFd, HostCopiesLockName);
  if (hosts >= 0) {
    struct flock probe = OneByteLock(F_WRLCK, 0);
    if (fcntl(hosts, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) found_ = OtherCopy::HostWindow;
    close(hosts);
  }
  if (OtherInstance()) {
    close(fd);
    return;
  }
  fd_ = fd;
}

void InstanceLock::TakeHostWindowLock(int dirFd, const HostWindowKey& key) {
  // First the byte that every host's copy shares (nobody takes it exclusively, so holding it
  // cannot fail for being held), so that no moment passes in which this copy holds its window
  // but a copy in a window of its own would not see it. Should it fail otherwise, the copy runs
  // anyway: only a copy in a window of its own would then miss it.
  hostCopiesFd_ = OpenLockFile(dirFd, HostCopiesLockName);
  if (hostCopiesFd_ >= 0) {
    struct flock shared = OneByteLock(F_RDLCK, 0);
    if (fcntl(hostCopiesFd_, F_OFD_SETLK, &shared) != 0) {
      close(hostCopiesFd_);
      hostCopiesFd_ = -1;
    }
  }
  const int fd = OpenLockFile(dirFd, HostWindowLockName(key.Display));
  if (fd < 0) return;
  struct flock window = OneByteLock(F_WRLCK, key.Window);
  if (fcntl(fd, F_OFD_SETLK, &window) != 0) {
    if (errno == EAGAIN || errno == EACCES) found_ = OtherCopy::SameHostWindow;
    close(fd);
    // A second copy holds nothing: the running one stands for the host's copies.
    if (hostCopiesFd_ >= 0) close(hostCopiesFd_);
    hostCopiesFd_ = -1;
    return;
  }
  fd_ = fd;
}

std::string OtherInstanceText(const InstanceLock& lock, const std::optional<HostWindowKey>& hostWindow) {
  const std::string ends = "; this one ends";
  switch (lock.Found()) {
    case OtherCopy::Nobody:
      return {};
    case OtherCopy::OwnWindow:
      if (lock.HolderPid() > 0) return "another copy of Vornel runs (pid " + std::to_string(lock.HolderPid()) + ")" + ends;
      return "another copy of Vornel runs" + ends;
    case OtherCopy::HostWindow:
      return "a copy of Vornel runs in a host's window (XScreenSaver's screen or its settings' preview)" + ends;
    case OtherCopy::SameHostWindow: {
      char id[16];
      std::snprintf(id, sizeof id, "0x%x", hostWindow ? hostWindow->Window : 0u);
      return "another copy of Vornel draws in window " + std::string(id) + " of display " +
             (hostWindow ? hostWindow->Display : std::string()) + ends;
    }
  }
  return {};
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
  if (hostCopiesFd_ >= 0) close(hostCopiesFd_);
}

}  // namespace platform::fltk
