// CInsertAnalysisDlg: "Insert Analysis", which indicator kinds a chart shows and whether each
// raises alerts. One line per listed kind 0 to 13, checked when the kind is inserted in the
// chart; double-clicking the line of a kind with an alert switches the chart's alert.
//
// "Format Indicator" runs Format Indicators on the chart's inserted kinds: the application's
// records are saved into a backup table first and take the chart's records of the kinds
// already inserted, so the format dialog shows the chart's values; OK then gives the chart the
// formatted records and the application its own back from the backup. Without a format, OK
// gives each newly checked kind the application's current format and leaves the kinds that
// were inserted already as the chart has them. "Format Trade Signal" does the same with the
// trade signal's own dialog, run through a function the program provides. Whenever a format
// button was used, OK and Cancel both give the application its records back from the backup,
// so a chart's values never become the defaults; Cancel also gives the chart back the inserted
// kinds and alerts it had at opening.
//
// The dialog works on the chart's table for one opening; the caller rebuilds the chart's
// indicators after OK. A chart that goes away while the dialog is open turns the format buttons
// and double-clicks into the "no symbol window" message. User-interface thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>

#include "indicators/kinds.h"
#include "indicators/settings.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class CInsertAnalysisDlg : public QDialog {
  Q_OBJECT
 public:
  // The trade signal's format dialog over the application's and the chart's tables; true when
  // it was completed (not cancelled).
  using TradeSignalFormatter =
      std::function<bool(CIndicatorSettingsTable& app, CIndicatorSettingsTable& chart)>;

  // `chart` belongs to `chartObject` (its splitter), whose destruction ends the dialog's hold.
  CInsertAnalysisDlg(CIndicatorSettingsTable& app, CIndicatorSettingsTable* chart,
                     QObject* chartObject, QWidget* parent = nullptr);

  // Without one, "Format Trade Signal" is disabled.
  void SetTradeSignalFormatter(TradeSignalFormatter formatter);
  // Opened by "Format TS": the check marks of the lines are left out of OK.
  void SetTradeSignalOnly(bool on) { m_tradeSignalOnly = on; }

  // The buttons, for the program's "Format TS" path and for tests.
  bool FormatIndicator();
  bool FormatTradeSignal();
  void accept() override;
  void reject() override;

  // A line's text as shown.
  QString LineText(int kind) const;
  bool Formatted() const { return m_formatted; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CIndicatorSettingsTable* Chart() const { return m_chartObject ? m_chart : nullptr; }
  // The kinds with a line: 0 up to the first kind the chart does not list.
  int LineCount() const { return m_lines; }
  void WriteLine(int kind, const CIndicatorSettings& alertSource);
  void OnDoubleClick(QListWidgetItem* item);
  // Step one of both format buttons: back up the application's table once and take the
  // check marks and the chart's inserted kinds into it.
  void PrepareFormat(bool withOrderExec);
  void AfterFormat();
  bool LineChecked(int kind) const;
  void RestoreApplicationRecords();

  CIndicatorSettingsTable& m_app;
  CIndicatorSettingsTable* m_chart;
  QPointer<QObject> m_chartObject;
  CIndicatorSettingsTable m_backup;
  std::array<bool, kListedKindCount> m_insertedAtOpening{};
  // The chart's inserted flags and alerts at opening, for Cancel.
  std::array<int32_t, kIndicatorKindCount> m_insertedBefore{};
  std::array<int32_t, kIndicatorKindCount> m_alertBefore{};
  int m_lines = 0;
  bool m_formatted = false;
  bool m_backedUp = false;
  bool m_tradeSignalOnly = false;
  TradeSignalFormatter m_formatTradeSignal;
  QListWidget* m_list = nullptr;
  QPushButton* m_tradeSignalButton = nullptr;
};
