// The "Login" dialog over the stored account, driven through its widgets under the offscreen
// platform by a scripted user.
#include "feed/ui/logindlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <map>

#include "base/tests/tempdir.h"
#include "feed/accountsettings.h"
#include "gui/msgdlg.h"
#include "gui/tests/scripteduser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// --- the "Login" dialog over the stored account ---

class LoginDialogTest : public ::testing::Test {
 protected:
  // Members are made in order: the temporary directory first, so the settings path, the password
  // path and the password file all point into it.
  CTempDir m_dir;
  std::string m_iniPath = m_dir.File("Veltrix.conf");
  std::string m_passwordPath = m_dir.File("Veltrix.passwords");
  CPasswordFile m_passwords{m_passwordPath};
  CDialogPrompts m_prompts;
  CScriptedUser m_user;
  CLoginDlg m_dialog;  // made once, as at start-up, and shown at every read

  // Prompts go to m_prompts for the life of the fixture and are unset in the destructor, so no
  // later test sees them.
  LoginDialogTest() { SetUserPrompts(&m_prompts); }
  ~LoginDialogTest() override { SetUserPrompts(nullptr); }

  // One read of the settings, as at a program start (force clear) or by "Change Password".
  CAccountSettings Load(bool force, bool* quit = nullptr) {
    // Each call opens a new QSettings and a new CFeedAccount over the same files, as separate
    // program runs would, while m_dialog is shared between them.
    QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
    CFeedAccount account(&settings, &m_passwords, &m_dialog);
    account.LoadAccountSettings(force);
    if (quit != nullptr) *quit = account.QuitRequested();
    return account.Settings();
  }

  // A missing widget fails the test through EXPECT_NE but is still returned as null.
  static QLineEdit* Field(QDialog* dialog, const char* name) {
    QLineEdit* field = dialog->findChild<QLineEdit*>(QString::fromUtf8(name));
    EXPECT_NE(field, nullptr) << name;
    return field;
  }
  static QCheckBox* Box(QDialog* dialog, const char* name) {
    QCheckBox* box = dialog->findChild<QCheckBox*>(QString::fromUtf8(name));
    EXPECT_NE(box, nullptr) << name;
    return box;
  }
  // Clearing first and then typing key by key lets the port validator judge each character.
  static void Type(QDialog* dialog, const char* name, const char* text) {
    QLineEdit* field = Field(dialog, name);
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(text));
  }
  // Fills every field, both passwords included, and sets the local-host box, so the result is a
  // complete account.
  static void TypeAccount(QDialog* dialog) {
    Type(dialog, "m_mdcUser", "trader");
    Type(dialog, "m_mdcPassword", "s3cret!");
    Type(dialog, "m_proxyServer", "proxy.example");
    Type(dialog, "m_proxyPort", "1081");
    Type(dialog, "m_proxyUser", "puser");
    Type(dialog, "m_proxyPassword", "ppass");
    Box(dialog, "m_useLocalHost")->setChecked(true);
  }
  std::string Ini() const { return FileText(m_iniPath); }
};

