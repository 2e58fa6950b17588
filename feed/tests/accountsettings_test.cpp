/*
 * Tests how CFeedAccount loads, shows and stores account settings across program starts, using a
 * scripted login dialog and recorded prompts over a temporary settings file and password file.
 * Each Load call builds a fresh QSettings and account over the same files, so consecutive calls
 * stand for consecutive starts, while the dialog's counters and history keep running. The tests
 * check several things. Passwords must stay out of the settings file and in a file only the owner
 * can read. They also cover the don't-show-again and save-passwords choices, what a QUIT leaves,
 * how StoreTestAccount treats an account already stored, and the length limit on stored values.
 */
#include "feed/accountsettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <filesystem>
#include <functional>

#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "feed/feedtexts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The "Login" dialog with a scripted user: `edit` changes what the dialog shows; `ok` picks the
// button.
class CScriptedLogin final : public ILoginDialog {
 public:
  // Keeps a copy of what the dialog opened with and applies the script to a separate copy. It
  // writes back only on OK, so a QUIT leaves the caller's settings exactly as opened.
  bool Show(CAccountSettings* settings) override {
    ++shown;
    opened.push_back(*settings);
    CAccountSettings typed = *settings;
    if (edit) edit(&typed);
    if (ok) *settings = typed;
    return ok;
  }
  std::function<void(CAccountSettings*)> edit;
  // With no edit and ok left true, the dialog accepts whatever it was opened with.
  bool ok = true;
  int shown = 0;
  std::vector<CAccountSettings> opened;
};

class AccountSettingsTest : public ::testing::Test {
 protected:
  CTempDir m_dir;
  CRecordingPrompts m_prompts;
  std::string m_iniPath = m_dir.File("Veltrix.conf");
  std::string m_passwordPath = m_dir.File("Veltrix.passwords");
  CPasswordFile m_passwords{m_passwordPath};
  CScriptedLogin m_login;

  // One program start: a fresh settings store over the same files.
  CAccountSettings Load(bool force, bool* quit = nullptr) {
    // A new QSettings is made for each call and destroyed on return, which writes it out, so the
    // next start reads what this one stored.
    QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
    CFeedAccount account(&settings, &m_passwords, &m_login);
    account.LoadAccountSettings(force);
    if (quit != nullptr) *quit = account.QuitRequested();
    return account.Settings();
  }

  // Fills both passwords and the proxy fields, so the tests can check that none of them leak into
  // the settings file.
  static void TypeAccount(CAccountSettings* s) {
    s->mdcUser = "trader";
    s->mdcPassword = "s3cret!";
    s->proxyServer = "proxy.example";
    s->proxyUser = "puser";
    s->proxyPassword = "ppass";
    s->useLocalHost = true;
  }
};

