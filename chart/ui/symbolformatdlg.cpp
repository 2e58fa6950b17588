/*
 * Runs the dialog that builds or edits one chart request. The constructor makes the controls,
 * copies the request into them with Fill, and only then connects their signals, so the initial
 * values mark nothing as changed. Each later user change sets m_changed. m_filling stops the
 * dialog's own setDate and setValue calls from counting as user edits. Interval clicks and path
 * edits fill in default or file-derived dates. accept reads the controls back onto a copy of the
 * stored request, checks the result, and stores it in m_result only when the check passes.
 */
#include "chart/ui/symbolformatdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <ctime>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "chart/chartrules.h"
#include "chart/kit/series.h"
#include "data/bartextfile.h"
#include "gui/msgdlg.h"

namespace {

// Seconds since the epoch, the unit that every date offset in OnIntervalClicked is counted in.
int64_t Now() {
  return static_cast<int64_t>(std::time(nullptr));
}

// The local calendar day of a stored time. The hour is dropped, so a time stored at noon by TimeOf
// reads back as the same day.
QDate DateOf(int64_t t) {
  const LocalFields f = LocalTimeFields(t);
  return QDate(f.year, f.month, f.day);
}

// A local time for the given day and clock time, or 0 when MakeLocalTime gives no value; the
// result is narrowed to 32 bits.
int32_t TimeOf(const QDate& date, int hour, int minute, int second) {
  return static_cast<int32_t>(
      MakeLocalTime(date.year(), date.month(), date.day(), hour, minute, second).value_or(0));
}

}  // namespace

// Compares only the low 24 bits, so anything in the top byte is ignored. A colour not in the list
// falls back to index 0, the first entry.
int LineColourIndex(uint32_t rgb) {
  for (int i = 0; i < 11; ++i) {
    if (kLineColours[i] == (rgb & 0xFFFFFF)) return i;
  }
  return 0;
}

// Labels a chart for the Filter Chart list: a 5-minute ACME chart gives "ACME 5" and a daily one
// "ACME Daily". An interval value outside the enum gives the bare symbol.
std::string FilterSourceLabel(const CChartRequest& request) {
  switch (ChartInterval(request.m_interval)) {
    case ChartInterval::Minutes:
      return StrPrintf("%s %d", request.m_symbol.c_str(), request.m_minutes);
    case ChartInterval::Daily:
      return request.m_symbol + " Daily";
    case ChartInterval::Weekly:
      return request.m_symbol + " Weekly";
    case ChartInterval::Monthly:
      return request.m_symbol + " Monthly";
    case ChartInterval::Ticks:
      return request.m_symbol + " Tick";
    case ChartInterval::File:
      return request.m_symbol + " File";
  }
  return request.m_symbol;
}

