/*
 * Keeps a map from user name to SHA-512 crypt hash, loaded from a file of "user:hash" lines. Check
 * hashes the given password with the stored hash as the crypt setting and compares the result with
 * the stored hash. Hash draws a random salt, and AddAccount rewrites the file through an atomic
 * replacement, dropping the user's old line and appending the new one. Check can accept nobody
 * until a Load succeeds, since a failed load leaves the map empty.
 */
#include "mdc/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

#include "base/fileio.h"

namespace mdc {

namespace {

std::string CryptWith(const std::string& password, const std::string& setting) {
  auto data = std::make_unique<crypt_data>();
  // Crypt_r needs its crypt_data zeroed before first use; the struct is large, so it goes on the
  // heap rather than the stack.
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), setting.c_str(), data.get());
  // Crypt failure, or a result starting with '*', yields an empty string, which Check treats as a
  // mismatch.
  if (!out || out[0] == '*') return std::string();
  return out;
}

bool ConstantTimeEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Every byte pair is visited whatever the first difference; only a length difference returns
  // early.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool CAccounts::ValidUser(const std::string& user) {
  if (user.empty() || user.size() > 255) return false;
  for (unsigned char c : user) {
    if (c == ':' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool CAccounts::Load(const std::string& path, std::string* error) {
  // Cleared first, so every failing return below leaves no accounts.
  m_hashes.clear();
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) {
    *error = "cannot read the accounts file " + path;
    return false;
  }
  std::map<std::string, std::string> hashes;
  std::istringstream in(*text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The last colon splits the line, so the user name is everything before it; a line without a
    // colon gives an empty user and fails.
    const size_t colon = line.rfind(':');
    const std::string user = colon == std::string::npos ? "" : line.substr(0, colon);
    const std::string hash = colon == std::string::npos ? "" : line.substr(colon + 1);
    if (!ValidUser(user) || hash.compare(0, 3, "$6$") != 0) {
      *error = "line " + std::to_string(number) + " of " + path + " is not \"user:$6$...\"";
      return false;
    }
    // A later line for the same user replaces an earlier one.
    hashes[user] = hash;
  }
  m_hashes = std::move(hashes);
  return true;
}

bool CAccounts::Check(const std::string& user, const std::string& password) const {
  auto it = m_hashes.find(user);
  // An unknown user costs the same work as a wrong password, so the two cannot be told apart.
  static const std::string dummy = Hash("no such user");
  const std::string& stored = it == m_hashes.end() ? dummy : it->second;
  const std::string computed = CryptWith(password, stored);
  // The unknown-user path still runs crypt on the dummy hash but returns false.
  return it != m_hashes.end() && !computed.empty() && ConstantTimeEqual(computed, stored);
}

std::string CAccounts::Hash(const std::string& password) {
  static constexpr char kSaltChars[] =
      "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  unsigned char random[16] = {};
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && read(fd, random, sizeof random) == ssize_t(sizeof random);
  if (fd >= 0) close(fd);
  if (!ok) return std::string();
  std::string setting = "$6$";
  // Each of the 16 random bytes picks one of the 64 salt characters, giving a 16-character salt.
  for (unsigned char b : random) setting += kSaltChars[b % 64];
  return CryptWith(password, setting);
}

bool CAccounts::AddAccount(const std::string& path, const std::string& user,
                           const std::string& password, std::string* error) {
  if (!ValidUser(user)) {
    *error = "a user name is 1-255 characters without ':'";
    return false;
  }
  if (password.empty()) {
    *error = "the password is empty";
    return false;
  }
  const std::string hash = Hash(password);
  if (hash.empty()) {
    *error = "cannot make a password hash";
    return false;
  }
  std::string kept;
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
      *error = "cannot read " + path;
      return false;
    }
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Lines starting with "user:" are dropped, and so are blank lines; every kept line ends in a
      // newline.
      if (line.compare(0, user.size() + 1, user + ":") == 0) continue;  // replaced
      if (!line.empty()) kept += line + "\n";
    }
  } else {
    // A new file is readable by its owner only; the atomic replacement keeps that mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      *error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    // The empty file exists only to fix its mode before the atomic write fills it.
    close(fd);
  }
  if (!WriteFileAtomically(path, kept + user + ":" + hash + "\n")) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace mdc