TEST_F(AccountSettingsTest, FirstRunShowsTheDialogAndStoresWhatWasTyped) {
  m_login.edit = TypeAccount;
  const CAccountSettings first = Load(false);
  EXPECT_EQ(m_login.shown, 1);
  // The first dialog opens with save passwords already ticked.
  EXPECT_TRUE(m_login.opened[0].savePasswords);
  EXPECT_EQ(first.mdcPassword, "s3cret!");
  EXPECT_THAT(m_prompts.messages, IsEmpty());

  // Passwords are neither in the settings file nor readable in the password file, which only
  // the user may read.
  const std::string ini = FileText(m_iniPath);
  EXPECT_THAT(ini, HasSubstr("mdcusername=trader"));
  EXPECT_THAT(ini, HasSubstr("mdcshowdialog=yes"));
  EXPECT_THAT(ini, Not(HasSubstr("s3cret")));
  EXPECT_THAT(ini, Not(HasSubstr("ppass")));
  EXPECT_THAT(FileText(m_passwordPath), Not(HasSubstr("s3cret")));
  struct stat st {};
  ASSERT_EQ(stat(m_passwordPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The next start reads them back.
  m_login.edit = nullptr;
  const CAccountSettings second = Load(false);
  // opened[1] holds what the second start's dialog was filled with from the stored files.
  EXPECT_EQ(m_login.opened[1].mdcUser, "trader");
  EXPECT_EQ(m_login.opened[1].mdcPassword, "s3cret!");
  EXPECT_EQ(m_login.opened[1].proxyPassword, "ppass");
  EXPECT_TRUE(second.useLocalHost);
}

TEST_F(AccountSettingsTest, ClearedSavePasswordsKeepsTheStoredOnesButUsesTheTypedOnes) {
  m_login.edit = TypeAccount;
  Load(false);
  m_login.edit = [](CAccountSettings* s) {
    s->mdcPassword = "typed-only";
    s->savePasswords = false;
  };
  // A password typed with saving turned off is used for that run only. The next start's dialog
  // shows the one stored by the first start.
  EXPECT_EQ(Load(false).mdcPassword, "typed-only");
  m_login.edit = nullptr;
  Load(false);
  EXPECT_EQ(m_login.opened.back().mdcPassword, "s3cret!");
}

TEST_F(AccountSettingsTest, DontShowAgainSkipsTheDialogUntilChangePassword) {
  m_login.edit = [](CAccountSettings* s) {
    TypeAccount(s);
    s->dontShowAgain = true;
  };
  Load(false);
  EXPECT_THAT(FileText(m_iniPath), HasSubstr("mdcshowdialog=no"));
  m_login.edit = nullptr;
  // With don't-show-again stored, the second start skips the dialog and still returns the stored
  // password.
  const CAccountSettings skipped = Load(false);
  EXPECT_EQ(m_login.shown, 1);
  EXPECT_EQ(skipped.mdcPassword, "s3cret!");
  // "Change Password" shows it with the box cleared; OK without setting it again brings the
  // dialog back at the next start.
  Load(true);
  EXPECT_EQ(m_login.shown, 2);
  EXPECT_FALSE(m_login.opened[1].dontShowAgain);
  Load(false);
  EXPECT_EQ(m_login.shown, 3);
}

TEST_F(AccountSettingsTest, QuitKeepsTheOpenedValuesAndEmptyAccountsAreWarned) {
  m_login.ok = false;
  m_login.edit = TypeAccount;
  bool quit = false;
  // ok is false, so the typed values are thrown away; the account stays empty and the
  // empty-account warning follows.
  const CAccountSettings s = Load(false, &quit);
  EXPECT_TRUE(quit);
  EXPECT_TRUE(s.mdcUser.empty());
  EXPECT_THAT(m_prompts.messages,
              ElementsAre("The MDC Userid or password is invalid.\nNo data will be downloaded "
                          "unless this is corrected.\nUse Tools->Change Password to enter "
                          "correct userid and password."));
}

TEST_F(AccountSettingsTest, TheEmptyAccountWarningIsAPlainMessageBox) {
  m_login.ok = false;
  Load(false);
  // The one warning went through the plain message-box channel as well.
  EXPECT_EQ(m_prompts.boxes, m_prompts.messages);
  EXPECT_EQ(m_prompts.boxes.size(), 1u);
}

// "Change Password" reads the settings again on the one account object of the run: a QUIT
// there must not make a later OK look like a QUIT.
TEST_F(AccountSettingsTest, AnOkAfterAQuitIsAppliedAgain) {
  QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
  CFeedAccount account(&settings, &m_passwords, &m_login);
  m_login.ok = false;
  account.LoadAccountSettings(true);
  EXPECT_TRUE(account.QuitRequested());
  m_login.ok = true;
  m_login.edit = TypeAccount;
  // Same account object: this OK must clear the QUIT flag left by the call above.
  account.LoadAccountSettings(true);
  EXPECT_FALSE(account.QuitRequested());
  EXPECT_EQ(account.Settings().mdcPassword, "s3cret!");
}

TEST_F(AccountSettingsTest, TheTestAccountIsStoredUnlessAnotherAccountIs) {
  const struct {
    const char* what;
    const char* storedUser;      // "" none
    const char* storedPassword;  // "" none
    const char* password;        // the test account's
    TestAccountStore result;
    const char* userAfter;
    const char* passwordAfter;
    int dialogs;  // shown by the next start
  } cases[] = {
      {"first start", "", "", "pw1", TestAccountStore::Stored, "trader", "pw1", 0},
      {"same again", "trader", "pw1", "pw1", TestAccountStore::AlreadyStored, "trader", "pw1", 1},
      {"renewed password", "trader", "pw1", "pw2", TestAccountStore::Stored, "trader", "pw2", 0},
      {"a real account", "alice", "real", "pw1", TestAccountStore::OtherAccountKept, "alice",
       "real", 1},
  };
  // Each case starts with no files. When a stored account is wanted it is first set through the
  // dialog, which stays enabled. So dialogs is 0 where the test account was stored and 1 where
  // that earlier dialog setting still asks for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_iniPath);
    std::filesystem::remove(m_passwordPath);
    if (*c.storedUser != '\0') {
      // Stored by the dialog earlier, which keeps showing itself.
      m_login.ok = true;
      m_login.edit = [&c](CAccountSettings* s) {
        s->mdcUser = c.storedUser;
        s->mdcPassword = c.storedPassword;
      };
      Load(false);
      m_login.edit = nullptr;
    }
    {
      QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
      // The settings object is scoped so it is written out before the next Load opens the files.
      EXPECT_EQ(StoreTestAccount(&settings, &m_passwords, "trader", c.password), c.result);
    }
    // Reset so that dialogs counts only the start that follows the store.
    m_login.shown = 0;
    const CAccountSettings s = Load(false);
    EXPECT_EQ(m_login.shown, c.dialogs);
    EXPECT_EQ(s.mdcUser, c.userAfter);
    EXPECT_EQ(s.mdcPassword, c.passwordAfter);
  }
}

TEST_F(AccountSettingsTest, OverlongStoredValuesAreNotRead) {
  {
    QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
    // A 255-character value is over the limit and reads as empty; 254 characters is still read
    // whole.
    settings.setValue(kMdcUserValue, QString(255, 'u'));
    settings.setValue(kProxyServerValue, QString(254, 'p'));
  }
  Load(false);
  EXPECT_TRUE(m_login.opened[0].mdcUser.empty());
  EXPECT_EQ(m_login.opened[0].proxyServer.size(), 254u);
}

TEST_F(AccountSettingsTest, PasswordFileStaysPrivateEvenWhenLoosened) {
  ASSERT_TRUE(m_passwords.Write("mdcpassword", "one"));
  // The mode is loosened by hand between two writes; the test expects the second write to bring it
  // back to 0600.
  chmod(m_passwordPath.c_str(), 0644);
  ASSERT_TRUE(m_passwords.Write("proxypw", "two"));
  struct stat st {};
  ASSERT_EQ(stat(m_passwordPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(m_passwords.Read("mdcpassword").value_or(""), "one");
  EXPECT_EQ(m_passwords.Read("proxypw").value_or(""), "two");
  // A key never written reads as no value, not as an empty string.
  EXPECT_FALSE(m_passwords.Read("other").has_value());
}

// The file and the folders made for it are private from their creation: nothing is ever
// readable by another user, whatever the umask.
TEST_F(AccountSettingsTest, APasswordFileInANewFolderIsPrivateFromTheStart) {
  // Under umask 022, ordinary creation would give 0755 folders and a 0644 file; the test expects
  // 0700 and 0600 instead. The old mask is restored right after the write so other tests keep it.
  const mode_t oldMask = ::umask(022);
  const std::string folder = m_dir.File("config/Quenmark");
  CPasswordFile file(folder + "/Veltrix.passwords");
  ASSERT_TRUE(file.Write("mdcpassword", "one"));
  ::umask(oldMask);
  struct stat st {};
  for (const std::string& made : {m_dir.File("config"), folder}) {
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  ASSERT_EQ(stat((folder + "/Veltrix.passwords").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(file.Read("mdcpassword").value_or(""), "one");
}

}  // namespace