// m_result starts as a copy of format, so request fields that have no control survive Read
// unchanged.
CSymbolFormatDlg::CSymbolFormatDlg(const QString& caption, const CSymbolWindowFormat& format,
                                   std::vector<CFilterSourceChoice> sources, QWidget* parent)
    : QDialog(parent), m_result(format), m_sources(std::move(sources)) {
  setWindowTitle(caption);
  setObjectName("SymbolFormatDlg");
  auto* top = new QVBoxLayout(this);

  auto* symbolRow = new QHBoxLayout;
  symbolRow->addWidget(new QLabel("Symbol:"));
  m_symbol = new QLineEdit;
  // Keeps a typed symbol within kChartFilePathField - 1 characters, the same limit accept applies
  // to a file path.
  m_symbol->setMaxLength(static_cast<int>(kChartFilePathField) - 1);
  symbolRow->addWidget(m_symbol, 1);
  top->addLayout(symbolRow);

  auto* styleBox = new QGroupBox("Chart Style");
  auto* styleLayout = new QHBoxLayout(styleBox);
  m_style = new QButtonGroup(this);
  // Button ids 0 to 2 are the style values that Fill checks and Read stores.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(kChartStyleNames[i]);
    m_style->addButton(radio, i);
    styleLayout->addWidget(radio);
  }
  m_colour = new CColorCombo(ColourList::Line);
  m_weight = new QComboBox;
  for (int weight : kBarWeights) m_weight->addItem(QString::number(weight));
  styleLayout->addWidget(m_colour);
  styleLayout->addWidget(m_weight);
  top->addWidget(styleBox);

  auto* dateBox = new QGroupBox("Date Range");
  auto* dateLayout = new QGridLayout(dateBox);
  m_dateMode = new QButtonGroup(this);
  m_lastDate = new QDateEdit;
  m_lastDate->setCalendarPopup(true);
  m_firstDate = new QDateEdit;
  m_firstDate->setCalendarPopup(true);
  m_daysBack = new QComboBox;
  for (const CDaysBackEntry& entry : kDaysBackList) m_daysBack->addItem(entry.text);
  auto* firstRadio = new QRadioButton("First Date:");
  auto* daysRadio = new QRadioButton("Days Back:");
  // The date-mode ids are the ChartDateMode values, so checkedId can be stored directly as the
  // mode.
  m_dateMode->addButton(firstRadio, static_cast<int>(ChartDateMode::FirstDate));
  m_dateMode->addButton(daysRadio, static_cast<int>(ChartDateMode::DaysBack));
  dateLayout->addWidget(new QLabel("Last Date:"), 0, 0);
  dateLayout->addWidget(m_lastDate, 0, 1);
  dateLayout->addWidget(firstRadio, 1, 0);
  dateLayout->addWidget(m_firstDate, 1, 1);
  dateLayout->addWidget(daysRadio, 2, 0);
  dateLayout->addWidget(m_daysBack, 2, 1);
  top->addWidget(dateBox);

  auto* intervalBox = new QGroupBox("Interval");
  auto* intervalLayout = new QGridLayout(intervalBox);
  m_interval = new QButtonGroup(this);
  const char* names[6] = {"Minutes", "Daily", "Weekly", "Monthly", "Ticks", "File"};
  // The ids are cast to ChartInterval by OnIntervalClicked and ChooseInterval, so this name order
  // has to follow that enum.
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(names[i]);
    m_interval->addButton(radio, i);
    intervalLayout->addWidget(radio, i, 0);
  }
  m_minutes = new QSpinBox;
  m_minutes->setRange(0, 99999);
  m_minutes->setToolTip("Enter Minutes");
  m_ticks = new QSpinBox;
  m_ticks->setRange(0, 999999);
  m_ticks->setToolTip("Enter Ticks");
  m_path = new QLineEdit;
  m_path->setMaxLength(static_cast<int>(kChartFilePathField) * 2);
  auto* browse = new QPushButton("...");
  // The minutes box sits on the Minutes row (0), the ticks box on the Ticks row (4) and the path
  // on the File row (5); the other interval rows have no extra control.
  intervalLayout->addWidget(m_minutes, 0, 1);
  intervalLayout->addWidget(m_ticks, 4, 1);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(m_path, 1);
  pathRow->addWidget(browse);
  intervalLayout->addLayout(pathRow, 5, 1);
  top->addWidget(intervalBox);

  auto* timesBox = new QGroupBox("Trading Times");
  auto* timesLayout = new QHBoxLayout(timesBox);
  auto spin = [](int max) {
    auto* box = new QSpinBox;
    box->setRange(0, max);
    return box;
  };
  m_openHour = spin(23);
  m_openMinute = spin(59);
  m_closeHour = spin(23);
  m_closeMinute = spin(59);
  timesLayout->addWidget(new QLabel("Open:"));
  timesLayout->addWidget(m_openHour);
  timesLayout->addWidget(m_openMinute);
  timesLayout->addWidget(new QLabel("Close:"));
  timesLayout->addWidget(m_closeHour);
  timesLayout->addWidget(m_closeMinute);
  top->addWidget(timesBox);

  auto* filterBox = new QGroupBox;
  auto* filterLayout = new QGridLayout(filterBox);
  m_filter = new QCheckBox("Filter Chart");
  m_filterType = new QComboBox;
  m_filterType->addItem("NTZ");
  m_sourceList = new QComboBox;
  for (const CFilterSourceChoice& source : m_sources) {
    m_sourceList->addItem(QString::fromStdString(source.label));
  }
  filterLayout->addWidget(m_filter, 0, 0);
  filterLayout->addWidget(new QLabel("Filter Type:"), 1, 0);
  filterLayout->addWidget(m_filterType, 1, 1);
  filterLayout->addWidget(new QLabel("Filter chart of"), 2, 0);
  filterLayout->addWidget(m_sourceList, 2, 1);
  top->addWidget(filterBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Help);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSymbolFormatDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSymbolFormatDlg::reject);

  // Fill runs before any signal is connected, so loading the request neither marks the dialog nor
  // sets m_dateRangeTouched.
  Fill(format.request);
  SetTabOrder(firstRadio, daysRadio, browse);
  // The symbol is what a user changes most: it starts selected, so typing replaces it.
  m_symbol->selectAll();
  m_symbol->setFocus();

  // Any change marks the dialog; some changes carry rules of their own.
  connect(m_symbol, &QLineEdit::textEdited, this, [this](const QString& text) {
    MarkChanged();
    const int cursor = m_symbol->cursorPosition();
    m_symbol->setText(text.toUpper());
    m_symbol->setCursorPosition(cursor);
  });
  connect(m_style, &QButtonGroup::idClicked, this, [this] { MarkChanged(); });
  connect(m_colour, &QComboBox::activated, this, [this] { MarkChanged(); });
  connect(m_weight, &QComboBox::activated, this, [this] { MarkChanged(); });
  // Dates set under m_filling do not count as the user touching the range. This covers dates set
  // by OnSourceChosen, PathEditingFinished and the tick default.
  connect(m_lastDate, &QDateEdit::dateChanged, this, [this] {
    if (m_filling) return;
    MarkChanged();
    m_dateRangeTouched = true;
  });
  // A first date that OnIntervalClicked sets outside m_filling also reaches this handler. So
  // choosing Minutes, Daily, Weekly or Monthly marks the range touched and selects First Date
  // whenever the date actually changes.
  connect(m_firstDate, &QDateEdit::dateChanged, this, [this] {
    if (m_filling) return;
    MarkChanged();
    m_dateRangeTouched = true;
    ChooseDateMode(ChartDateMode::FirstDate);
  });
  connect(m_dateMode, &QButtonGroup::idClicked, this, [this] {
    MarkChanged();
    m_dateRangeTouched = true;
  });
  // activated fires only on a user choice, so setting the index from code does not switch the
  // mode.
  connect(m_daysBack, &QComboBox::activated, this, [this] {
    MarkChanged();
    m_dateRangeTouched = true;
    ChooseDateMode(ChartDateMode::DaysBack);
  });
  connect(m_interval, &QButtonGroup::idClicked, this, &CSymbolFormatDlg::OnIntervalClicked);
  // Values set from code under m_filling leave the dialog unmarked.
  for (QSpinBox* box : {m_minutes, m_ticks, m_openHour, m_openMinute, m_closeHour, m_closeMinute}) {
    connect(box, &QSpinBox::valueChanged, this, [this] {
      if (!m_filling) MarkChanged();
    });
  }
  connect(m_path, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
  connect(m_path, &QLineEdit::editingFinished, this, &CSymbolFormatDlg::PathEditingFinished);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      "Text Files (*.txt);;All Files (*.*)");
    if (file.isEmpty()) return;
    MarkChanged();
    m_path->setText(file);
    ChooseInterval(ChartInterval::File);
    // A chosen file is checked as one typed in: its dates and session become the chart's.
    PathEditingFinished();
  });
  // The filter type and source lists are enabled only while the box is checked.
  connect(m_filter, &QCheckBox::toggled, this, [this] {
    MarkChanged();
    UpdateEnabled();
  });
  connect(m_filterType, &QComboBox::activated, this, [this] { MarkChanged(); });
  connect(m_sourceList, &QComboBox::activated, this, &CSymbolFormatDlg::OnSourceChosen);
  // Sets the starting enabled state, because toggled has not fired for the filled value.
  UpdateEnabled();
}