TEST_F(LoginDialogTest, FirstStartShowsEveryControlAndStoresWhatWasTyped) {
  QStringList labels;
  bool savePasswords = false;
  bool dontShowAgain = true;
  bool hidden = false;
  // The scripted user runs this when the dialog opens: it collects every label, button text and
  // group title, records the default box states, then types the account and clicks OK.
  m_user.Then([&](QDialog* dialog) {
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
      if (const auto* l = qobject_cast<const QLabel*>(w)) labels << l->text();
      if (const auto* b = qobject_cast<const QAbstractButton*>(w)) labels << b->text();
      if (const auto* g = qobject_cast<const QGroupBox*>(w)) labels << g->title();
    }
    savePasswords = Box(dialog, "m_savePasswords")->isChecked();
    dontShowAgain = Box(dialog, "m_dontShowAgain")->isChecked();
    hidden = Field(dialog, "m_mdcPassword")->echoMode() == QLineEdit::Password &&
             Field(dialog, "m_proxyPassword")->echoMode() == QLineEdit::Password;
    TypeAccount(dialog);
    Click(dialog, "OK");
  });
  const CAccountSettings s = Load(false);
  EXPECT_THAT(m_user.captions, ElementsAre("Login"));
  for (const char* text :
       {"Feed", "Feed Username", "Feed Password", "Send Through Local Host",
        "Feed Proxy Settings (if required)", "Server", "SOCKS5 port", "proxy login userid",
        "proxy login password", "Be sure to leave the Server field blank to avoid using proxy",
        "Save passwords", "Don't show this dialog again", "OK", "QUIT"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  }
  // On a first start passwords are saved and the dialog will be shown again.
  EXPECT_TRUE(savePasswords);
  EXPECT_FALSE(dontShowAgain);
  EXPECT_TRUE(hidden);

  EXPECT_EQ(s.mdcUser, "trader");
  EXPECT_EQ(s.mdcPassword, "s3cret!");
  EXPECT_EQ(s.proxyServer, "proxy.example");
  EXPECT_EQ(s.proxyPort, "1081");
  EXPECT_EQ(s.proxyUser, "puser");
  EXPECT_EQ(s.proxyPassword, "ppass");
  EXPECT_TRUE(s.useLocalHost);
  EXPECT_THAT(Ini(), HasSubstr("mdcusername=trader"));
  EXPECT_THAT(Ini(), HasSubstr("proxyport=1081"));
  EXPECT_THAT(Ini(), HasSubstr("mdcshowdialog=yes"));
  EXPECT_THAT(Ini(), HasSubstr("localhost=1"));
  // The password is found neither in the settings file nor as plain text in the password file, yet
  // Read gives it back.
  EXPECT_THAT(Ini(), Not(HasSubstr("s3cret")));
  EXPECT_THAT(FileText(m_passwordPath), Not(HasSubstr("s3cret")));
  EXPECT_EQ(m_passwords.Read("mdcpassword").value_or(""), "s3cret!");
  EXPECT_EQ(m_passwords.Read("proxypw").value_or(""), "ppass");
  // The dialog lives on; the passwords do not stay in its fields.
  EXPECT_TRUE(m_dialog.findChild<QLineEdit*>("m_mdcPassword")->text().isEmpty());
  EXPECT_TRUE(m_dialog.findChild<QLineEdit*>("m_proxyPassword")->text().isEmpty());

  // The next start opens with the stored values.
  std::map<std::string, std::string> opened;
  // A second read with the same dialog object opens with the values the first one stored.
  m_user.Then([&](QDialog* dialog) {
    for (const char* name : {"m_mdcUser", "m_mdcPassword", "m_proxyServer", "m_proxyPort",
                             "m_proxyUser", "m_proxyPassword"}) {
      opened[name] = Field(dialog, name)->text().toStdString();
    }
    Click(dialog, "OK");
  });
  Load(false);
  EXPECT_EQ(opened["m_mdcUser"], "trader");
  EXPECT_EQ(opened["m_mdcPassword"], "s3cret!");
  EXPECT_EQ(opened["m_proxyPort"], "1081");
  EXPECT_EQ(opened["m_proxyPassword"], "ppass");
}

TEST_F(LoginDialogTest, ThePortTakesDigitsOnly) {
  std::string port;
  m_user.Then([&](QDialog* dialog) {
    TypeAccount(dialog);
    Type(dialog, "m_proxyPort", "10x8-0");
    port = Field(dialog, "m_proxyPort")->text().toStdString();
    Click(dialog, "OK");
  });
  // The validator refuses x and -, so of "10x8-0" only 1080 is kept and stored.
  EXPECT_EQ(Load(false).proxyPort, "1080");
  EXPECT_EQ(port, "1080");
}

