// CSymbolFormatDlg: "Insert Symbol" / "Format Active Symbol Window", the dialog through which a
// chart's request is made or changed: symbol, chart style, bar colour and weight, date range,
// interval (minutes, daily, weekly, monthly, ticks or a bar text file), trading times and the
// Filter Chart setting. OK checks the request in a fixed order and keeps the dialog open with
// the first failure's message. Any change of any control marks the dialog as changed.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "chart/record/chartrequest.h"
#include "chart/ui/colorcombo.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;

inline constexpr const char* kInsertSymbolCaption = "Insert Symbol";
inline constexpr const char* kFormatSymbolCaption = "Format Active Symbol Window";
inline constexpr const char* kTickWarningText =
    "Requesting Tick Bar chart might take a long time (10 to 40 minutes) to complete using a "
    "dial-up connection.\n"
    "It is strongly recommended that you have a DSL, Cable or Proxy ISP (or faster) connection "
    "to use Tick Bar charts.\n"
    "The following advice applies to symbols where many ticks are expected:\n"
    "    - Please do not set up Tick Bar chart in real time. It is best to set up the Tick Bar "
    "charts before the market opens.\n"
    "    - Please do not stop the process after you give the command to request a Tick Bar "
    "chart.\n"
    "    - You may need to wait for Tick Bar chart completion before continuing";

inline constexpr const char* kChartFileNameTooLongText =
    "The file name is too long, please rename it shorter.";

// The position of a colour in the line colour list, 0 when it is not there.
int LineColourIndex(uint32_t rgb);
// The weight list: position and line weight.
inline constexpr int kBarWeights[5] = {1, 2, 3, 4, 5};

// A chart the Filter Chart list offers: a chart of the workspace with a trade signal.
struct CFilterSourceChoice {
  std::string label;  // "ACME 5", "ACME Daily"
  int32_t chartId = 0;
  CChartRequest request;
};
// "%s %d" for a minute chart, "%s Daily" etc. otherwise.
std::string FilterSourceLabel(const CChartRequest& request);

class CSymbolFormatDlg : public QDialog {
  Q_OBJECT
 public:
  CSymbolFormatDlg(const QString& caption, const CSymbolWindowFormat& format,
                   std::vector<CFilterSourceChoice> sources, QWidget* parent = nullptr);

  // The request as the controls hold it (after OK: checked and normalised).
  const CSymbolWindowFormat& Result() const { return m_result; }
  bool Changed() const { return m_changed; }

  // The controls, for tests.
  QLineEdit* SymbolEdit() const { return m_symbol; }
  QSpinBox* MinutesEdit() const { return m_minutes; }
  QSpinBox* TicksEdit() const { return m_ticks; }
  QLineEdit* PathEdit() const { return m_path; }
  QDateEdit* FirstDateEdit() const { return m_firstDate; }
  QDateEdit* LastDateEdit() const { return m_lastDate; }
  QCheckBox* FilterCheck() const { return m_filter; }
  QComboBox* FilterSourceList() const { return m_sourceList; }
  QComboBox* FilterTypeList() const { return m_filterType; }
  QComboBox* DaysBackList() const { return m_daysBack; }
  // Chooses an interval radio (as a click does).
  void ChooseInterval(ChartInterval interval);
  void ChooseDateMode(ChartDateMode mode);
  // Leaving the path edit: checks the file and makes the chart a file chart of the file's
  // dates over the whole day.
  void PathEditingFinished();

  void accept() override;

 private:
  void Fill(const CChartRequest& request);
  CChartRequest Read() const;
  void OnIntervalClicked(int id);
  void OnSourceChosen(int index);
  void ShowSession(const CSessionTimes& session);
  void SetTabOrder(QWidget* firstRadio, QWidget* daysRadio, QWidget* browse);
  void MarkChanged() { m_changed = true; }
  void UpdateEnabled();

  CSymbolWindowFormat m_result;
  std::vector<CFilterSourceChoice> m_sources;
  bool m_changed = false;
  bool m_dateRangeTouched = false;
  bool m_filling = false;

  QLineEdit* m_symbol = nullptr;
  QButtonGroup* m_style = nullptr;
  QComboBox* m_colour = nullptr;
  QComboBox* m_weight = nullptr;
  QDateEdit* m_lastDate = nullptr;
  QDateEdit* m_firstDate = nullptr;
  QButtonGroup* m_dateMode = nullptr;
  QComboBox* m_daysBack = nullptr;
  QButtonGroup* m_interval = nullptr;
  QSpinBox* m_minutes = nullptr;
  QSpinBox* m_ticks = nullptr;
  QLineEdit* m_path = nullptr;
  QSpinBox* m_openHour = nullptr;
  QSpinBox* m_openMinute = nullptr;
  QSpinBox* m_closeHour = nullptr;
  QSpinBox* m_closeMinute = nullptr;
  QCheckBox* m_filter = nullptr;
  QComboBox* m_filterType = nullptr;
  QComboBox* m_sourceList = nullptr;
};
