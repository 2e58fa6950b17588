// The program's dialogs driven through their widgets under the offscreen platform: a scripted
// user answers each modal dialog through the modal-dialog hook, by typing into its fields and
// clicking its buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <ctime>
#include <deque>
#include <functional>
#include <map>

#include "app/msgdlg.h"
#include "base/localtime.h"
#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/calendar.h"
#include "data/tests/testsupport.h"
#include "data/ui/holidaydlg.h"
#include "feed/accountsettings.h"
#include "feed/ui/logindlg.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The texts of a dialog's buttons, in layout order.
std::vector<std::string> ButtonTexts(QWidget* dialog) {
  // findChildren searches recursively in child order, which the tests take as the layout order;
  // the AskCase tables and the other button checks compare this list element by element, so a
  // change in the order the buttons are made changes the expected lists.
  std::vector<std::string> texts;
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    texts.push_back(button->text().toStdString());
  }
  return texts;
}

// Matches the whole button text exactly, so a text carrying a mnemonic ampersand would not match a
// plain name. When no button matches, the failure is non-fatal and names the caption, and the
// script goes on with the dialog unanswered.
void Click(QWidget* dialog, const char* text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(text)) {
      // click() runs the button's handlers before it returns, so a check made right after Click
      // sees the dialog's reaction.
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << text << " in " << dialog->windowTitle().toStdString();
}

// A toolkit message box gives its own text. Any other dialog must have a QLabel whose object name
// is "text"; without one the empty string is recorded, so text checks fail instead of crashing.
std::string ShownText(QWidget* dialog) {
  if (const auto* box = qobject_cast<QMessageBox*>(dialog)) return box->text().toStdString();
  const QLabel* label = dialog->findChild<QLabel*>(QStringLiteral("text"));
  return label != nullptr ? label->text().toStdString() : std::string();
}

// A user who answers the modal dialogs in turn: each opened dialog is recorded by its caption
// and gets the next scripted action; a dialog without one is left alone (and so rejected).
class CScriptedUser {
 public:
  using Action = std::function<void(QDialog*)>;
  // The hook captures this, so the user must outlive every dialog shown while it is installed; the
  // destructor clears it by passing null.
  CScriptedUser() {
    SetModalDialogHook([this](QDialog* dialog) {
      // Caption and text are recorded before the action runs, for every dialog, scripted or not,
      // so they describe the dialog as it opened.
      captions.push_back(dialog->windowTitle().toStdString());
      texts.push_back(ShownText(dialog));
      // With no action left, the dialog is left untouched; ADialogTheUserNeverAnswersDoesNotBlock
      // relies on such a dialog ending rejected.
      if (m_actions.empty()) return;
      // The action is moved out and popped before it is called, so an action that causes another
      // modal dialog leaves the next action at the front for that dialog.
      const Action action = std::move(m_actions.front());
      m_actions.pop_front();
      action(dialog);
    });
  }
  ~CScriptedUser() { SetModalDialogHook(nullptr); }
  // Actions are used first in, first out: one per opened dialog.
  void Then(Action action) { m_actions.push_back(std::move(action)); }
  // The text is captured as a pointer, so it must outlive the action; string literals do.
  void ThenClick(const char* button) {
    Then([button](QDialog* dialog) { Click(dialog, button); });
  }
  // Zero after a run shows that every scripted dialog did open and take its action.
  size_t Pending() const { return m_actions.size(); }

  // Includes dialogs that got no action; a test that reuses the user over several rounds clears it
  // between them.
  std::vector<std::string> captions;
  std::vector<std::string> texts;

 private:
  std::deque<Action> m_actions;
};

// --- the message dialogs and the prompt interface ---

struct AskCase {
  // Also the test's name suffix, so each value must be unique and usable as an identifier.
  const char* name;
  // The button texts handed to Ask.
  std::vector<std::string> buttons;
  std::vector<std::string> shown;  // the dialog's buttons
  const char* click;               // null: the close box
  // The index Ask must return: the clicked button's position in buttons, or for the close box the
  // last index, 2 of three buttons or 1 of two.
  int answer;
};

class PromptsAskTest : public ::testing::TestWithParam<AskCase> {};