TEST_F(LoginDialogTest, ClearedSavePasswordsKeepsTheStoredOnesForLaterRuns) {
  m_user.Then([](QDialog* dialog) {
    TypeAccount(dialog);
    Click(dialog, "OK");
  });
  Load(false);
  // Clearing Save passwords makes the typed password the one this read returns, while the stored
  // one stays for later runs.
  m_user.Then([](QDialog* dialog) {
    Type(dialog, "m_mdcPassword", "typed-only");
    Box(dialog, "m_savePasswords")->setChecked(false);
    Click(dialog, "OK");
  });
  EXPECT_EQ(Load(false).mdcPassword, "typed-only");
  EXPECT_EQ(m_passwords.Read("mdcpassword").value_or(""), "s3cret!");
}

TEST_F(LoginDialogTest, DontShowAgainSkipsTheDialogUntilChangePassword) {
  m_user.Then([](QDialog* dialog) {
    TypeAccount(dialog);
    Box(dialog, "m_dontShowAgain")->setChecked(true);
    Click(dialog, "OK");
  });
  Load(false);
  EXPECT_THAT(Ini(), HasSubstr("mdcshowdialog=no"));
  // With the box set, the next plain read shows no dialog yet still returns the stored password,
  // so only one caption is recorded.
  EXPECT_EQ(Load(false).mdcPassword, "s3cret!");
  EXPECT_EQ(m_user.captions.size(), 1u);

  // "Change Password" shows it with the box cleared; OK leaves it cleared, so the dialog
  // comes back at the next start.
  bool boxOpenedSet = true;
  m_user.Then([&](QDialog* dialog) {
    boxOpenedSet = Box(dialog, "m_dontShowAgain")->isChecked();
    Click(dialog, "OK");
  });
  // force set to true, as Change Password does, shows the dialog although it was turned off.
  Load(true);
  EXPECT_FALSE(boxOpenedSet);
  EXPECT_THAT(Ini(), HasSubstr("mdcshowdialog=yes"));
  m_user.ThenClick("OK");
  Load(false);
  // The third caption shows that the dialog came back at the next plain read.
  EXPECT_EQ(m_user.captions.size(), 3u);
}

TEST_F(LoginDialogTest, QuitOrTheCloseBoxEndsTheProgramAndKeepsTheOpenedValues) {
  // Both ways of leaving the dialog run the same script: the account is typed but never taken,
  // since Take only runs on accept.
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "QUIT");
    m_user.captions.clear();
    m_user.texts.clear();
    m_user.Then([closeBox](QDialog* dialog) {
      TypeAccount(dialog);
      if (closeBox) {
        dialog->close();
      } else {
        Click(dialog, "QUIT");
      }
    });
    m_user.ThenClick("OK");  // the warning about the empty account, in the plain box
    bool quit = false;
    const CAccountSettings s = Load(false, &quit);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(s.mdcUser.empty());
    EXPECT_TRUE(s.mdcPassword.empty());
    EXPECT_THAT(m_user.captions, ElementsAre("Login", "Veltrix"));
    EXPECT_EQ(m_user.texts[1],
              "The MDC Userid or password is invalid.\nNo data will be downloaded unless this "
              "is corrected.\nUse Tools->Change Password to enter correct userid and password.");
  }
}

TEST_F(LoginDialogTest, AnEmptyPasswordAfterOkIsWarnedAndTheDialogStillCloses) {
  // Only a user name is typed; the empty password brings a warning, answered with OK, but the read
  // goes on with quit left false.
  m_user.Then([](QDialog* dialog) {
    Type(dialog, "m_mdcUser", "trader");
    Click(dialog, "OK");
  });
  m_user.ThenClick("OK");
  bool quit = true;
  EXPECT_EQ(Load(false, &quit).mdcUser, "trader");
  EXPECT_FALSE(quit);
  EXPECT_THAT(m_user.captions, ElementsAre("Login", "Veltrix"));
  EXPECT_THAT(m_user.texts[1], HasSubstr("The MDC Userid or password is invalid."));
}

// The dialog is made alone, without settings, and captured under its caption into a file in a
// temporary directory.
TEST(LoginDialog, CanBeCapturedUnderItsCaption) {
  CTempDir dir;
  CLoginDlg login;
  ExpectCapturedUnderCaption(&login, "Login", dir.File("shot.png"));
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before any widget, the fixture's dialog included, is made,
  // so it is created before the tests run.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
