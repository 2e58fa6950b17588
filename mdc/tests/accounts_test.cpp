/*
 * Checks CAccounts end to end. AddAccount writes a user's salted hash into an owner-only file and
 * never the plain password. Load reads such a file back, and Check matches a user and password
 * against what was loaded. A second AddAccount for the same user replaces that user's password and
 * keeps the other entries, so Load must run again before Check sees the change. Empty or broken
 * user names, empty passwords, missing files and plain-text entries are all refused.
 */
#include "mdc/accounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/tests/tempdir.h"

using namespace mdc;  // NOLINT: the stand-in under test

TEST(Accounts, StoresSaltedHashesAndChecksPasswords) {
  CTempDir dir;
  const std::string path = dir.File("accounts");
  std::string error;
  ASSERT_TRUE(CAccounts::AddAccount(path, "alice", "correct horse", &error)) << error;
  ASSERT_TRUE(CAccounts::AddAccount(path, "bob", "correct horse", &error)) << error;
  // The raw file text is searched directly: the password must not appear anywhere, and the first
  // entry must be the user name followed by the "$6$" prefix.
  const std::string text = FileText(path);
  EXPECT_EQ(text.find("correct horse"), std::string::npos);
  EXPECT_NE(text.find("alice:$6$"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits, leaving only the permission bits, which must be
  // read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  CAccounts accounts;
  ASSERT_TRUE(accounts.Load(path, &error)) << error;
  EXPECT_EQ(accounts.Count(), 2u);
  // The same password under two salts gives two different hashes.
  const size_t a = text.find("alice:"), b = text.find("bob:");
  // Offsets 6 and 4 are the lengths of the two "name:" prefixes, so each 30-character slice starts
  // at that entry's hash; equal passwords must still give different slices.
  EXPECT_NE(text.substr(a + 6, 30), text.substr(b + 4, 30));

  struct Case {
    const char* user;
    const char* password;
    bool ok;
  };
  // Only the exact user and password pass: a trailing space, an empty password, an unknown user
  // and an empty user all fail.
  for (const Case& c : {Case{"alice", "correct horse", true}, Case{"bob", "correct horse", true},
                        Case{"alice", "correct horse ", false}, Case{"alice", "", false},
                        Case{"carol", "correct horse", false}, Case{"", "", false}}) {
    EXPECT_EQ(accounts.Check(c.user, c.password), c.ok) << c.user << "/" << c.password;
  }

  // Replacing a password keeps the other account.
  ASSERT_TRUE(CAccounts::AddAccount(path, "alice", "new one", &error));
  // Load runs again because the loaded table still holds the hashes read before the replacement.
  ASSERT_TRUE(accounts.Load(path, &error));
  EXPECT_EQ(accounts.Count(), 2u);
  EXPECT_TRUE(accounts.Check("alice", "new one"));
  EXPECT_FALSE(accounts.Check("alice", "correct horse"));
  EXPECT_TRUE(accounts.Check("bob", "correct horse"));
}

TEST(Accounts, RefusesBadNamesAndBadFiles) {
  CTempDir dir;
  std::string error;
  for (const char* user : {"", "a:b", "line\nbreak"}) {
    // An empty name, a colon inside the name or a line break inside it each make AddAccount fail.
    EXPECT_FALSE(CAccounts::AddAccount(dir.File("x"), user, "pw", &error)) << user;
  }
  EXPECT_FALSE(CAccounts::AddAccount(dir.File("x"), "user", "", &error));
  CAccounts accounts;
  EXPECT_FALSE(accounts.Load(dir.File("missing"), &error));
  const std::string plain = dir.Write("plain", "alice:secret\n");
  // A line whose second field is a plain password instead of a hash fails the whole load, and the
  // checks after it show that nothing from that file was kept.
  EXPECT_FALSE(accounts.Load(plain, &error));
  EXPECT_EQ(accounts.Count(), 0u);
  EXPECT_FALSE(accounts.Check("alice", "secret"));
}