// Ask blocks in its modal run until the hook's action clicks or closes the dialog, so the captured
// locals are still alive when the action writes them.
TEST_P(PromptsAskTest, EachButtonGivesItsIndexAndTheCloseBoxTheCancellingOne) {
  const AskCase& c = GetParam();
  CScriptedUser user;
  std::vector<std::string> buttons;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    if (c.click != nullptr) {
      Click(dialog, c.click);
    } else {
      // Same as the window's close box; the table expects the cancelling, last index from it.
      dialog->close();
    }
  });
  CDialogPrompts prompts;
  // One fixed question for every case, checked below as the recorded text.
  EXPECT_EQ(prompts.Ask("Save it?", c.buttons), c.answer);
  // Exactly one dialog opened, under the program's plain caption.
  EXPECT_THAT(user.captions, ElementsAre("Veltrix"));
  EXPECT_THAT(user.texts, ElementsAre("Save it?"));
  EXPECT_EQ(buttons, c.shown);
}

// Also used by ADialogTheUserNeverAnswersDoesNotBlock, where index 2 is Cancel.
const std::vector<std::string> kYesNoCancel = {"Yes", "No", "Cancel"};
const std::vector<std::string> kOkCancel = {"OK", "Cancel"};

// NoButtons shows that an empty list still gets one OK button, whose index is 0; the name
// generator takes AskCase::name.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, PromptsAskTest,
    ::testing::Values(
        AskCase{"ConfirmYes", kYesNoCancel, kYesNoCancel, "Yes", 0},
        AskCase{"ConfirmNo", kYesNoCancel, kYesNoCancel, "No", 1},
        AskCase{"ConfirmCancel", kYesNoCancel, kYesNoCancel, "Cancel", 2},
        AskCase{"ConfirmClosed", kYesNoCancel, kYesNoCancel, nullptr, 2},
        AskCase{"OkCancelOk", kOkCancel, kOkCancel, "OK", 0},
        AskCase{"OkCancelCancel", kOkCancel, kOkCancel, "Cancel", 1},
        AskCase{"OkCancelClosed", kOkCancel, kOkCancel, nullptr, 1},
        AskCase{"OtherButtons", {"Retry", "Skip", "Stop"}, {"Retry", "Skip", "Stop"}, "Skip", 1},
        AskCase{"OtherClosed", {"Retry", "Stop"}, {"Retry", "Stop"}, nullptr, 1},
        AskCase{"NoButtons", {}, {"OK"}, "OK", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageDialogs, AMessageShowsItsTextPlainlyWithOneCloseButton) {
  CScriptedUser user;
  std::vector<std::string> buttons;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    Click(dialog, "Close");
  });
  CDialogPrompts prompts;
  // A symbol from the feed is shown as it is, never as markup; CR LF line ends show as lines.
  prompts.ShowMessage("Order Alert: <b>IBM</b>\r\nBUY IBM 100 shares");
  EXPECT_THAT(user.captions, ElementsAre("Veltrix"));
  // The CR LF became one LF and the tags stay as literal characters, so the label shows plain
  // text.
  EXPECT_THAT(user.texts, ElementsAre("Order Alert: <b>IBM</b>\nBUY IBM 100 shares"));
  EXPECT_THAT(buttons, ElementsAre("Close"));
  // Zero pending proves the message opened and took its one action.
  EXPECT_EQ(user.Pending(), 0u);
}

TEST(MessageDialogs, AMessageBoxIsTheToolkitsPlainBoxWithOk) {
  CScriptedUser user;
  std::vector<std::string> buttons;
  bool plainBox = false;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    // Unlike ShowMessage, this must be a QMessageBox, whose text ShownText reads directly.
    plainBox = qobject_cast<QMessageBox*>(dialog) != nullptr;
    Click(dialog, "OK");
  });
  CDialogPrompts prompts;
  prompts.ShowMessageBox("The report window is already active.\r\n<i>x</i>");
  EXPECT_TRUE(plainBox);
  EXPECT_THAT(user.captions, ElementsAre("Veltrix"));
  EXPECT_THAT(user.texts, ElementsAre("The report window is already active.\n<i>x</i>"));
  EXPECT_THAT(buttons, ElementsAre("OK"));
  EXPECT_EQ(user.Pending(), 0u);
}

