// Scratch folders and whole-file helpers for tests that work on real files.
#pragma once

#include <string>

// A fresh folder under /tmp, removed with everything in it.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  // Empty when the folder could not be made.
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  // Writes `content` to the file `name` in the folder and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string m_path;
};

// The bytes of a file ("" when it cannot be read).
std::string FileText(const std::string& path);
// Creates or replaces a file with `text`.
void PutFile(const std::string& path, const std::string& text);
