// The main window's side of the scan subsystem: the alert routing installed at start-up with
// the Alert Center, the alert pop-ups and the alert sounds, the autoscan desk with its windows,
// and the autoscan chart, a chart window of the main window that the desk walks through the
// scanned symbols. Made by the main window's start-up hooks and ended before the feed.
// User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "scan/alerts.h"
#include "scan/ui/alertwindows.h"
#include "scan/ui/autoscandesk.h"
#include "scan/ui/soundplayer.h"

class CAppChartFrame;
class CMainFrame;
struct CAppState;

class CFrameScan final : public QObject, public IAutoscanHost {
  Q_OBJECT
 public:
  CFrameScan(CMainFrame* frame, CAppState* state);
  // Removes the alert routing; the scan lets its symbols go.
  ~CFrameScan() override;

  // The Alert Center and the pop-ups, and RaiseAlert routed to them.
  void CreateAlertWindows();
  // Carries out a scan or alert command; false when `id` is none of them.
  bool RunCommand(int id);

  CAutoscanDesk* Desk() const { return m_desk.get(); }
  CAlertWindows* AlertWindows() const { return m_alertWindows.get(); }
  CAlertRouter& Router() { return m_router; }
  CSoundPlayer& Player() { return m_player; }
  CAlertSounds& Sounds() { return m_sounds; }
  CAppChartFrame* AutoscanChart() const { return m_autoscanChart.data(); }

  // IAutoscanHost
  void ShowScanStatus(const CScanStatus& status) override;
  void OpenAutoscanChart(const CScanDataRequest& first) override;
  bool HasAutoscanChart() const override { return !m_autoscanChart.isNull(); }
  void ShowInAutoscanChart(const std::string& symbol, const CAutoSelectResult* chosen) override;
  void RaiseAutoscanChart() override;

 private:
  // "Goto Chart" of a pop-up: the chart's workspace becomes current and the chart comes to top.
  void GotoChart(IBarSetOwner* frame, int32_t workspaceNumber);

  CMainFrame* m_frame;
  CAppState* m_state;
  CAlertRouter m_router;
  CSoundPlayer m_player;
  CAlertSounds m_sounds{&m_player};
  std::unique_ptr<CAlertWindows> m_alertWindows;
  std::unique_ptr<CAutoscanDesk> m_desk;
  QPointer<CAppChartFrame> m_autoscanChart;
};