// Both calls return although nothing answers them; the unanswered Ask reports 2, the Cancel of the
// three buttons, as if rejected.
TEST(MessageDialogs, ADialogTheUserNeverAnswersDoesNotBlock) {
  CScriptedUser user;  // no actions: every dialog is left open by the script
  CDialogPrompts prompts;
  prompts.ShowMessage("Nobody reads this");
  EXPECT_EQ(prompts.Ask("Really?", kYesNoCancel), 2);
  EXPECT_THAT(user.captions, ElementsAre("Veltrix", "Veltrix"));
}

TEST(MessageDialogs, WorkspaceErrorsShowTheirTextAndHelpKeepsTheDialogOpen) {
  std::vector<int> topics;
  // Set before the dialog runs and cleared right after Run, so no later test calls a handler
  // holding this test's topics.
  SetHelpTopicHandler([&](int topic) { topics.push_back(topic); });
  CScriptedUser user;
  std::vector<std::string> buttons;
  bool openAfterHelp = false;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    // Help first, while the dialog stays open; Close then ends Run.
    Click(dialog, "Help");
    // Read straight after the synchronous click, so it shows Help did not close the dialog.
    openAfterHelp = dialog->isVisible();
    Click(dialog, "Close");
  });
  // The same code is the message looked up and the help topic the handler receives.
  CErrorDlg error(30004);
  error.Run();
  SetHelpTopicHandler(nullptr);
  EXPECT_THAT(user.captions, ElementsAre("Veltrix Error"));
  EXPECT_THAT(user.texts, ElementsAre("Workspace filenames have the form *.aws.  You may not "
                                      "choose a filename with a different extension."));
  EXPECT_THAT(buttons, ElementsAre("Close", "Help"));
  EXPECT_TRUE(openAfterHelp);
  EXPECT_THAT(topics, ElementsAre(30004));

  // Every code of the table has its text; others have none.
  for (int code = kFirstWorkspaceMessage; code <= kLastWorkspaceMessage; ++code) {
    EXPECT_NE(WorkspaceMessageText(code), nullptr) << code;
  }
  EXPECT_STREQ(WorkspaceMessageText(30000), "Too many symbol windows in workspace");
  EXPECT_STREQ(WorkspaceMessageText(30014),
               "This file can not be opened, it may have unrecognized format.");
  EXPECT_EQ(WorkspaceMessageText(29999), nullptr);
  EXPECT_EQ(WorkspaceMessageText(30015), nullptr);
}

TEST(MessageDialogs, AModelessMessageDoesNotWaitAndGoesAwayWhenClosed) {
  // ShowModeless returns at once; the QPointer turns null when the dialog is deleted.
  QPointer<CMessageDlg> dialog = CMessageDlg::ShowModeless("Order Alert: submitted");
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->Text().toStdString(), "Order Alert: submitted");
  Click(dialog.data(), "Close");
  // Runs the pending deferred deletions now, with no event loop turning, so the deletion expected
  // after Close has taken place before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

// Each dialog is shown, grabbed to an image and saved under the one reused file name, to check
// that it lays out and draws under the test platform.
TEST(MessageDialogs, EveryDialogCanBeCapturedUnderItsCaption) {
  CTempDir dir;
  CMessageDlg message("Saved.");
  CErrorDlg error(30012);
  CConfirmDlg confirm("Save?");
  COkCancelDlg okCancel("Go on?");
  CLoginDlg login;
  CHolidayDlg holidays(dir.File("Holidays"), &NoTradingDays());
  const std::vector<std::pair<QDialog*, std::string>> dialogs = {
      {&message, "Veltrix"},  {&error, "Veltrix Error"}, {&confirm, "Veltrix"},
      {&okCancel, "Veltrix"}, {&login, "Login"},         {&holidays, "Filter for no trading days"}};
  for (const auto& [dialog, caption] : dialogs) {
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), caption);
    const QImage shot = dialog->grab().toImage();
    EXPECT_FALSE(shot.isNull()) << caption;
    // A width over 100 pixels rules out an empty or collapsed window.
    EXPECT_GT(shot.width(), 100) << caption;
    EXPECT_TRUE(shot.save(QString::fromStdString(dir.File("shot.png")))) << caption;
    // Hidden again before the next dialog is shown.
    dialog->hide();
  }
}

