/*
 * Builds the program's message, error and question dialogs on one shared layout, and maps
 * workspace error codes to their texts. Every dialog runs through RunModalDialog, where an
 * installed hook can act on the showing dialog and then dismiss it. CDialogPrompts routes text
 * prompts to these dialogs: exact Yes/No/Cancel and OK/Cancel button lists get their dedicated
 * dialogs, and any other list gets a generic question whose result is turned into a button index.
 */
#include "gui/msgdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "base/strprintf.h"

namespace {

struct CWorkspaceMessage {
  int code;
  const char* text;
};

// Searched linearly by WorkspaceMessageText; a code missing from it yields null, which CErrorDlg
// shows as "Error <code>".
constexpr CWorkspaceMessage kWorkspaceMessages[] = {
    {30000, "Too many symbol windows in workspace"},
    {30001, "Please delete or close a screen workspace.  All screen workspace areas are in use."},
    {30002,
     "The Workspace you are looking at is empty.  It is not necessary to close an empty "
     "workspace"},
    {30003,
     "The Workspace you are looking at is empty.  It is meaningless to save an empty workspace."},
    {30004,
     "Workspace filenames have the form *.aws.  You may not choose a filename with a different "
     "extension."},
    {30005,
     "Workspace filenames have the form *.aws.  You may not enter a filename with a different "
     "extension."},
    {30006, "There must be a symbol window with focus in order to delete a window"},
    {30007,
     "The workspace has no windows and no workspace tab name.  Deleting the workspace is "
     "meaningless"},
    {30008, "The 'No Files' menu item is a placeholder. No such workspace exists"},
    {30009, "All screen workspaces are in use, multiple workspace open aborted."},
    {30010, "Multiple workspace open aborted due to invalid file name."},
    {30011, "There is no active window in the workspace to print."},
    {30012, "Please enter a symbol name."},
    {30013, "You have attempted to open a workspace that is already open. Resubmit open request."},
    {30014, "This file can not be opened, it may have unrecognized format."},
};

// One process-wide hook, empty until SetModalDialogHook installs one; an empty hook leaves dialogs
// to run normally.
ModalDialogHook& Hook() {
  static ModalDialogHook hook;
  return hook;
}

// Messages written for the other platform's controls end their lines with CR LF; a label
// wants plain line feeds.
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

// The common body of the message dialogs: an icon beside the text, and a centred row of
// buttons below, each ending the dialog with its own result code.
struct CMessageBody {
  QLabel* text;
  QHBoxLayout* buttons;  // the row of buttons, between two stretches
};

// Returns the text label so each dialog can report its text, and the button row so a caller can
// add buttons to it, as CErrorDlg does.
CMessageBody BuildMessageDialog(QDialog* dialog, const char* caption, QStyle::StandardPixmap icon,
                                const std::string& text,
                                const std::vector<std::pair<std::string, int>>& buttons) {
  dialog->setWindowTitle(QString::fromUtf8(caption));
  auto* top = new QVBoxLayout(dialog);
  auto* body = new QHBoxLayout;
  auto* iconLabel = new QLabel(dialog);
  const int size = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
  iconLabel->setPixmap(dialog->style()->standardIcon(icon, nullptr, dialog).pixmap(size, size));
  iconLabel->setAlignment(Qt::AlignTop);
  body->addWidget(iconLabel);
  auto* label = new QLabel(DisplayText(text), dialog);
  // A message may carry a symbol or a file name from outside: never read it as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setMinimumWidth(280);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setObjectName(QStringLiteral("text"));
  body->addWidget(label, 1);
  top->addLayout(body);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  bool first = true;
  for (const auto& [title, code] : buttons) {
    auto* button = new QPushButton(QString::fromStdString(title), dialog);
    // Only the first button is the default, so Enter picks it: "Yes" in CConfirmDlg and "OK" in
    // COkCancelDlg.
    button->setAutoDefault(true);
    if (first) button->setDefault(true);
    first = false;
    const int result = code;
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] {
      // A Rejected code goes through reject(), the same path that Escape and the close box take,
      // so every way of dismissing the dialog ends the same.
      if (result == QDialog::Rejected) {
        dialog->reject();
      } else {
        dialog->done(result);
      }
    });
    row->addWidget(button);
  }
  row->addStretch(1);
  top->addLayout(row);
  // The dialog takes its layout's size and cannot be resized, so the label's minimum width and
  // word wrap decide its shape.
  top->setSizeConstraint(QLayout::SetFixedSize);
  return {label, row};
}

// A question with buttons of the caller's choice; button i ends the dialog with i + 1, the
// close box with 0.
class CQuestionDlg final : public QDialog {
 public:
  CQuestionDlg(const std::string& question, const std::vector<std::string>& buttons,
               QWidget* parent)
      : QDialog(parent) {
    std::vector<std::pair<std::string, int>> codes;
    // Codes start at 1 so that 0, which the close box returns as Rejected, stays distinct from
    // every button; for example, buttons {"A", "B"} give A 1 and B 2.
    for (size_t i = 0; i < buttons.size(); ++i) codes.emplace_back(buttons[i], int(i) + 1);
    BuildMessageDialog(this, kMessageCaption, QStyle::SP_MessageBoxQuestion, question, codes);
  }
};

}  // namespace

const char* WorkspaceMessageText(int code) {
  for (const CWorkspaceMessage& message : kWorkspaceMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

int RunModalDialog(QDialog* dialog) {
  const ModalDialogHook hook = Hook();
  // Without a hook this is a plain exec(). With one, the zero-delay timer is owned by the dialog
  // and fires inside exec's event loop. The QPointer guards against the dialog being deleted
  // before or during the hook. A dialog still visible after the hook is rejected, so exec always
  // returns.
  if (hook) {
    // Posted now, run by the dialog's own event loop once the dialog is showing.
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard, hook] {
      if (guard.isNull()) return;
      hook(guard.data());
      if (!guard.isNull() && guard->isVisible()) guard->reject();
    });
  }
  return dialog->exec();
}

