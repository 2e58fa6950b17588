/*
 * Asks for the bar skip count of an equity export in a modal dialog. The typed text is parsed on
 * demand by SkipCount; accept refuses to close while the text is invalid, showing a red error line
 * instead. Ask runs the dialog and returns the parsed count only on OK.
 */
#include "tradesignal/ui/report/reportskipdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

#include "gui/msgdlg.h"

CReportSkipDlg::CReportSkipDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kSkipCaption);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  // Starts at 0 with the text selected, so typing replaces it.
  m_field = new QLineEdit("0", this);
  m_field->setObjectName("skipCount");
  m_field->selectAll();
  form->addRow(kSkipLabel, m_field);
  layout->addLayout(form);
  layout->addWidget(new QLabel(kSkipNote, this));
  m_error = new QLabel(this);
  m_error->setStyleSheet("color: red");
  m_error->hide();
  layout->addWidget(m_error);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(kOkButtonText);
  buttons->button(QDialogButtonBox::Cancel)->setText(kCancelButtonText);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

std::optional<int> CReportSkipDlg::SkipCount() const {
  bool ok = false;
  const qlonglong value = m_field->text().trimmed().toLongLong(&ok);
  // Accepts 0 to INT_MAX - 1, so n + 1 still fits in an int; "abc", "" and "-1" give nothing.
  if (!ok || value < 0 || value > INT_MAX - 1) return std::nullopt;
  return static_cast<int>(value);
}

void CReportSkipDlg::accept() {
  // Nothing is taken until the field holds a valid count.
  if (!SkipCount()) {
    m_error->setText(kSkipInvalidText);
    m_error->show();
    m_field->setFocus();
    return;
  }
  QDialog::accept();
}

std::optional<int> CReportSkipDlg::Ask(QWidget* parent) {
  CReportSkipDlg dialog(parent);
  if (RunModalDialog(&dialog) != QDialog::Accepted) return std::nullopt;
  // After OK this holds a value, because accept only closes once SkipCount parses.
  return dialog.SkipCount();
}
