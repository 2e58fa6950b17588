// The Support/Resistance Distribution window: sliders "Bars Back:" and "Degree:" with their
// values, the sorting choice "By Price" / "By Time", and the list of levels under the headings
// "Degree", "Price" and "Time Stamp". Modeless and kept for the whole run: closing only hides
// it, and it serves whichever chart opens it next. It recomputes when a slider or the sorting
// choice changes, and when it is given a chart. User-interface thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "tools/srdistribution.h"

class CBarSet;
class CIndicator;
class QLabel;
class QRadioButton;
class QSlider;
class QTreeWidget;

// The chart the window serves, looked up at every recomputation so that a chart or indicator
// that went away is never read: its bar set and Veltrix2 indicator, or nulls.
struct CSrChart {
  const CBarSet* set = nullptr;
  const CIndicator* veltrix2 = nullptr;
};
using SrChartSource = std::function<CSrChart()>;

class CSrDistributionDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSrDistributionDlg(QWidget* parent = nullptr);

  // Serves the chart `source` names and recomputes.
  void Serve(SrChartSource source);
  // Forgets the chart and hides (the chart closed).
  void Release();
  void Recompute();

  CSrSettings Settings() const;
  // The lines of the list as the command-line tool prints them.
  std::vector<std::string> Lines() const;

  QSlider* BarsBackSlider() const { return m_barsBack; }
  QSlider* DegreeSlider() const { return m_degree; }
  QRadioButton* ByPriceButton() const { return m_byPrice; }
  QRadioButton* ByTimeButton() const { return m_byTime; }
  QTreeWidget* List() const { return m_list; }
  QLabel* BarsBackText() const { return m_barsBackText; }
  QLabel* DegreeText() const { return m_degreeText; }

 private:
  SrChartSource m_source;
  QSlider* m_barsBack;
  QSlider* m_degree;
  QLabel* m_barsBackText;
  QLabel* m_degreeText;
  QRadioButton* m_byPrice;
  QRadioButton* m_byTime;
  QTreeWidget* m_list;
};
