// The portfolio profit test window ("Autoscan Portfolio Profit Test"): its text, a progress
// bar over the scanned symbols, a box with the bar's position and "Cancel Test". It drives a
// CPortfolioTest one symbol per expiry of its one-shot step timer, so the program stays
// responsive between symbols. Made hidden at start-up and kept. User-interface thread only.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "scan/portfolio.h"

class QLineEdit;
class QProgressBar;

class CPortfolioTestWnd : public QDialog {
  Q_OBJECT
 public:
  explicit CPortfolioTestWnd(QWidget* parent = nullptr);

  // Starts the test over `entries` scan entries with the walk at `current`: the window shows,
  // the first symbol is evaluated at once and the step timer starts. `evaluate` must stay valid
  // until the test ends.
  void Start(int entries, int current, CPortfolioTest::Evaluate evaluate);
  // "Cancel Test".
  void Cancel();
  bool Running() const { return m_test.State() == PortfolioState::kRunning; }
  const CPortfolioTest& Test() const { return m_test; }
  QProgressBar* Progress() const { return m_progress; }
  QString PositionText() const;
  // The step period (1.5 s; tests shorten it).
  void SetStepMs(int ms) { m_stepMs = ms; }

 signals:
  // The mini report's text changed (the wait text, the totals or the cancel text).
  void MiniReportText(QString text);
  // The walk moved to scan entry `entry` (the autoscan chart follows it).
  void EntryShown(int entry);
  // Finished or cancelled: the window is hidden again.
  void Ended(PortfolioState state);

 protected:
  void reject() override;

 private:
  void Step();
  void ShowProgress();
  void End();

  CPortfolioTest m_test;
  QProgressBar* m_progress;
  QLineEdit* m_position;
  QTimer m_timer;
  int m_stepMs = kPortfolioStepMs;
};
