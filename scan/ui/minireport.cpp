/*
 * Builds the mini report dialog around one read-only plain text box, whose whole text SetText
 * replaces each time.
 */
#include "scan/ui/minireport.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "scan/autoscan.h"

CMiniReportWnd::CMiniReportWnd(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kMiniReportCaption);
  setObjectName("MiniReport");
  setModal(false);
  m_text = new QPlainTextEdit(this);
  m_text->setReadOnly(true);
  // A dialog unit is a quarter of the average character width.
  m_text->setTabStopDistance(50.0 * m_text->fontMetrics().averageCharWidth() / 4.0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  resize(360, 140);
}

void CMiniReportWnd::SetText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // CRLF becomes LF, so the box and Text() both use bare "\n" breaks.
  shown.replace("\r\n", "\n");
  m_text->setPlainText(shown);
}

QString CMiniReportWnd::Text() const {
  return m_text->toPlainText();
}
