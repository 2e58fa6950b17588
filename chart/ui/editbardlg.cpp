/*
 * Shows one bar's symbol and local date and time as fixed labels, with its open, high, low and
 * close as four edit fields. On OK, accept parses the fields back into the dialog's copy of the
 * bar, which Result returns.
 */
#include "chart/ui/editbardlg.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/localtime.h"

namespace {
const char* const kFieldNames[4] = {"Open", "High", "Low", "Close"};
}  // namespace

CEditBarDlg::CEditBarDlg(const std::string& symbol, const CBar& bar, QWidget* parent)
    : QDialog(parent), m_bar(bar) {
  setWindowTitle(kEditBarCaption);
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("Symbol:", new QLabel(QString::fromStdString(symbol)));
  form->addRow("Date:", new QLabel(QString::fromStdString(FormatLocalTime(bar.time, "%m/%d/%y"))));
  form->addRow("Time:", new QLabel(QString::fromStdString(FormatLocalTime(bar.time, "%H:%M"))));
  const float values[4] = {bar.open, bar.high, bar.low, bar.close};
  for (int i = 0; i < 4; ++i) {
    // Values start with four decimals, and each field is named after its price so it can be found
    // by object name.
    m_fields[i] = new QLineEdit(QString::number(values[i], 'f', 4));
    m_fields[i]->setObjectName(kFieldNames[i]);
    m_fields[i]->setValidator(new QDoubleValidator(m_fields[i]));
    form->addRow(QString(kFieldNames[i]) + ":", m_fields[i]);
  }
  top->addLayout(form);
  top->addWidget(new QLabel(kEditBarNoteText));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CEditBarDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CEditBarDlg::reject);
  top->addWidget(buttons);
}

void CEditBarDlg::accept() {
  float* targets[4] = {&m_bar.open, &m_bar.high, &m_bar.low, &m_bar.close};
  // Fields are parsed in order from Open to Close. The first one that fails, such as an empty
  // field, takes the focus and keeps the dialog open, but the fields before it are already stored
  // in m_bar.
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const double value = m_fields[i]->text().toDouble(&ok);
    if (!ok) {
      m_fields[i]->setFocus();
      return;
    }
    *targets[i] = static_cast<float>(value);
  }
  QDialog::accept();
}
