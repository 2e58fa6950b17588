// The autoscan setup dialog ("Portfolio Data List"): on the left the symbol list editor, on
// the right "Autoscan Specifications": "Daily" / "Weekly", "Last Date", "Duration",
// "Real-Time", "Auto Select" (Parameters), the list of indicator kinds to scan with their alert
// switch, and the buttons "Run Autoscan", "View Scan Results" and "OK, Save". It edits the
// application's CAutoscanSetup and the autoscan and alert switches of the application's
// indicator records; the caller runs the scan when the dialog ends with Outcome::kRun.
// Modal; user-interface thread only.
#pragma once

#include <QDialog>
#include <string>

#include "indicators/settings.h"
#include "scan/autoscansetup.h"

class CSymbolListEditor;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

inline constexpr const char* kSetupCaption = "Portfolio Data List";

// The text of an indicator line: "%-32s Alert On", "%-32s Alert Off", or "%-32s  " for a kind
// without an alert.
std::string SetupIndicatorLine(const CIndicatorSettings& record);

class CAutoscanSetupDlg : public QDialog {
  Q_OBJECT
 public:
  enum class Outcome { kCancelled, kSaved, kRun };

  // `setup` and `kinds` (the application's) are edited in place when the dialog stores;
  // `autoSelect` is the process-wide Auto Select flag, cleared as the dialog opens; `home` is
  // the home folder. None is owned.
  CAutoscanSetupDlg(CAutoscanSetup* setup, CIndicatorSettingsTable* kinds, bool* autoSelect,
                    const std::string& home, QWidget* parent = nullptr);

  Outcome Result() const { return m_outcome; }
  CSymbolListEditor* ListEditor() const { return m_list; }
  QRadioButton* DailyButton() const { return m_daily; }
  QRadioButton* WeeklyButton() const { return m_weekly; }
  QDateEdit* LastDate() const { return m_lastDate; }
  QComboBox* Duration() const { return m_duration; }
  QCheckBox* RealTime() const { return m_realTime; }
  QCheckBox* AutoSelect() const { return m_autoSelectBox; }
  QListWidget* Indicators() const { return m_indicators; }
  // The line of kind `kind` (0 to 13), or null when it is not listed.
  QListWidgetItem* IndicatorLine(int kind) const;
  // Double-click on a line: flips the kind's alert.
  void ToggleAlert(QListWidgetItem* line);

  // The buttons.
  void RunAutoscan();
  void ViewScanResults();
  void OkSave();

 signals:
  // "View Scan Results": the main window shows the results window.
  void ViewResultsRequested();
  // "Auto Select" was switched (off also closes the mini report).
  void AutoSelectChanged(bool on);

 private:
  void Store();
  // Writes the list file with `placeholder` for an empty text; false (message shown) on failure.
  bool WriteList(const char* placeholder);
  void Tell(const char* text);
  // A click on a button moves the focus out of the file name field, which normalises and loads
  // it; a click made while the field still has the focus does that first.
  void CommitFileName();

  CAutoscanSetup* m_setup;
  CIndicatorSettingsTable* m_kinds;
  bool* m_autoSelectFlag;
  Outcome m_outcome = Outcome::kCancelled;
  CSymbolListEditor* m_list;
  QRadioButton* m_daily;
  QRadioButton* m_weekly;
  QDateEdit* m_lastDate;
  QComboBox* m_duration;
  QCheckBox* m_realTime;
  QCheckBox* m_autoSelectBox;
  QListWidget* m_indicators;
};
