/*
 * Draws a floating, frameless info panel: a hatched background under a transparent text box that
 * shows RTF converted to HTML, with a pin check box and a close button in its top-right corner.
 * SetText sizes the panel to its text, and PlaceAt moves an unpinned panel near a click within the
 * desktop. Presses on the panel or on its text drag it around. A pinned panel keeps its place;
 * closing it unpins it.
 */
#include "chart/ui/infopanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <algorithm>

#include "chart/info/infoplace.h"
#include "chart/info/rtfhtml.h"

namespace {

// The pin: upright and pushed in while pinned, tilted while loose.
QIcon PinPicture(bool pinned) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The loose pin is drawn rotated 45 degrees about the pixmap's centre at (7, 7).
  if (!pinned) {
    painter.translate(7, 7);
    painter.rotate(45);
    painter.translate(-7, -7);
  }
  painter.setPen(QPen(Qt::darkGray, 1.5));
  painter.drawLine(7, 6, 7, pinned ? 11 : 13);
  painter.setPen(Qt::black);
  painter.setBrush(pinned ? QColor(200, 0, 0) : QColor(230, 80, 80));
  painter.drawEllipse(QRectF(3.5, 1, 7, 6));
  return QIcon(pixmap);
}

QIcon ClosePicture() {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(2, 2, 10, 10);
  painter.drawLine(10, 2, 2, 10);
  return QIcon(pixmap);
}

// The largest panel: the text scrolls beyond it.
constexpr int kMaxWidth = 520;
constexpr int kMaxHeight = 640;

}  // namespace

CInfoPanel::CInfoPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("InfoPanel");
  setWindowTitle(kInfoPanelTitle);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);
  m_text = new QTextBrowser;
  m_text->setObjectName("InfoText");
  m_text->setFrameShape(QFrame::NoFrame);
  m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The hatch shows through the text box.
  m_text->setStyleSheet("QTextBrowser { background: transparent; }");
  m_text->viewport()->setAutoFillBackground(false);
  m_text->viewport()->installEventFilter(this);
  m_pin = new QCheckBox;
  m_pin->setObjectName("InfoPin");
  m_pin->setToolTip("Pin");
  m_close = new QToolButton;
  m_close->setObjectName("InfoClose");
  m_close->setIcon(ClosePicture());
  m_close->setAutoRaise(true);
  m_close->setToolTip("Close");
  auto* corner = new QHBoxLayout;
  corner->setSpacing(2);
  corner->addWidget(m_pin);
  corner->addWidget(m_close);
  layout->addWidget(m_text, 0, 0);
  // The corner layout shares cell (0, 0) with the text and is aligned top-right, so the pin and
  // close button sit over the text rather than beside it.
  layout->addLayout(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
  UpdatePinPicture();
  connect(m_pin, &QCheckBox::toggled, this, [this] { UpdatePinPicture(); });
  connect(m_close, &QToolButton::clicked, this, [this] {
    // Closing unpins first, so the next PlaceAt moves the panel again.
    SetPinned(false);
    hide();
  });
  resize(240, 300);
}

void CInfoPanel::UpdatePinPicture() {
  m_pin->setIcon(PinPicture(m_pin->isChecked()));
}

void CInfoPanel::SetText(const std::string& rtf) {
  m_text->setHtml(QString::fromStdString(RtfToHtml(rtf)));
  // Fit the panel to the text, leaving room for the pin and the close button.
  QTextDocument* document = m_text->document();
  document->adjustSize();
  const QSizeF ideal = document->size();
  // The document is laid out at its ideal size, then 40 pixels of width and 16 of height are added
  // and the result is clamped to 120..520 by 60..640. For example, an ideal 300 by 100 gives 340
  // by 116, and an ideal width of 600 gives 520.
  const int width = std::min(kMaxWidth, static_cast<int>(ideal.width()) + 40);
  const int height = std::min(kMaxHeight, static_cast<int>(ideal.height()) + 16);
  resize(std::max(width, 120), std::max(height, 60));
}

QString CInfoPanel::PlainText() const {
  return m_text->toPlainText();
}

bool CInfoPanel::Pinned() const {
  return m_pin->isChecked();
}

void CInfoPanel::SetPinned(bool pinned) {
  m_pin->setChecked(pinned);
}

void CInfoPanel::PlaceAt(QPoint click) {
  if (Pinned()) return;
  QScreen* screen = QGuiApplication::screenAt(click);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  // With no screen the desktop is an empty rectangle; right and bottom are left plus width and top
  // plus height, one past the last pixel.
  const QRect desk = screen != nullptr ? screen->availableVirtualGeometry() : QRect();
  const CInfoRect desktop{desk.left(), desk.top(), desk.left() + desk.width(),
                          desk.top() + desk.height()};
  const CInfoPoint at = PlaceInfoPanel({click.x(), click.y()}, width(), height(), desktop);
  move(at.x, at.y);
}

void CInfoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // White goes down first and the diagonal cross hatch over it, so the gaps in the pattern show
  // white.
  painter.fillRect(rect(), QBrush(QColor::fromRgb(kInfoHatchColour), Qt::DiagCrossPattern));
  painter.setPen(Qt::darkGray);
  // The rectangle is shrunk by one so the right and bottom edges of the border fall inside the
  // widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CInfoPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Keeps the press's offset from the frame's top-left corner, so each move places the panel
    // under the cursor at that same offset.
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void CInfoPanel::mouseMoveEvent(QMouseEvent* event) {
  // An offset of (-1, -1), set on release, marks that no drag is in progress.
  if ((event->buttons() & Qt::LeftButton) && m_dragFrom.x() >= 0) {
    move(event->globalPosition().toPoint() - m_dragFrom);
  }
}

void CInfoPanel::mouseReleaseEvent(QMouseEvent*) {
  m_dragFrom = QPoint(-1, -1);
}

bool CInfoPanel::eventFilter(QObject* watched, QEvent* event) {
  // A drag that starts on the text moves the panel as well.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      mousePressEvent(static_cast<QMouseEvent*>(event));
      // Presses, moves and releases on the text viewport are consumed here, so they drag the panel
      // and never reach the text browser.
      return true;
    case QEvent::MouseMove:
      mouseMoveEvent(static_cast<QMouseEvent*>(event));
      return true;
    case QEvent::MouseButtonRelease:
      mouseReleaseEvent(static_cast<QMouseEvent*>(event));
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}
