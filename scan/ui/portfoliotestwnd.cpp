/*
 * Runs a CPortfolioTest in steps driven by a one-shot timer. Start evaluates the first symbol at
 * once under the wait cursor, and each later expiry runs one Step, restarting the timer while the
 * test is still running. The progress bar and the position box both show m_test.Progress(). End
 * runs when a step leaves the running state, or on Cancel; it sends the final mini report text,
 * hides the window and emits Ended.
 */
#include "scan/ui/portfoliotestwnd.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CPortfolioTestWnd::CPortfolioTestWnd(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kPortfolioCaption);
  setObjectName("PortfolioTest");
  setModal(false);
  auto* text = new QLabel(kPortfolioWindowText, this);
  m_progress = new QProgressBar(this);
  m_progress->setTextVisible(false);
  m_position = new QLineEdit(this);
  m_position->setReadOnly(true);
  m_position->setMaximumWidth(80);
  auto* cancel = new QPushButton(kPortfolioCancelButton, this);
  connect(cancel, &QPushButton::clicked, this, &CPortfolioTestWnd::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(m_progress);
  layout->addWidget(m_position);
  layout->addWidget(cancel, 0, Qt::AlignCenter);
  // Single-shot and restarted only after a step returns, so a slow evaluation never overlaps the
  // next expiry.
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &CPortfolioTestWnd::Step);
}

QString CPortfolioTestWnd::PositionText() const {
  return m_position->text();
}

void CPortfolioTestWnd::ShowProgress() {
  m_progress->setValue(m_test.Progress());
  m_position->setText(QString::number(m_progress->value()));
}

void CPortfolioTestWnd::Start(int entries, int current, CPortfolioTest::Evaluate evaluate) {
  // Drops any step still pending from an earlier run before the test restarts.
  m_timer.stop();
  show();
  m_progress->setRange(0, entries);
  m_progress->setValue(0);
  ShowProgress();
  // The wait text goes out before the first evaluation, which blocks until m_test.Start returns.
  emit MiniReportText(kPortfolioWaitText);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_test.Start(entries, current, std::move(evaluate));
  QApplication::restoreOverrideCursor();
  emit EntryShown(m_test.Current());
  ShowProgress();
  m_timer.start(m_stepMs);
}

void CPortfolioTestWnd::Step() {
  m_timer.stop();
  // An expiry that arrives after the test has left the running state does nothing.
  if (m_test.State() != PortfolioState::kRunning) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const PortfolioState state = m_test.Step();
  QApplication::restoreOverrideCursor();
  if (state != PortfolioState::kRunning) return End();
  emit EntryShown(m_test.Current());
  ShowProgress();
  m_timer.start(m_stepMs);
}

void CPortfolioTestWnd::Cancel() {
  m_timer.stop();
  // When no test is running, Cancel only hides the window; no text and no Ended are emitted.
  if (m_test.State() != PortfolioState::kRunning) return hide();
  m_test.Cancel();
  End();
}

void CPortfolioTestWnd::End() {
  m_timer.stop();
  emit MiniReportText(QString::fromStdString(m_test.MiniReportText()));
  hide();
  emit Ended(m_test.State());
}

// The close box and Escape act as "Cancel Test" instead of simply closing.
void CPortfolioTestWnd::reject() {
  Cancel();
}
