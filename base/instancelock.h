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

class CInstanceLock {
 public:
  CInstanceLock() = default;
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;
  ~CInstanceLock();

  // Creates the lock file at `path` and takes the lock. False when another instance (another
  // process, or another CInstanceLock in this one) holds it, or the file cannot be created.
  bool Acquire(const std::string& path);
  // Lets a new instance start; the file is left in place.
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};