// Copies a request into the controls with m_filling set. A style, date mode or interval value with
// no matching button leaves that group unchecked, and Read then turns it into 0 through std::max.
void CSymbolFormatDlg::Fill(const CChartRequest& request) {
  m_filling = true;
  // A file chart that has a path shows the path as its symbol, which lets accept tell a typed name
  // apart from the path.
  m_symbol->setText(QString::fromStdString(
      request.m_interval == static_cast<int32_t>(ChartInterval::File) && !request.m_filePath.empty()
          ? request.m_filePath
          : request.m_symbol));
  if (QAbstractButton* b = m_style->button(request.m_style)) b->setChecked(true);
  m_colour->setCurrentIndex(LineColourIndex(request.m_barColour));
  // Clamped to the five entries of kBarWeights.
  m_weight->setCurrentIndex(std::clamp(request.m_weightIndex, 0, 4));
  m_lastDate->setDate(DateOf(request.m_lastDate));
  m_firstDate->setDate(DateOf(request.m_firstDate));
  if (QAbstractButton* b = m_dateMode->button(request.m_dateMode)) b->setChecked(true);
  m_daysBack->setCurrentIndex(
      std::clamp(request.m_daysBackIndex, 0, static_cast<int>(kDaysBackList.size()) - 1));
  if (QAbstractButton* b = m_interval->button(request.m_interval)) b->setChecked(true);
  m_minutes->setValue(request.m_minutes);
  m_ticks->setValue(request.m_ticks);
  m_path->setText(QString::fromStdString(request.m_filePath));
  m_openHour->setValue(request.m_openHour);
  m_openMinute->setValue(request.m_openMinute);
  m_closeHour->setValue(request.m_closeHour);
  m_closeMinute->setValue(request.m_closeMinute);
  m_filter->setChecked(request.m_filterChart != 0);
  // Index -1 blanks the filter type while filtering is off; accept passes whether a type is
  // selected to CheckSymbolFormat.
  m_filterType->setCurrentIndex(request.m_filterChart != 0 ? request.m_filterType : -1);
  // The source stays blank unless filtering is on and a choice carries the request's chart id. The
  // loop does not stop at a match, so with duplicate ids the last match wins.
  m_sourceList->setCurrentIndex(-1);
  for (size_t i = 0; i < m_sources.size(); ++i) {
    if (request.m_filterChart != 0 && m_sources[i].chartId == request.m_chartId) {
      m_sourceList->setCurrentIndex(static_cast<int>(i));
    }
  }
  m_filling = false;
}