// --- the "Login" dialog over the stored account ---

class LoginDialogTest : public ::testing::Test {
 protected:
  CTempDir m_dir;
  // Members are built in declaration order, so m_dir exists before the paths are taken from it.
  std::string m_iniPath = m_dir.File("Veltrix.conf");
  std::string m_passwordPath = m_dir.File("Veltrix.passwords");
  // Built from m_passwordPath, which is declared above it and so is already set.
  CPasswordFile m_passwords{m_passwordPath};
  CDialogPrompts m_prompts;
  // Declared before the dialog, so the dialog is destroyed first and the hook is still installed
  // while the dialog goes away.
  CScriptedUser m_user;
  CLoginDlg m_dialog;  // made once, as at start-up, and shown at every read

  // The prompts let the account loading's warnings open as dialogs the scripted user answers; they
  // are cleared before the members are destroyed.
  LoginDialogTest() { SetUserPrompts(&m_prompts); }
  ~LoginDialogTest() override { SetUserPrompts(nullptr); }

  // One read of the settings, as at a program start (force clear) or by "Change Password".
  CAccountSettings Load(bool force, bool* quit = nullptr) {
    // A fresh QSettings for each call reads the file anew, like a new program start. It writes
    // back when destroyed at the end of Load, so Ini() sees the stored values afterwards.
    QSettings settings(QString::fromStdString(m_iniPath), QSettings::IniFormat);
    CFeedAccount account(&settings, &m_passwords, &m_dialog);
    account.LoadAccountSettings(force);
    // Read while the account still exists; Settings() is likewise taken before it is destroyed.
    if (quit != nullptr) *quit = account.QuitRequested();
    return account.Settings();
  }

