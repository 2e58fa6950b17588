#include "gui/progresswindow.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The bar counts in per mille, so a procedure of any length fits its int range.
constexpr int kBarRange = 1000;

}  // namespace

CProgressWindow::CProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ProgressWindow");
  auto* layout = new QVBoxLayout(this);
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, kBarRange);
  m_bar->setMinimumWidth(320);
  layout->addWidget(m_bar);
  m_stop = new QPushButton(QString::fromUtf8(kStopButtonText), this);
  layout->addWidget(m_stop, 0, Qt::AlignHCenter);
  connect(m_stop, &QPushButton::clicked, this, [this] { m_stopped = true; });
}

void CProgressWindow::Open(const QString& title) {
  setWindowTitle(title);
  m_stopped = false;
  m_bar->setValue(0);
  // Modal to the program, so only "STOP" answers the user while the procedure runs.
  setWindowModality(Qt::ApplicationModal);
  show();
  QCoreApplication::processEvents();
}

bool CProgressWindow::Update(int64_t done, int64_t total) {
  const int64_t value = total > 0 ? std::clamp<int64_t>(done * kBarRange / total, 0, kBarRange) : 0;
  m_bar->setValue(static_cast<int>(value));
  QCoreApplication::processEvents();
  return m_stopped;
}

void CProgressWindow::Close() {
  hide();
}

int CProgressWindow::PerMille() const {
  return m_bar->value();
}

void CProgressWindow::reject() {
  // The close box and Escape stop the procedure; the procedure closes the window itself.
  m_stopped = true;
}