// Starts from the stored request so that fields without a control keep their values. An unchecked
// group or a blank list reads as 0 through std::max, because checkedId and currentIndex give -1
// then.
CChartRequest CSymbolFormatDlg::Read() const {
  CChartRequest request = m_result.request;
  request.m_symbol = m_symbol->text().toStdString();
  request.m_style = std::max(0, m_style->checkedId());
  const int colour = std::max(0, m_colour->currentIndex());
  request.m_barColour = kLineColours[colour];
  request.m_weightIndex = std::max(0, m_weight->currentIndex());
  request.m_barWeight = kBarWeights[request.m_weightIndex];
  // Both dates are stored at local noon of the chosen day, and DateOf gives the same day back.
  request.m_lastDate = TimeOf(m_lastDate->date(), 12, 0, 0);
  request.m_firstDate = TimeOf(m_firstDate->date(), 12, 0, 0);
  request.m_dateMode = std::max(0, m_dateMode->checkedId());
  request.m_daysBackIndex = std::max(0, m_daysBack->currentIndex());
  // The day count is looked up by list position, just as the weight is looked up in kBarWeights.
  request.m_daysBack = kDaysBackList[request.m_daysBackIndex].days;
  request.m_interval = std::max(0, m_interval->checkedId());
  request.m_minutes = m_minutes->value();
  request.m_ticks = m_ticks->value();
  request.m_filePath = m_path->text().toStdString();
  request.m_openHour = m_openHour->value();
  request.m_openMinute = m_openMinute->value();
  request.m_closeHour = m_closeHour->value();
  request.m_closeMinute = m_closeMinute->value();
  request.m_filterChart = m_filter->isChecked() ? 1 : 0;
  request.m_filterType = std::max(0, m_filterType->currentIndex());
  const int source = m_sourceList->currentIndex();
  // The chart id changes only when filtering is on and a valid source is chosen; otherwise the
  // stored id is kept.
  if (request.m_filterChart != 0 && source >= 0 && source < static_cast<int>(m_sources.size())) {
    request.m_chartId = m_sources[source].chartId;
  }
  return request;
}

