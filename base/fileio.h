// File helpers shared by every layer: atomic replacement of a file and reading a whole file.
// Any thread (each object is used by one thread at a time).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes a file under a temporary name beside the target and renames it over the target on
// Commit, so readers see either the old file or the complete new one, never a half-written
// one. A replaced file keeps its permissions. Without Commit (an error, or the object destroyed
// first) the temporary is removed and the target is left as it was.
class CAtomicFile {
 public:
  CAtomicFile() = default;
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;
  ~CAtomicFile();

  // The temporary is created with the permissions of the file it replaces, or `newFileMode`
  // (less the process's umask) when there is none yet; a private file is never readable by
  // others, not even for a moment.
  bool Open(const std::string& path, mode_t newFileMode = 0666);
  // Buffers and writes; false once any write has failed.
  bool Write(std::string_view bytes);
  bool Commit();
  void Abort();
  // The reason of the last failure ("" when none).
  const std::string& Error() const { return m_error; }

 private:
  bool WriteAll(std::string_view bytes);
  bool Flush();
  bool Fail(const char* what);

  std::string m_path;
  std::string m_tempPath;
  std::string m_buffer;
  int m_fd = -1;
  bool m_failed = false;
  std::string m_error;
};

// Replaces `path` with `bytes` atomically; false (and the old file intact) on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         mode_t newFileMode = 0666);

// The temporaries CAtomicFile makes are named "<target>.tmp<PID>.<N>". A process killed in the
// middle of a save leaves its temporary behind. RemoveStaleTemporaries deletes those in
// `folder` whose target name `isOwnTarget` accepts and whose process no longer runs; a
// temporary of a running process, or any other file, is left alone. Returns the names removed.
std::vector<std::string> RemoveStaleTemporaries(
    const std::string& folder, const std::function<bool(std::string_view target)>& isOwnTarget);

// A regular file mapped read-only into memory: the cheapest way to read a large file once.
class CMappedFile {
 public:
  CMappedFile() = default;
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;
  ~CMappedFile();

  // False when the file cannot be opened or mapped, or is not a regular file.
  bool Open(const std::string& path);
  // The content; valid until the object is destroyed or opened again.
  std::string_view Content() const { return m_content; }

 private:
  void Close();

  void* m_map = nullptr;
  size_t m_size = 0;
  std::string_view m_content;
};

// The whole content of a regular file, or empty when it cannot be opened or read or is not a
// regular file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The folder of the running program, without a trailing slash ("" when unknown, or when the
// program sits in the root folder).
std::string RunningProgramFolder();
