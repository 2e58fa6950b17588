/*
 * Draws the start-up splash: a small frameless window that stays on top, centred on the primary
 * screen. It deletes itself when closed and is painted by hand with the title and one status line
 * chosen by the stage number.
 */
#include "app/splash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/apptexts.h"
#include "gui/fonts.h"

CSplashWindow::CSplashWindow(int stage, QWidget* parent)
    // A plain frameless tool window: showing it must not run the event loop, or messages posted
    // during creation would run before the creation has finished.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_stage(stage) {
  // The object name carries the stage, so the two splash windows can be found apart by name.
  setObjectName(QString("Splash%1").arg(stage));
  // Closing deletes the widget, so a pointer kept by the creator must not be used after the window
  // is closed.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 180);
  // Without a primary screen the window keeps its default position instead of being centred.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void CSplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  // The gradient runs from the top edge to the bottom edge, so the fill fades vertically from dark
  // blue to black.
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, QColor(10, 30, 70));
  gradient.setColorAt(1, QColor(0, 0, 0));
  painter.fillRect(r, gradient);
  painter.setPen(QColor(40, 230, 100));
  QFont title = ProgramFont();
  title.setPointSize(28);
  title.setBold(true);
  painter.setFont(title);
  // The title sits in the upper band, with 70 pixels kept free at the bottom for the status line.
  painter.drawText(r.adjusted(0, 20, 0, -70), Qt::AlignCenter, kAppTitle);
  QFont line = ProgramFont();
  line.setPointSize(10);
  painter.setFont(line);
  painter.setPen(QColor(200, 200, 200));
  // Stage 1 gets the feed line; any other stage number gets the indicator line.
  painter.drawText(r.adjusted(0, 100, 0, -20), Qt::AlignCenter,
                   m_stage == 1 ? QString("Starting the data feed...")
                                : QString("Loading indicator settings..."));
}