// Checking a radio from code emits no click, so the click handler is run here directly. The date
// defaults and the tick warning then follow as they would for a real click.
void CSymbolFormatDlg::ChooseInterval(ChartInterval interval) {
  if (QAbstractButton* b = m_interval->button(static_cast<int>(interval))) b->setChecked(true);
  OnIntervalClicked(static_cast<int>(interval));
}

// Only checks the radio; idClicked is not emitted, so neither the changed mark nor
// m_dateRangeTouched is set.
void CSymbolFormatDlg::ChooseDateMode(ChartDateMode mode) {
  if (QAbstractButton* b = m_dateMode->button(static_cast<int>(mode))) b->setChecked(true);
}

// Sets a first date a fixed span before now: 1209600 s is 14 days for minutes, 7776000 s is 90
// days for daily, and 31536000 s is 365 days for weekly and monthly. These setDate calls run
// outside m_filling, so any change goes through the first-date handler.
void CSymbolFormatDlg::OnIntervalClicked(int id) {
  MarkChanged();
  const int64_t now = Now();
  switch (ChartInterval(id)) {
    case ChartInterval::Minutes:
      m_firstDate->setDate(DateOf(now - 1209600));
      break;
    case ChartInterval::Daily:
      m_firstDate->setDate(DateOf(now - 7776000));
      break;
    case ChartInterval::Weekly:
    case ChartInterval::Monthly:
      m_firstDate->setDate(DateOf(now - 31536000));
      break;
    // The one-day default applies only while the user has not touched the range. Setting it under
    // m_filling keeps it from counting as a touch, so a later tick click applies it again. The
    // warning shows on every tick choice.
    case ChartInterval::Ticks:
      if (!m_dateRangeTouched) {
        ChooseDateMode(ChartDateMode::FirstDate);
        m_filling = true;
        m_firstDate->setDate(DateOf(now - 86400));
        m_filling = false;
      }
      CMessageDlg(kTickWarningText, this).Run();
      break;
    // A file chart's dates come from PathEditingFinished instead.
    case ChartInterval::File:
      break;
  }
}

// An empty path does nothing. Otherwise the current dates seed the scan, and when the file scans
// Ok its first and last dates replace them along with the whole-day session. On any other status
// the dates stay as they were, but the chart still becomes a file chart named by its path.
void CSymbolFormatDlg::PathEditingFinished() {
  const std::string path = m_path->text().toStdString();
  if (path.empty()) return;
  CDateRangeFields fields;
  fields.firstDate = TimeOf(m_firstDate->date(), 12, 0, 0);
  fields.lastDate = TimeOf(m_lastDate->date(), 12, 0, 0);
  if (ScanBarFileDateRange(path, true, &fields) == BarFileStatus::Ok) {
    m_filling = true;
    m_firstDate->setDate(DateOf(fields.firstDate));
    m_lastDate->setDate(DateOf(fields.lastDate));
    // The file's bars are stamped in market time at any hour of the day (a daily file's at
    // 00:00), so the chart takes the whole day rather than the exchange session.
    ShowSession(kWholeDaySession);
    m_filling = false;
    ChooseDateMode(ChartDateMode::FirstDate);
  }
  // The File radio is checked directly, not through ChooseInterval, so no defaults or change mark
  // follow. The setText below does not emit textEdited either, so the path is copied as typed
  // rather than upper-cased.
  if (QAbstractButton* b = m_interval->button(static_cast<int>(ChartInterval::File))) {
    b->setChecked(true);
  }
  m_symbol->setText(m_path->text());
}

