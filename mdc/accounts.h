// The account file of mdcd: one line per account, "user:hash", where the hash is a salted
// SHA-512 crypt hash ("$6$salt$..."). Passwords never reach the disk or the log. One thread at
// a time.
#pragma once

#include <map>
#include <string>

namespace mdc {

class CAccounts {
 public:
  // Reads the file. False with `error` set when it cannot be read or a line is malformed; the
  // accounts are then empty, so every log-on is refused.
  bool Load(const std::string& path, std::string* error);
  size_t Count() const { return m_hashes.size(); }
  // True when the user exists and the password matches. Takes as long for an unknown user.
  bool Check(const std::string& user, const std::string& password) const;

  // A user name fits the file: 1-255 characters, none of them ':' or a control character.
  static bool ValidUser(const std::string& user);
  // A fresh salted hash of the password.
  static std::string Hash(const std::string& password);
  // Adds or replaces the account in the file (created with mode 0600 when missing), written
  // atomically. False with `error` set on failure; the file is then unchanged.
  static bool AddAccount(const std::string& path, const std::string& user,
                         const std::string& password, std::string* error);

 private:
  std::map<std::string, std::string> m_hashes;
};

}  // namespace mdc