  // A missing field is a non-fatal failure and returns null, so the caller's next use of it fails
  // hard.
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
  // Clears the field, then types key by key, so the field's input filter acts on each character as
  // it would for a user; ThePortTakesDigitsOnly relies on this.
  static void Type(QDialog* dialog, const char* name, const char* text) {
    QLineEdit* field = Field(dialog, name);
    field->clear();
    QTest::keyClicks(field, QString::fromUtf8(text));
  }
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
  m_user.Then([&](QDialog* dialog) {
    // Collects the texts of all labels, buttons and group boxes, so the check below finds each
    // expected text wherever it sits.
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
      if (const auto* l = qobject_cast<const QLabel*>(w)) labels << l->text();
      if (const auto* b = qobject_cast<const QAbstractButton*>(w)) labels << b->text();
      if (const auto* g = qobject_cast<const QGroupBox*>(w)) labels << g->title();
    }
    // These read the boxes as the dialog opened, before TypeAccount changes them.
    savePasswords = Box(dialog, "m_savePasswords")->isChecked();
    dontShowAgain = Box(dialog, "m_dontShowAgain")->isChecked();
    hidden = Field(dialog, "m_mdcPassword")->echoMode() == QLineEdit::Password &&
             Field(dialog, "m_proxyPassword")->echoMode() == QLineEdit::Password;
    TypeAccount(dialog);
    Click(dialog, "OK");
  });
  // The first start: nothing is stored yet, and force is off.
  const CAccountSettings s = Load(false);
  EXPECT_THAT(m_user.captions, ElementsAre("Login"));
  for (const char* text :
       {"Feed", "Feed Username", "Feed Password", "Send Through Local Host",
        "Feed Proxy Settings (if required)", "Server", "SOCKS5 port", "proxy login userid",
        "proxy login password", "Be sure to leave the Server field blank to avoid using proxy",
        "Save passwords", "Don't show this dialog again", "OK", "QUIT"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  }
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
  // The password appears in neither file as plain text, yet the password store gives it back.
  EXPECT_THAT(Ini(), Not(HasSubstr("s3cret")));
  EXPECT_THAT(FileText(m_passwordPath), Not(HasSubstr("s3cret")));
  EXPECT_EQ(m_passwords.Read("mdcpassword").value_or(""), "s3cret!");
  EXPECT_EQ(m_passwords.Read("proxypw").value_or(""), "ppass");
  // The dialog lives on; the passwords do not stay in its fields.
  EXPECT_TRUE(m_dialog.findChild<QLineEdit*>("m_mdcPassword")->text().isEmpty());
  EXPECT_TRUE(m_dialog.findChild<QLineEdit*>("m_proxyPassword")->text().isEmpty());

  // The next start opens with the stored values.
  std::map<std::string, std::string> opened;
  // A second action for the second Load; the first was used by the first start.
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

// Typed key by key, "10x8-0" keeps only its digits, 1080, and the stored setting equals what the
// field shows.
TEST_F(LoginDialogTest, ThePortTakesDigitsOnly) {
  std::string port;
  m_user.Then([&](QDialog* dialog) {
    TypeAccount(dialog);
    Type(dialog, "m_proxyPort", "10x8-0");
    port = Field(dialog, "m_proxyPort")->text().toStdString();
    Click(dialog, "OK");
  });
  EXPECT_EQ(Load(false).proxyPort, "1080");
  EXPECT_EQ(port, "1080");
}

TEST_F(LoginDialogTest, ClearedSavePasswordsKeepsTheStoredOnesForLaterRuns) {
  m_user.Then([](QDialog* dialog) {
    TypeAccount(dialog);
    Click(dialog, "OK");
  });
  Load(false);
  m_user.Then([](QDialog* dialog) {
    // The second run types only a new password and clears Save passwords; the other fields keep
    // their stored values.
    Type(dialog, "m_mdcPassword", "typed-only");
    Box(dialog, "m_savePasswords")->setChecked(false);
    Click(dialog, "OK");
  });
  // The session uses the typed password while the store keeps the first run's one.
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
  // The cleared show-dialog setting is written as "no".
  EXPECT_THAT(Ini(), HasSubstr("mdcshowdialog=no"));
  // This Load opens no dialog yet still returns the stored password.
  EXPECT_EQ(Load(false).mdcPassword, "s3cret!");
  EXPECT_EQ(m_user.captions.size(), 1u);

  // "Change Password" shows it with the box cleared; OK leaves it cleared, so the dialog
  // comes back at the next start.
  bool boxOpenedSet = true;
  m_user.Then([&](QDialog* dialog) {
    boxOpenedSet = Box(dialog, "m_dontShowAgain")->isChecked();
    Click(dialog, "OK");
  });
  // Forced, as Change Password does, so the dialog appears despite the setting.
  Load(true);
  EXPECT_FALSE(boxOpenedSet);
  EXPECT_THAT(Ini(), HasSubstr("mdcshowdialog=yes"));
  m_user.ThenClick("OK");
  Load(false);
  // Three dialogs: the first start, Change Password, and the next ordinary start.
  EXPECT_EQ(m_user.captions.size(), 3u);
}

TEST_F(LoginDialogTest, QuitOrTheCloseBoxEndsTheProgramAndKeepsTheOpenedValues) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "QUIT");
    // Cleared each round so the checks see only this round's two dialogs.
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
    // Both rounds begin with nothing stored, because quitting stores nothing, so the settings stay
    // empty.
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
  // Only the user is typed; the password stays empty.
  m_user.Then([](QDialog* dialog) {
    Type(dialog, "m_mdcUser", "trader");
    Click(dialog, "OK");
  });
  m_user.ThenClick("OK");
  // Starts true so the check shows Load sets it to false.
  bool quit = true;
  EXPECT_EQ(Load(false, &quit).mdcUser, "trader");
  EXPECT_FALSE(quit);
  EXPECT_THAT(m_user.captions, ElementsAre("Login", "Veltrix"));
  EXPECT_THAT(m_user.texts[1], HasSubstr("The MDC Userid or password is invalid."));
}

// --- the "Filter for no trading days" dialog ---

class HolidayDialogTest : public ::testing::Test {
 protected:
  // Holds the local time zone fixed for the fixture's life, so Local() and the shown dates do not
  // depend on the machine.
  CZoneScope m_zone{"America/New_York"};
  CTempDir m_dir;
  std::string m_path = m_dir.File("Holidays");
  // The calendar the dialog reads at opening and changes only on OK.
  CNoTradingDays m_days;
  CScriptedUser m_user;
  CCallLog m_calls;

