// The message and question dialogs every window uses, and the prompt interface of the core
// shown through them:
//   CMessageDlg  caption "Veltrix", the text and one "Close" button (modal or modeless);
//   CErrorDlg    caption "Veltrix Error", a workspace message by its code, "Close" and "Help";
//   CConfirmDlg  caption "Veltrix", a question with "Yes", "No" and "Cancel";
//   COkCancelDlg caption "Veltrix", a question with "OK" (go on) and "Cancel";
//   ShowPlainMessageBox: the toolkit's plain message box, caption "Veltrix", the text and "OK".
// The modal dialogs here run through RunModalDialog, which a test can answer; the program's
// other modal dialogs can run through it as well.
// Texts are shown as plain text, never interpreted as markup.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "base/prompts.h"
#include "gui/helpwindow.h"  // where "Help" of CErrorDlg leads

class QLabel;
class QPushButton;

inline constexpr const char* kMessageCaption = "Veltrix";
inline constexpr const char* kErrorCaption = "Veltrix Error";
inline constexpr const char* kCloseButtonText = "Close";
inline constexpr const char* kHelpButtonText = "Help";
inline constexpr const char* kYesButtonText = "Yes";
inline constexpr const char* kNoButtonText = "No";
inline constexpr const char* kOkButtonText = "OK";
inline constexpr const char* kCancelButtonText = "Cancel";

// The workspace messages shown by code in a CErrorDlg (30000 to 30014).
inline constexpr int kFirstWorkspaceMessage = 30000;
inline constexpr int kLastWorkspaceMessage = 30014;
// The text of a workspace message; null for a code outside the table.
const char* WorkspaceMessageText(int code);

// Runs `dialog` modally and returns its result code. When a modal-dialog hook is installed
// (tests), it is called with the dialog once the dialog shows and its event loop runs; a dialog
// the hook leaves open is then rejected, so nothing ever waits for a user who is not there.
int RunModalDialog(QDialog* dialog);
using ModalDialogHook = std::function<void(QDialog*)>;
// Installs the process-wide hook; an empty function removes it.
void SetModalDialogHook(ModalDialogHook hook);

class CMessageDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CMessageDlg(const std::string& text, QWidget* parent = nullptr);
  // Shows the message modally until "Close".
  void Run();
  // Shows the message without waiting; the dialog deletes itself when it is closed.
  static CMessageDlg* ShowModeless(const std::string& text, QWidget* parent = nullptr);
  QString Text() const;

 private:
  QLabel* m_text;
};

class CErrorDlg : public QDialog {
  Q_OBJECT
 public:
  // The message of workspace message `code`. "Help" opens the help topic `code` and leaves
  // the dialog open.
  explicit CErrorDlg(int code, QWidget* parent = nullptr);
  void Run();
  int Code() const { return m_code; }
  QString Text() const;

 private:
  int m_code;
  QLabel* m_text;
};

class CConfirmDlg : public QDialog {
  Q_OBJECT
 public:
  // The dialog's result codes; the close box and Escape answer Cancel.
  enum Answer { Cancel = 0, Yes = 1, No = 2 };
  explicit CConfirmDlg(const std::string& question, QWidget* parent = nullptr);
  Answer Ask();
  QString Text() const;

 private:
  QLabel* m_text;
};

class COkCancelDlg : public QDialog {
  Q_OBJECT
 public:
  explicit COkCancelDlg(const std::string& question, QWidget* parent = nullptr);
  // True for "OK"; "Cancel", the close box and Escape give false.
  bool Confirm();
  QString Text() const;

 private:
  QLabel* m_text;
};

// The toolkit's plain message box with the text and one "OK" button, run modally through
// RunModalDialog.
void ShowPlainMessageBox(const std::string& text, QWidget* parent = nullptr);

// The core's messages and questions through the dialogs above: a message in a CMessageDlg;
// a question with "Yes", "No", "Cancel" in a CConfirmDlg, with "OK", "Cancel" in a
// COkCancelDlg, with other buttons in a dialog of the same kind with those buttons. Closing a
// question without a button answers its last button (the cancelling one by convention).
class CDialogPrompts final : public IUserPrompts {
 public:
  // `parent` (not owned, may be null) is the window the dialogs are centred on.
  explicit CDialogPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
  void ShowMessage(const std::string& text) override;
  // In the plain message box.
  void ShowMessageBox(const std::string& text) override;
  int Ask(const std::string& text, const std::vector<std::string>& buttons) override;
  // The desktop's own alert sound: the toolkit cannot set a tone's pitch or length.
  void Beep(int frequencyHz, int milliseconds) override;

 private:
  QWidget* m_parent;
};