void CSymbolFormatDlg::SetTabOrder(QWidget* firstRadio, QWidget* daysRadio, QWidget* browse) {
  // Tab walks the dialog as it reads, top to bottom and left to right, each date with its
  // choice, instead of the order the controls were made in.
  const std::vector<QWidget*> chain = {
      m_symbol,   m_colour,   m_weight,        m_lastDate,  firstRadio,    m_firstDate,
      daysRadio,  m_daysBack, m_minutes,       m_ticks,     m_path,        browse,
      m_openHour, m_openMinute, m_closeHour,   m_closeMinute, m_filter,    m_filterType,
      m_sourceList};
  // Each call places one control right after the one before it, so the vector's order becomes the
  // Tab order.
  for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Sets the four time boxes; a caller wraps it in m_filling when the change should not mark the
// dialog.
void CSymbolFormatDlg::ShowSession(const CSessionTimes& session) {
  m_openHour->setValue(session.openHour);
  m_openMinute->setValue(session.openMinute);
  m_closeHour->setValue(session.closeHour);
  m_closeMinute->setValue(session.closeMinute);
}

// Marks the dialog even for an invalid index. For a valid source, the interval, minutes, date
// range and session are copied under m_filling. The copied dates therefore neither count as a
// touch nor switch the date mode, and the interval radio is checked without running
// OnIntervalClicked. The symbol becomes "Filter of " plus the source's symbol.
void CSymbolFormatDlg::OnSourceChosen(int index) {
  MarkChanged();
  if (index < 0 || index >= static_cast<int>(m_sources.size())) return;
  const CChartRequest& source = m_sources[index].request;
  m_filling = true;
  if (QAbstractButton* b = m_interval->button(source.m_interval)) b->setChecked(true);
  m_minutes->setValue(source.m_minutes);
  if (QAbstractButton* b = m_dateMode->button(source.m_dateMode)) b->setChecked(true);
  m_firstDate->setDate(DateOf(source.m_firstDate));
  m_lastDate->setDate(DateOf(source.m_lastDate));
  m_daysBack->setCurrentIndex(source.m_daysBackIndex);
  m_openHour->setValue(source.m_openHour);
  m_openMinute->setValue(source.m_openMinute);
  m_closeHour->setValue(source.m_closeHour);
  m_closeMinute->setValue(source.m_closeMinute);
  m_symbol->setText(QString::fromStdString("Filter of " + source.m_symbol));
  m_filling = false;
}

void CSymbolFormatDlg::UpdateEnabled() {
  m_filterType->setEnabled(m_filter->isChecked());
  m_sourceList->setEnabled(m_filter->isChecked());
}

// Reads the controls and checks the request, passing whether a filter source and a filter type are
// chosen. On a failure it shows that check's message and returns, leaving the dialog open and
// m_result unchanged.
void CSymbolFormatDlg::accept() {
  CChartRequest request = Read();
  const SymbolFormatCheck check = CheckSymbolFormat(&request, m_sourceList->currentIndex() >= 0,
                                                    m_filterType->currentIndex() >= 0);
  if (check != SymbolFormatCheck::kOk) {
    CMessageDlg(SymbolFormatCheckText(check), this).Run();
    return;
  }
  // A file chart's symbol is the file's name; the path keeps the folder.
  if (request.m_interval == static_cast<int32_t>(ChartInterval::File) &&
      request.m_filterChart == 0 && !request.m_filePath.empty()) {
    // An over-long path is cut to kChartFilePathField - 1 characters after the message, and the
    // dialog still closes.
    if (request.m_filePath.size() > kChartFilePathField - 1) {
      CMessageDlg(kChartFileNameTooLongText, this).Run();
      request.m_filePath.resize(kChartFilePathField - 1);
    }
    // The chart is named after its file unless a name of its own was typed over the path.
    const std::string typed = m_symbol->text().trimmed().toStdString();
    const bool named = !typed.empty() && typed != m_path->text().trimmed().toStdString();
    request.m_symbol =
        named ? typed
              : QFileInfo(QString::fromStdString(request.m_filePath)).fileName().toStdString();
    // A name over 40 characters is cut to 39 after the message.
    if (request.m_symbol.size() > 40) {
      CMessageDlg(kChartFileNameTooLongText, this).Run();
      request.m_symbol.resize(39);
    }
  }
  // m_result changes only here, together with the chosen colour position.
  m_result.request = request;
  m_result.colourIndex = std::max(0, m_colour->currentIndex());
  QDialog::accept();
}