  static QListWidget* List(QDialog* dialog) {
    return dialog->findChild<QListWidget*>(QStringLiteral("list"));
  }
  static std::vector<std::string> Items(QDialog* dialog) {
    std::vector<std::string> items;
    QListWidget* list = List(dialog);
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
  }
  static void Pick(QDialog* dialog, int year, int month, int day) {
    dialog->findChild<QDateEdit*>(QStringLiteral("date"))->setDate(QDate(year, month, day));
  }
  // An ASSERT inside a void helper returns only from the helper, so the action goes on after a
  // failed find.
  static void Select(QDialog* dialog, const char* text) {
    QListWidget* list = List(dialog);
    const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list->setCurrentItem(found.first());
  }
  // The local dates of the entries in the file, in file order.
  std::vector<std::string> FileDays() const {
    CNoTradingDays file;
    file.Load(m_path);
    std::vector<std::string> days;
    for (const int32_t entry : file.Entries()) days.push_back(FormatLocalTime(entry, "%Y-%m-%d"));
    return days;
  }
  // Queues the action, then runs a fresh dialog over the fixture's file and calendar; true means
  // OK ended it, false Cancel.
  bool Run(CScriptedUser::Action action) {
    m_user.Then(std::move(action));
    CHolidayDlg dialog(m_path, &m_days);
    return dialog.Run();
  }
};

TEST_F(HolidayDialogTest, OpensWithTheFileSortedByTextAndTodayInThePicker) {
  PutFile(m_path, StrPrintf("%d\n%d\n%d\n", Local(2002, 7, 4, 12), Local(2002, 12, 25, 9, 30),
                            Local(2003, 1, 1)));
  m_days.Load(m_path);
  std::vector<std::string> items;
  QDate picked;
  EXPECT_FALSE(Run([&](QDialog* dialog) {
    items = Items(dialog);
    picked = dialog->findChild<QDateEdit*>(QStringLiteral("date"))->date();
    Click(dialog, "Cancel");
  }));
  // Sorted by text, not by date: "December" comes before "January", which comes before "July".
  EXPECT_THAT(items, ElementsAre("December 25, 2002", "January 01, 2003", "July 04, 2002"));
  const LocalFields today = LocalTimeFields(std::time(nullptr));
  // The picker opens on today's local date.
  EXPECT_EQ(picked, QDate(today.year, today.month, today.day));
  EXPECT_THAT(m_user.captions, ElementsAre("Filter for no trading days"));
}

TEST_F(HolidayDialogTest, AddAppendsANewDayAndOnlySelectsOneAlreadyListed) {
  PutFile(m_path, StrPrintf("%d\n%d\n", Local(2002, 12, 25), Local(2002, 7, 4, 15)));
  m_days.Load(m_path);
  CRecordingHost host(&m_calls);
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 5);
  set->AddBar(FlatBar(Local(2002, 7, 5, 9, 30), 10.0f));
  // Drops the calls made while the set was built, so only the dialog's own are checked.
  m_calls.clear();

  std::vector<std::string> afterRepeat;
  std::vector<std::string> afterAdds;
  std::string selected;
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    // July 4 was already listed, so Add left the list unchanged and only selected it.
    afterRepeat = Items(dialog);
    selected = List(dialog)->currentItem()->text().toStdString();
    Pick(dialog, 2002, 11, 28);
    Click(dialog, "Add");
    Pick(dialog, 2002, 1, 1);
    Click(dialog, "Add");
    afterAdds = Items(dialog);
    Click(dialog, "OK");
  }));
  EXPECT_THAT(afterRepeat, ElementsAre("December 25, 2002", "July 04, 2002"));
  EXPECT_THAT(afterAdds, ElementsAre("December 25, 2002", "January 01, 2002", "July 04, 2002",
                                     "November 28, 2002"));
  EXPECT_EQ(selected, "July 04, 2002");
  // The file keeps its order; new days go at the end.
  EXPECT_THAT(FileDays(), ElementsAre("2002-12-25", "2002-07-04", "2002-11-28", "2002-01-01"));
  EXPECT_EQ(m_days.Entries().size(), 4u);
  // The added day counts as a no-trading day at once in m_days.
  EXPECT_TRUE(m_days.IsNoTradingDay(Local(2002, 11, 28, 10), 570, 960));
  // Every chart is emptied and asked for again under the new calendar.
  EXPECT_EQ(set->GetCount(), 0);
  EXPECT_THAT(m_calls, ElementsAre(HasSubstr("request SYM")));
}

