#include "platform/fltk/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

InstanceLock::InstanceLock(const char* xdgRuntimeDir, const std::string& tmpRoot) {
  int dirFd = OpenRuntimeDir(xdgRuntimeDir);
  if (dirFd >= 0) {
    folder_ = xdgRuntimeDir;
  } else {
    const std::string fallback = tmpRoot + "/vornel-" + std::to_string(getuid());
    dirFd = OpenTmpFolder(fallback);
    if (dirFd < 0) return;
    folder_ = fallback;
  }
  const int fd = openat(dirFd, InstanceLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  close(dirFd);
  if (fd < 0) return;
  // flock belongs to the open file description: the kernel drops it when the process ends, by
  // whatever means, and a second open of the file (even in this process) cannot take it.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return;
  }
  otherInstance_ = errno == EWOULDBLOCK;
  close(fd);
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform::fltk
