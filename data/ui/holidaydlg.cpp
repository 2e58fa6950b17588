#include "data/ui/holidaydlg.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/localtime.h"
#include "base/log.h"
#include "base/marketclock.h"
#include "data/barset.h"
#include "data/calendar.h"
#include "gui/msgdlg.h"

namespace {

std::string DayText(int64_t t) {
  return FormatLocalTime(t, kHolidayDateFormat);
}

QPushButton* MakeButton(QWidget* parent, const char* text, const char* name) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CHolidayDlg::CHolidayDlg(std::string holidaysPath, CNoTradingDays* days, QWidget* parent)
    : QDialog(parent), m_path(std::move(holidaysPath)), m_days(days) {
  setWindowTitle(QString::fromUtf8(kHolidayCaption));
  setObjectName(QStringLiteral("CHolidayDlg"));

  auto* label = new QLabel(QString::fromUtf8(kHolidayListLabel), this);
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("list"));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list keeps its items in the order of their texts, whatever order they came in.
  m_list->setSortingEnabled(true);

  m_date = new QDateEdit(this);
  m_date->setObjectName(QStringLiteral("date"));
  m_date->setCalendarPopup(true);
  m_date->setDisplayFormat(QStringLiteral("MMMM dd, yyyy"));
  // Only days whose times fit the list's signed 32-bit entries.
  m_date->setDateRange(QDate(1902, 1, 1), QDate(2038, 1, 18));
  StartPickerToday();

  auto* add = MakeButton(this, kHolidayAddText, "add");
  auto* remove = MakeButton(this, kHolidayDeleteText, "delete");
  auto* ok = MakeButton(this, kHolidayOkText, "ok");
  auto* cancel = MakeButton(this, kHolidayCancelText, "cancel");
  ok->setDefault(true);
  connect(add, &QPushButton::clicked, this, &CHolidayDlg::OnAdd);
  connect(remove, &QPushButton::clicked, this, &CHolidayDlg::OnDelete);
  connect(ok, &QPushButton::clicked, this, &CHolidayDlg::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addWidget(label);
  left->addWidget(m_list, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(m_date);
  right->addWidget(add);
  right->addWidget(remove);
  right->addStretch(1);
  right->addWidget(ok);
  right->addWidget(cancel);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(right);
  resize(420, 300);
}

bool CHolidayDlg::Run() {
  Load();
  return RunModalDialog(this) == QDialog::Accepted;
}

void CHolidayDlg::Load() {
  // The file, not the program's list, is what the dialog starts from; the program's list
  // changes only on OK.
  CNoTradingDays file;
  file.Load(m_path);
  m_working = file.Entries();
  m_list->clear();
  for (const int32_t entry : m_working) m_list->addItem(QString::fromStdString(DayText(entry)));
  StartPickerToday();
}

void CHolidayDlg::StartPickerToday() {
  const int64_t now = MarketNow();
  const LocalFields today = LocalTimeFields(now);
  m_openedSecondsOfDay = SecondsOfDay(now);
  m_date->setDate(QDate(today.year, today.month, today.day));
}

std::optional<int32_t> CHolidayDlg::PickedTime() const {
  const QDate day = m_date->date();
  const std::optional<int64_t> t =
      MakeLocalTime(day.year(), day.month(), day.day(), m_openedSecondsOfDay / 3600,
                    m_openedSecondsOfDay / 60 % 60, m_openedSecondsOfDay % 60);
  if (!t || !FitsTime32(*t)) return std::nullopt;
  return static_cast<int32_t>(*t);
}

void CHolidayDlg::OnAdd() {
  const std::optional<int32_t> picked = PickedTime();
  if (!picked) return;
  const QString text = QString::fromStdString(DayText(*picked));
  for (int i = 0; i < m_list->count(); ++i) {
    if (m_list->item(i)->text().startsWith(text)) {
      m_list->setCurrentRow(i);
      return;
    }
  }
  m_working.push_back(*picked);
  m_list->addItem(text);
}

void CHolidayDlg::OnDelete() {
  const QListWidgetItem* selected = m_list->currentItem();
  if (selected == nullptr || !selected->isSelected()) return;
  const QString text = selected->text();
  // A day the file lists twice shows twice; both go, as every entry of that day goes from the
  // working copy, so the list never shows a day that OK would not save.
  for (int i = m_list->count() - 1; i >= 0; --i) {
    if (m_list->item(i)->text() == text) delete m_list->takeItem(i);
  }
  const std::string day = text.toStdString();
  std::erase_if(m_working, [&](int32_t entry) { return DayText(entry) == day; });
}

void CHolidayDlg::OnOk() {
  if (!m_days->Save(m_path, m_working)) {
    // The new list holds for this run; the user must know it will not survive a restart.
    LogPrintf("Cannot write %s", m_path.c_str());
    CMessageDlg message(kHolidaysNotSavedText, this);
    message.Run();
  }
  ResetAllBarSets();
  accept();
}