TEST_F(HolidayDialogTest, DeleteRemovesEveryEntryOfTheSelectedDay) {
  // The file lists July 4 twice, at two times of day.
  PutFile(m_path, StrPrintf("%d\n%d\n%d\n", Local(2002, 7, 4, 9), Local(2002, 12, 25),
                            Local(2002, 7, 4, 18)));
  std::vector<std::string> opened;
  std::vector<std::string> afterDelete;
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    opened = Items(dialog);
    Select(dialog, "July 04, 2002");
    Click(dialog, "Delete");
    afterDelete = Items(dialog);
    List(dialog)->clearSelection();
    Click(dialog, "Delete");  // nothing selected: nothing happens
    Click(dialog, "OK");
  }));
  // The two July 4 entries show as two identical items.
  EXPECT_THAT(opened, ElementsAre("December 25, 2002", "July 04, 2002", "July 04, 2002"));
  // One Delete removed both July 4 items.
  EXPECT_THAT(afterDelete, ElementsAre("December 25, 2002"));
  EXPECT_THAT(FileDays(), ElementsAre("2002-12-25"));
  EXPECT_FALSE(m_days.IsNoTradingDay(Local(2002, 7, 4, 12), 0, 1439));
}

TEST_F(HolidayDialogTest, CancelChangesNeitherTheFileNorTheListNorTheCharts) {
  const std::string text = StrPrintf("%d\n", Local(2002, 7, 4));
  PutFile(m_path, text);
  m_days.Load(m_path);
  CRecordingHost host(&m_calls);
  std::unique_ptr<CBarSet> set = MakeSet(BarInterval::Minutes, 5);
  set->AddBar(FlatBar(Local(2002, 7, 5, 9, 30), 10.0f));
  m_calls.clear();
  EXPECT_FALSE(Run([&](QDialog* dialog) {
    Pick(dialog, 2002, 11, 28);
    Click(dialog, "Add");
    Select(dialog, "July 04, 2002");
    Click(dialog, "Delete");
    Click(dialog, "Cancel");
  }));
  // The file is unchanged, byte for byte.
  EXPECT_EQ(FileText(m_path), text);
  EXPECT_EQ(m_days.Entries(), std::vector<int32_t>{Local(2002, 7, 4)});
  EXPECT_EQ(set->GetCount(), 1);
  EXPECT_THAT(m_calls, IsEmpty());
}

TEST_F(HolidayDialogTest, AMissingFileOpensEmptyAndOkWritesIt) {
  EXPECT_TRUE(Run([&](QDialog* dialog) {
    EXPECT_THAT(Items(dialog), IsEmpty());
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    Click(dialog, "OK");
  }));
  // One "%ld\n" line per entry: the day at the time of day the dialog opened.
  const std::string text = FileText(m_path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The only newline is the last character, so exactly one line was written.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_THAT(FileDays(), ElementsAre("2002-07-04"));
}

TEST_F(HolidayDialogTest, AFileThatCannotBeWrittenIsReportedAndTheListStillApplies) {
  // The folder does not exist, so writing the file on OK fails.
  m_path = m_dir.File("missing-folder/Holidays");
  m_user.Then([](QDialog* dialog) {
    Pick(dialog, 2002, 7, 4);
    Click(dialog, "Add");
    Click(dialog, "OK");
  });
  // Answers the error message that follows OK.
  m_user.ThenClick("Close");
  CHolidayDlg dialog(m_path, &m_days);
  // Run still reports OK although the write failed.
  EXPECT_TRUE(dialog.Run());
  EXPECT_THAT(m_user.captions, ElementsAre("Filter for no trading days", "Veltrix"));
  EXPECT_EQ(m_user.texts[1], "System error. Cannot write the no trading days file.");
  // The calendar in memory took the new day anyway.
  EXPECT_TRUE(m_days.IsNoTradingDay(Local(2002, 7, 4, 12), 0, 1439));
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication must exist before any widget; it is made before InitGoogleTest so that it removes
  // its own arguments from argv first.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
