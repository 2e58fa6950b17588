/*
 * Builds the main window's status bar and its connection lights. The two text panes and the key
 * indicators go into the status bar's own layout, while the progress bar and the three lights are
 * placed by hand at fixed pixel positions over the message line. Each light keeps its latest state
 * and paints itself in a fill colour chosen by StateColour. Pane 1's text is timed by a
 * CStatusTextAge: ShowStatusMessage stamps it and the periodic ClearOldStatusMessage blanks it
 * once it is old enough.
 */
#include "app/statusbar.h"

#include <QPainter>

#include "app/apptexts.h"
#include "gui/fonts.h"

namespace {

// The light painting below draws its white edges at fixed coordinates that assume this 38 × 16
// size.
constexpr int kLightWidth = 38;
constexpr int kLightHeight = 16;
constexpr int kLightTop = 2;
constexpr int kProgressId = 42;

}  // namespace

CServerStateLight::CServerStateLight(const QString& label, QWidget* parent)
    : QWidget(parent), m_label(label) {
  // Every light shares this object name, so lookups by name cannot tell them apart; callers use
  // Light instead.
  setObjectName("MDC1");
  setFixedSize(kLightWidth, kLightHeight);
}

void CServerStateLight::SetState(int state) {
  m_state = state;
  // repaint paints at once, rather than at the next event loop pass, so the new colour shows even
  // while the loop is busy.
  repaint();
}

QColor CServerStateLight::StateColour(int state) {
  if (state == LIGHT_STATE_CONNECTED) return QColor(40, 230, 100);
  if (state == LIGHT_STATE_CLOSED) return QColor(255, 0, 0);
  // Any state other than closed or connected, including the initial 0, is yellow.
  return QColor(230, 230, 100);
}

void CServerStateLight::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, StateColour(m_state));
  painter.setPen(QPen(QColor(150, 150, 150), 1));
  // The rectangle is shrunk by one pixel so the one-pixel frame lies fully inside the widget.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::white, 1));
  // These two lines overwrite the frame's bottom row and right column in white, giving the raised
  // edge the tests check at rows 15 and 37.
  painter.drawLine(0, 15, 37, 15);
  painter.drawLine(37, 15, 37, 0);
  QFont font = ProgramFont();
  font.setPointSize(8);
  painter.setFont(font);
  painter.setPen(QColor(100, 100, 100));
  // Transparent mode keeps the label from painting a background box over the fill colour.
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar");
  m_pane0 = new QLabel(kPane0InitialText, this);
  m_pane1 = new QLabel(this);
  m_pane1->setFixedWidth(200);
  m_pane1->setFrameShape(QFrame::NoFrame);
  // The stretch factor 1 lets the message line take the spare width, while pane 1 stays at its
  // fixed 200 pixels.
  addWidget(m_pane0, 1);
  addPermanentWidget(m_pane1);
  for (const char* key : {"CAP", "NUM", "SCRL"}) {
    auto* indicator = new QLabel(key, this);
    // The key indicators are disabled labels, so they show greyed and are never updated here.
    indicator->setEnabled(false);
    addPermanentWidget(indicator);
  }
  // The lights and the progress bar sit at fixed places over the message line.
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QString("Progress%1").arg(kProgressId));
  m_progress->setTextVisible(false);
  // The progress bar and the lights are children moved by hand, not added to the layout. The
  // layout does not move them when the bar resizes.
  m_progress->setGeometry(QRect(QPoint(425, 2), QPoint(525, 18)));
  m_hist = new CServerStateLight(kLightHist, this);
  m_hist->move(280, kLightTop);
  m_tic = new CServerStateLight(kLightTic, this);
  m_tic->move(320, kLightTop);
  m_dm = new CServerStateLight(kLightDm, this);
  m_dm->move(360, kLightTop);
  // 16 pixels of light plus 2 above and 2 below plus 2 spare gives 22, so the fixed-position
  // lights fit inside the bar.
  setMinimumHeight(kLightHeight + 2 * kLightTop + 2);
}

void CMainStatusBar::SetMessageLine(const QString& text) {
  m_pane0->setText(text);
}

QString CMainStatusBar::MessageLine() const {
  return m_pane0->text();
}

void CMainStatusBar::ShowStatusMessage(const QString& text, int64_t now) {
  m_pane1->setText(text);
  // The time is stamped with the text, so the age counts from the last message shown.
  m_pane1Age.Written(now);
}

QString CMainStatusBar::StatusMessage() const {
  return m_pane1->text();
}

void CMainStatusBar::ClearOldStatusMessage(int64_t now) {
  // The pane is blanked only once per message, because ClearDue reports true just once after each
  // Written.
  if (m_pane1Age.ClearDue(now)) m_pane1->clear();
}

void CMainStatusBar::SetServerState(int server, int state) {
  if (CServerStateLight* light = Light(server)) light->SetState(state);
}

CServerStateLight* CMainStatusBar::Light(int server) const {
  // Unknown server numbers give null, which lets SetServerState ignore them.
  switch (server) {
    case SERVER_LIGHT_TIC:
      return m_tic;
    case SERVER_LIGHT_HIST:
      return m_hist;
    case SERVER_LIGHT_DM:
      return m_dm;
    default:
      return nullptr;
  }
}
