// The main window's status bar: the message line (pane 0), the status message pane (pane 1),
// the key indicators, a progress bar and the three server lights of the data feed.
// User-interface thread only.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>
#include <cstdint>

#include "app/shellstate.h"

// Server numbers as the feed reports them.
inline constexpr int SERVER_LIGHT_TIC = 1;
inline constexpr int SERVER_LIGHT_HIST = 2;
inline constexpr int SERVER_LIGHT_DM = 3;
// Connection states the lights tell apart.
inline constexpr int LIGHT_STATE_CLOSED = 1;
inline constexpr int LIGHT_STATE_CONNECTED = 3;

// One connection light, 38 × 16 pixels: green when connected, red when closed, yellow in
// between (and before the first report).
class CServerStateLight : public QWidget {
  Q_OBJECT
 public:
  CServerStateLight(const QString& label, QWidget* parent);
  void SetState(int state);
  int State() const { return m_state; }
  const QString& Label() const { return m_label; }
  // The fill colour of a state.
  static QColor StateColour(int state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_label;
  int m_state = 0;
};

class CMainStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit CMainStatusBar(QWidget* parent);

  // Pane 0, the message line.
  void SetMessageLine(const QString& text);
  QString MessageLine() const;
  // Pane 1: writes the text and notes the time; the ten-second tick clears it once it is more
  // than ten seconds old.
  void ShowStatusMessage(const QString& text, int64_t now);
  QString StatusMessage() const;
  // The ten-second tick.
  void ClearOldStatusMessage(int64_t now);
  // Server 1 "TIC", 2 "HIST", 3 "DM"; repaints the light at once. Other numbers are ignored.
  void SetServerState(int server, int state);
  CServerStateLight* Light(int server) const;
  QProgressBar* Progress() const { return m_progress; }

 private:
  QLabel* m_pane0;
  QLabel* m_pane1;
  QProgressBar* m_progress;
  CServerStateLight* m_hist;
  CServerStateLight* m_tic;
  CServerStateLight* m_dm;
  CStatusTextAge m_pane1Age;
};
