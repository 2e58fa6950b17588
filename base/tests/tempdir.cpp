/*
 * Gives each CTempDir its own new folder under /tmp, which its destructor deletes along with
 * everything in it, and provides whole-file read and replace helpers for paths inside it.
 */
#include "base/tests/tempdir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

CTempDir::CTempDir() {
  // mkdtemp fills in the trailing XXXXXX of the pattern in place; if it fails, m_path stays empty,
  // which Path() reports.
  char pattern[] = "/tmp/veltrix-test-XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) m_path = made;
}

CTempDir::~CTempDir() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

std::string CTempDir::Write(const std::string& name, const std::string& content) const {
  const std::string path = File(name);
  PutFile(path, content);
  return path;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty range, so
  // "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
