/*
 * Takes the single-instance lock with a non-blocking flock on a file it creates, and sorts each
 * failure into a LockResult, keeping the system's reason for CannotOpen.
 */
#include "base/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/strprintf.h"

std::string CannotOpenLockText(const std::string& folder, const std::string& reason) {
  return StrPrintf("Cannot open the lock file %s in the folder %s: %s.", kLockFileName,
                   folder.c_str(), reason.c_str());
}

CInstanceLock::~CInstanceLock() {
  Release();
}

LockResult CInstanceLock::Acquire(const std::string& path) {
  Release();
  m_error.clear();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    m_error = std::strerror(errno);
    return LockResult::CannotOpen;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; errno is saved
    // because close may change it.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return LockResult::HeldByAnother;
    m_error = std::strerror(error);
    return LockResult::CannotOpen;
  }
  // The lock file never holds anything; emptying it once we own it matches its creation.
  if (::ftruncate(fd, 0) != 0) {
    m_error = std::strerror(errno);
    ::close(fd);
    return LockResult::CannotOpen;
  }
  // The lock lasts as long as this descriptor is open; Release closes it, which ends the lock.
  m_fd = fd;
  return LockResult::Acquired;
}

void CInstanceLock::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}
