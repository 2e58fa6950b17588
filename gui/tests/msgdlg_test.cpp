// The message dialogs and the prompt interface driven through their widgets under the
// offscreen platform: a scripted user answers each modal dialog through the modal-dialog hook.
#include "gui/msgdlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "base/tests/tempdir.h"
#include "gui/tests/scripteduser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// --- the message dialogs and the prompt interface ---

struct AskCase {
  const char* name;
  std::vector<std::string> buttons;
  // The button texts the dialog is expected to show, in layout order; they differ from buttons
  // only when no buttons are passed.
  std::vector<std::string> shown;  // the dialog's buttons
  const char* click;               // null: the close box
  // The index Ask must return: the clicked button's position in buttons or, for the close box, the
  // last button's position.
  int answer;
};

class PromptsAskTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(PromptsAskTest, EachButtonGivesItsIndexAndTheCloseBoxTheCancellingOne) {
  const AskCase& c = GetParam();
  CScriptedUser user;
  std::vector<std::string> buttons;
  // The single scripted action records the buttons before answering, because the click or the
  // close ends the dialog.
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    if (c.click != nullptr) {
      Click(dialog, c.click);
    } else {
      // Closing without a button rejects the dialog, and Ask has to turn that into the index of
      // the last button.
      dialog->close();
    }
  });
  CDialogPrompts prompts;
  // The hook records the caption and text before running the action, so these checks hold in the
  // close-box cases too.
  EXPECT_EQ(prompts.Ask("Save it?", c.buttons), c.answer);
  EXPECT_THAT(user.captions, ElementsAre("Veltrix"));
  EXPECT_THAT(user.texts, ElementsAre("Save it?"));
  EXPECT_EQ(buttons, c.shown);
}

const std::vector<std::string> kYesNoCancel = {"Yes", "No", "Cancel"};
const std::vector<std::string> kOkCancel = {"OK", "Cancel"};

// Each case is named by its name field, so a failure reads as
// Dialogs/PromptsAskTest.ConfirmClosed; in NoButtons an empty list still shows one OK, and
// clicking it answers 0.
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
  // The expected text keeps the tags literally, and the CR LF pair has become a single line break.
  EXPECT_THAT(user.texts, ElementsAre("Order Alert: <b>IBM</b>\nBUY IBM 100 shares"));
  EXPECT_THAT(buttons, ElementsAre("Close"));
  // No scripted action is left over, so exactly one modal dialog was run.
  EXPECT_EQ(user.Pending(), 0u);
}

TEST(MessageDialogs, AMessageBoxIsTheToolkitsPlainBoxWithOk) {
  CScriptedUser user;
  std::vector<std::string> buttons;
  bool plainBox = false;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    // The dialog must be the toolkit's QMessageBox and not one of the program's dialogs; ShownText
    // also reads the text through that type.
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

TEST(MessageDialogs, ADialogTheUserNeverAnswersDoesNotBlock) {
  CScriptedUser user;  // no actions: every dialog is left open by the script
  CDialogPrompts prompts;
  prompts.ShowMessage("Nobody reads this");
  // No one answers the question, so RunModalDialog rejects it and Ask gives 2, the index of
  // Cancel.
  EXPECT_EQ(prompts.Ask("Really?", kYesNoCancel), 2);
  // Both dialogs were shown and recorded, including the message nobody closed.
  EXPECT_THAT(user.captions, ElementsAre("Veltrix", "Veltrix"));
}

TEST(MessageDialogs, WorkspaceErrorsShowTheirTextAndHelpKeepsTheDialogOpen) {
  std::vector<int> topics;
  // The handler records requested topics instead of opening help, and it captures topics by
  // reference, so it is reset with null right after Run and before any expectation.
  SetHelpTopicHandler([&](int topic) { topics.push_back(topic); });
  CScriptedUser user;
  std::vector<std::string> buttons;
  bool openAfterHelp = false;
  user.Then([&](QDialog* dialog) {
    buttons = ButtonTexts(dialog);
    Click(dialog, "Help");
    // Visibility is read between the two clicks: Help has to leave the dialog shown, while Close
    // then ends it.
    openAfterHelp = dialog->isVisible();
    Click(dialog, "Close");
  });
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
    // Codes 30000 to 30014, fifteen in all, must each have a text, while 29999 and 30015, just
    // outside the range, must give null.
    EXPECT_NE(WorkspaceMessageText(code), nullptr) << code;
  }
  EXPECT_STREQ(WorkspaceMessageText(30000), "Too many symbol windows in workspace");
  EXPECT_STREQ(WorkspaceMessageText(30014),
               "This file can not be opened, it may have unrecognized format.");
  EXPECT_EQ(WorkspaceMessageText(29999), nullptr);
  EXPECT_EQ(WorkspaceMessageText(30015), nullptr);
}

TEST(MessageDialogs, AModelessMessageDoesNotWaitAndGoesAwayWhenClosed) {
  // The QPointer becomes null once the dialog is deleted, which is how its self-deletion is
  // observed.
  QPointer<CMessageDlg> dialog = CMessageDlg::ShowModeless("Order Alert: submitted");
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->Text().toStdString(), "Order Alert: submitted");
  Click(dialog.data(), "Close");
  // Deletion on close is posted as a deferred delete; sending the posted DeferredDelete events
  // carries it out here without running an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

TEST(MessageDialogs, EveryDialogCanBeCapturedUnderItsCaption) {
  // Every capture is saved to the same file name inside the temporary folder, so each shot
  // overwrites the one before.
  CTempDir dir;
  CMessageDlg message("Saved.");
  CErrorDlg error(30012);
  CConfirmDlg confirm("Save?");
  COkCancelDlg okCancel("Go on?");
  const std::vector<std::pair<QDialog*, std::string>> dialogs = {{&message, "Veltrix"},
                                                                 {&error, "Veltrix Error"},
                                                                 {&confirm, "Veltrix"},
                                                                 {&okCancel, "Veltrix"}};
  for (const auto& [dialog, caption] : dialogs) {
    // These dialogs are shown directly rather than through RunModalDialog, so no scripted user is
    // involved.
    ExpectCapturedUnderCaption(dialog, caption, dir.File("shot.png"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A QApplication rather than a QGuiApplication, because the dialogs under test are widgets.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
