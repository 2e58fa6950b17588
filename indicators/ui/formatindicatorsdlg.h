// CFormatIndicatorsDlg: "Format Indicators", one indicator kind at a time: its parameter values,
// the formats of its four plots, its pane ("Subgraph Placement") and its alert, and the three
// buttons that move values between the factory, custom and current layers.
//
// It edits the application's table of settings records. In chart mode (opened from Insert
// Analysis, caption "Format Active Symbol Window") it lists only the kinds inserted in the
// chart, and the alert switch goes to the chart's record as well. The plot, pane and alert
// controls act on the record at once; the values box is checked and applied when another kind
// is chosen and at OK (a value its parameter cannot take is reported and nothing is applied).
// Cancel keeps what the controls already changed. User-interface thread only.
#pragma once

#include <QDialog>
#include <array>
#include <vector>

#include "indicators/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QWidget;

class CFormatIndicatorsDlg : public QDialog {
  Q_OBJECT
 public:
  // `app` is edited; `chart` (null in application mode) is the chart's table in chart mode.
  CFormatIndicatorsDlg(CIndicatorSettingsTable& app, CIndicatorSettingsTable* chart,
                       QWidget* parent = nullptr);

  // Runs the dialog modally. With no kind to list it shows why and gives Rejected at once.
  int Run();

  // The kind indices listed, in list order, and the one shown (-1 when none).
  const std::vector<int>& ListedKinds() const { return m_kinds; }
  int ShownKind() const { return m_shown; }

  void accept() override;

 private:
  struct CPlotRow {
    QLabel* label = nullptr;
    QLabel* name = nullptr;
    QComboBox* style = nullptr;
    QComboBox* colour = nullptr;
    QComboBox* weight = nullptr;
  };

  CIndicatorSettings& Record() { return m_app[m_shown]; }
  void BuildControls();
  void ShowKind(int kind);
  // Checks the values box against the shown kind and applies it; false (reported) when a value
  // does not fit its parameter.
  bool ApplyValues();
  void OnKindRow(int row);
  void OnStyle(int plot, int style);
  void OnSubgraph(int pane, bool checked);
  void OnAlert(bool checked);
  void OnDefaultButton(int which);
  void Refuse(const char* text);

  CIndicatorSettingsTable& m_app;
  CIndicatorSettingsTable* m_chart;
  std::vector<int> m_kinds;
  int m_shown = -1;
  QListWidget* m_kindList = nullptr;
  QPlainTextEdit* m_keys = nullptr;
  QPlainTextEdit* m_values = nullptr;
  std::array<CPlotRow, kMaxIndicatorPlots> m_plots{};
  std::array<QCheckBox*, 4> m_subgraphs{};
  QCheckBox* m_alert = nullptr;
};