void SetModalDialogHook(ModalDialogHook hook) {
  Hook() = std::move(hook);
}

CMessageDlg::CMessageDlg(const std::string& text, QWidget* parent) : QDialog(parent) {
  m_text = BuildMessageDialog(this, kMessageCaption, QStyle::SP_MessageBoxInformation, text,
                              {{kCloseButtonText, QDialog::Rejected}})
               .text;
}

void CMessageDlg::Run() {
  RunModalDialog(this);
}

CMessageDlg* CMessageDlg::ShowModeless(const std::string& text, QWidget* parent) {
  // Deleted when closed because of WA_DeleteOnClose, so the returned pointer must not be used
  // after the user closes the dialog.
  auto* dialog = new CMessageDlg(text, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(false);
  dialog->show();
  return dialog;
}

QString CMessageDlg::Text() const {
  return m_text->text();
}

CErrorDlg::CErrorDlg(int code, QWidget* parent) : QDialog(parent), m_code(code) {
  const char* text = WorkspaceMessageText(code);
  // An unknown code, such as 42, shows "Error 42".
  const std::string shown = text != nullptr ? text : StrPrintf("Error %d", code);
  const CMessageBody body = BuildMessageDialog(this, kErrorCaption, QStyle::SP_MessageBoxCritical,
                                               shown, {{kCloseButtonText, QDialog::Rejected}});
  m_text = body.text;
  auto* help = new QPushButton(QString::fromUtf8(kHelpButtonText), this);
  // Not auto-default, so Enter still picks Close.
  help->setAutoDefault(false);
  // Beside "Close", before the closing stretch of the row.
  body.buttons->insertWidget(body.buttons->count() - 1, help);
  // The error code itself is the help topic, so the installed handler decides which page each code
  // opens.
  connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(m_code); });
}

void CErrorDlg::Run() {
  RunModalDialog(this);
}

QString CErrorDlg::Text() const {
  return m_text->text();
}

CConfirmDlg::CConfirmDlg(const std::string& question, QWidget* parent) : QDialog(parent) {
  m_text =
      BuildMessageDialog(this, kMessageCaption, QStyle::SP_MessageBoxQuestion, question,
                         {{kYesButtonText, Yes}, {kNoButtonText, No}, {kCancelButtonText, Cancel}})
          .text;
}

CConfirmDlg::Answer CConfirmDlg::Ask() {
  const int result = RunModalDialog(this);
  // Any result other than Yes or No counts as Cancel.
  return result == Yes ? Yes : result == No ? No : Cancel;
}

QString CConfirmDlg::Text() const {
  return m_text->text();
}

COkCancelDlg::COkCancelDlg(const std::string& question, QWidget* parent) : QDialog(parent) {
  m_text = BuildMessageDialog(
               this, kMessageCaption, QStyle::SP_MessageBoxQuestion, question,
               {{kOkButtonText, QDialog::Accepted}, {kCancelButtonText, QDialog::Rejected}})
               .text;
}

bool COkCancelDlg::Confirm() {
  // Only the OK button gives Accepted; Cancel, Escape and the close box give false.
  return RunModalDialog(this) == QDialog::Accepted;
}

QString COkCancelDlg::Text() const {
  return m_text->text();
}

// Runs through RunModalDialog, like the custom dialogs, so an installed hook applies to the plain
// box as well.
void ShowPlainMessageBox(const std::string& text, QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(kMessageCaption));
  box.setIcon(QMessageBox::Information);
  // A message may carry a symbol or a file name from outside: never read it as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(DisplayText(text));
  box.addButton(QString::fromUtf8(kOkButtonText), QMessageBox::AcceptRole);
  RunModalDialog(&box);
}

void CDialogPrompts::ShowMessage(const std::string& text) {
  CMessageDlg dialog(text, m_parent);
  dialog.Run();
}

void CDialogPrompts::ShowMessageBox(const std::string& text) {
  ShowPlainMessageBox(text, m_parent);
}

// Both arguments are ignored; only the system beep sounds.
void CDialogPrompts::Beep(int, int) {
  QApplication::beep();
}

// Returns the 0-based index of the chosen button. The two standard lists get their dedicated
// dialogs, whose answers map to 0, 1 or 2. An empty list shows a single OK button.
int CDialogPrompts::Ask(const std::string& text, const std::vector<std::string>& buttons) {
  if (buttons == std::vector<std::string>{kYesButtonText, kNoButtonText, kCancelButtonText}) {
    CConfirmDlg dialog(text, m_parent);
    switch (dialog.Ask()) {
      case CConfirmDlg::Yes:
        return 0;
      case CConfirmDlg::No:
        return 1;
      case CConfirmDlg::Cancel:
        return 2;
    }
  }
  if (buttons == std::vector<std::string>{kOkButtonText, kCancelButtonText}) {
    COkCancelDlg dialog(text, m_parent);
    return dialog.Confirm() ? 0 : 1;
  }
  const std::vector<std::string> shown =
      buttons.empty() ? std::vector<std::string>{kOkButtonText} : buttons;
  CQuestionDlg dialog(text, shown, m_parent);
  const int result = RunModalDialog(&dialog);
  // The question dialog returns the button number counted from 1, or 0 from the close box. Any
  // result out of range maps to the last button; for example, closing {"Retry", "Skip", "Abort"}
  // returns 2, which is Abort.
  return result >= 1 && result <= int(shown.size()) ? result - 1 : int(shown.size()) - 1;
}
