// The single-instance lock: "Veltrix.lock" in the working folder, held open with an exclusive
// lock for as long as the program runs. Its content is never written; the file stays on disk
// after exit. User-interface thread only.
#pragma once

#include <string>

inline constexpr const char* kLockFileName = "Veltrix.lock";
inline constexpr const char* kAnotherCopyText =
    "There is another copy of Veltrix running"
    "\nNo more than one copy of Veltrix may run at a time.";
inline constexpr const char* kLogOpenFailedText =
    "Unable to open log file."
    "\nThere is possibly another instance running."
    "\nThe previous instance may not have completed closing down.";

// How taking the lock went.
enum class LockResult {
  Acquired,
  HeldByAnother,  // another instance (another process, or another CInstanceLock here) has it
  CannotOpen,     // the file could not be created or opened (a read-only or missing folder)
};

// The message for a lock file that cannot be opened in `folder`, with the system's reason.
std::string CannotOpenLockText(const std::string& folder, const std::string& reason);

class CInstanceLock {
 public:
  CInstanceLock() = default;
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;
  ~CInstanceLock();

  // Creates the lock file at `path` and takes the lock. A failure says whether another
  // instance holds the lock or the file itself could not be opened (Error() tells why).
  LockResult Acquire(const std::string& path);
  // The system's reason of the last CannotOpen ("" otherwise).
  const std::string& Error() const { return m_error; }
  // Lets a new instance start; the file is left in place.
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  std::string m_error;
};
