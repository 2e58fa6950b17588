/*
 * Offers four radio buttons with "last session" checked at the start, and maps the checked one to
 * a NEW_SESSION_ value. OK closes the dialog and then calls the stored callback with that value.
 * Cancel goes through QDialog's reject path and calls nothing.
 */
#include "app/newsessiondlg.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/apptexts.h"
#include "app/messages.h"

CNewSessionDlg::CNewSessionDlg(QWidget* parent, ChoiceFn onChoice)
    : QDialog(parent), m_onChoice(std::move(onChoice)) {
  setObjectName("NewSessionDlg");
  setWindowTitle(kNewSessionCaption);
  auto* layout = new QVBoxLayout(this);
  m_last = new QRadioButton(kNewSessionLastText, this);
  m_open = new QRadioButton(kNewSessionOpenText, this);
  m_create = new QRadioButton(kNewSessionCreateText, this);
  m_exit = new QRadioButton(kNewSessionExitText, this);
  for (QRadioButton* radio : {m_last, m_open, m_create, m_exit}) layout->addWidget(radio);
  // Exactly one button is checked from the start, so OK without a click hands over
  // NEW_SESSION_LAST.
  m_last->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int CNewSessionDlg::SelectedChoice() const {
  if (m_open->isChecked()) return NEW_SESSION_OPEN;
  if (m_create->isChecked()) return NEW_SESSION_CREATE;
  if (m_exit->isChecked()) return NEW_SESSION_EXIT;
  return NEW_SESSION_LAST;
}

// Any value other than 2, 3 or 4 (for example 0) checks "last session".
void CNewSessionDlg::Select(int choice) {
  switch (choice) {
    case NEW_SESSION_OPEN:
      m_open->setChecked(true);
      break;
    case NEW_SESSION_CREATE:
      m_create->setChecked(true);
      break;
    case NEW_SESSION_EXIT:
      m_exit->setChecked(true);
      break;
    default:
      m_last->setChecked(true);
      break;
  }
}

// The choice is read first and the callback runs only after QDialog::accept has closed the dialog;
// an empty ChoiceFn is skipped.
void CNewSessionDlg::accept() {
  const int choice = SelectedChoice();
  QDialog::accept();
  if (m_onChoice) m_onChoice(choice);
}
