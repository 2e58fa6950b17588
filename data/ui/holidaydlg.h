// The "Filter for no trading days" dialog: the user's list of days the market is closed, read
// from the "Holidays" file when the dialog opens and edited in a working copy. OK saves the
// copy as the program's list and its file and resets every bar set, so each chart is requested
// again under the new calendar; Cancel changes nothing.
// User-interface thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CNoTradingDays;
class QDateEdit;
class QListWidget;

inline constexpr const char* kHolidayCaption = "Filter for no trading days";
inline constexpr const char* kHolidayListLabel = "Market is closed during these days:";
inline constexpr const char* kHolidayAddText = "Add";
inline constexpr const char* kHolidayDeleteText = "Delete";
inline constexpr const char* kHolidayOkText = "OK";
inline constexpr const char* kHolidayCancelText = "Cancel";
// How a day shows in the list.
inline constexpr const char* kHolidayDateFormat = "%B %d, %Y";
inline constexpr const char* kHolidaysNotSavedText =
    "System error. Cannot write the no trading days file.";

class CHolidayDlg final : public QDialog {
  Q_OBJECT
 public:
  // `holidaysPath` is the "Holidays" file of the home folder; `days` the program's list that OK
  // replaces (neither owned). The list, date picker and buttons carry the object names "list",
  // "date", "add", "delete".
  CHolidayDlg(std::string holidaysPath, CNoTradingDays* days, QWidget* parent = nullptr);

  // Loads the file, runs the dialog modally; true when it was left with OK.
  bool Run();

  // The entries OK would save, in the order they would be written.
  const std::vector<int32_t>& WorkingCopy() const { return m_working; }

 private:
  void Load();
  // The picker shows today; a day added is taken at the current time of day.
  void StartPickerToday();
  void OnAdd();
  void OnDelete();
  void OnOk();
  // The picker's day, at the time of day the dialog opened; empty when it has no such time.
  std::optional<int32_t> PickedTime() const;

  std::string m_path;
  CNoTradingDays* m_days;
  std::vector<int32_t> m_working;
  int m_openedSecondsOfDay = 0;
  QListWidget* m_list;
  QDateEdit* m_date;
};
