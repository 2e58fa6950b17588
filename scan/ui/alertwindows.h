// The alert windows: the Alert Center ("Veltrix Alerts", the alert log newest first with its
// menu "Save As", "Close", "Delete line", "Delete all") and the pool of 20 alert pop-ups
// ("Veltrix Alert", with "Goto Chart" and "Close"), drawn from the models of CAlertRouter.
// CAlertWindows is the router's window side; it is made once at start-up and the windows are
// shown and hidden until exit. User-interface thread only.
#pragma once

#include <QDialog>
#include <QRect>
#include <array>
#include <functional>

#include "scan/alerts.h"
#include "scan/ui/linelistwnd.h"

class QLabel;
class QPlainTextEdit;

class CAlertCenterWnd : public CLineListWnd {
  Q_OBJECT
 public:
  CAlertCenterWnd(CAlertLog* log, QWidget* parent = nullptr);

  void Refresh() override;
  // "Delete all".
  void DeleteAllLines();
  // "Save As": the file dialog, then the log file; a failed write is reported.
  void SaveAs();
  // Writes the log to `path`; false (with the message shown) when it cannot be written.
  bool SaveTo(const std::string& path);

 protected:
  int DeleteRow(int row) override { return m_log->DeleteLine(row); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  CAlertLog* m_log;
};

class CAlertPopupWnd : public QDialog {
  Q_OBJECT
 public:
  explicit CAlertPopupWnd(int slot, QWidget* parent = nullptr);
  int SlotIndex() const { return m_slot; }
  void SetText(const std::string& text);
  QString Text() const;
  // Shows the pop-up and remembers where it was put, so the user's moving it is undone when
  // it is given back.
  void ShowAlert();
  // Hides it at its remembered place.
  void PutBack();

 signals:
  void CloseClicked(int slot);
  void GotoClicked(int slot);

 protected:
  void reject() override;

 private:
  int m_slot;
  QPlainTextEdit* m_text;
  QRect m_placement;
};

inline constexpr const char* kGotoChartButtonText = "Goto Chart";
inline constexpr const char* kAlertCenterSaveAsText = "Save As";
inline constexpr const char* kAlertCenterCloseText = "Close";
inline constexpr const char* kDeleteLineText = "Delete line";
inline constexpr const char* kDeleteAllText = "Delete all";
inline constexpr const char* kAlertLogNotSavedText = "The alert log could not be saved.";

class CAlertWindows final : public QObject, public IAlertWindows {
  Q_OBJECT
 public:
  // Makes the Alert Center (hidden) and the 20 pop-ups (hidden) for `router` (not owned; it
  // must outlive this), and becomes its window side. The windows belong to `parent`, the main
  // window they stay on top of.
  CAlertWindows(CAlertRouter* router, QWidget* parent);
  ~CAlertWindows() override;

  // "Alert Center" and "Show Alert Center ": shows the window; nothing while it is shown.
  void ShowAlertCenter();
  CAlertCenterWnd* AlertCenter() const { return m_center; }
  CAlertPopupWnd* Popup(int slot) const { return m_popups[static_cast<size_t>(slot)]; }
  int ShownPopups() const;

  // Where "Goto Chart" leads: the main window switches to the workspace and raises the frame.
  using GotoChart = std::function<void(IBarSetOwner* frame, int32_t workspaceNumber)>;
  void SetGotoChart(GotoChart gotoChart) { m_gotoChart = std::move(gotoChart); }

  // IAlertWindows
  void OnLogChanged() override;
  void ShowPopup(int slot) override;

 private:
  void OnPopupClose(int slot);
  void OnPopupGoto(int slot);

  CAlertRouter* m_router;
  CAlertCenterWnd* m_center;
  std::array<CAlertPopupWnd*, kAlertPopupCount> m_popups{};
  GotoChart m_gotoChart;
};
