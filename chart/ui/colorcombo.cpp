/*
 * Builds a colour drop-down over one of the two fixed lists, with one swatch icon per entry and no
 * item text. Selection goes by list position or by colour, and Colour and Position read it back.
 */
#include "chart/ui/colorcombo.h"

#include <QPainter>
#include <QPixmap>

#include "chart/kit/series.h"

namespace {

// A swatch drawn 2 pixels inside the item with a black frame; `text` written over it.
QIcon Swatch(uint32_t rgb, const QString& text) {
  QPixmap pixmap(60, 16);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.setBrush(KitColourFromRgb(rgb));
  painter.drawRect(2, 2, 55, 11);
  if (!text.isEmpty()) painter.drawText(QRect(2, 2, 55, 11), Qt::AlignCenter, text);
  return QIcon(pixmap);
}

}  // namespace

CColorCombo::CColorCombo(ColourList list, QWidget* parent) : QComboBox(parent) {
  if (list == ColourList::Line) {
    m_colours = kLineColours;
  } else {
    m_colours = kChartColours;
  }
  setIconSize(QSize(60, 16));
  for (size_t i = 0; i < m_colours.size(); ++i) {
    // Only the last entry of the line list, position 11, carries the word "default".
    const bool isDefault = list == ColourList::Line && i + 1 == m_colours.size();
    addItem(Swatch(m_colours[i], isDefault ? "default" : QString()), QString());
  }
}

void CColorCombo::SelectColour(uint32_t rgb) {
  // The top byte of `rgb` is masked off and the first match wins, so 0xFF0000 in the chart list
  // selects position 1, never 14.
  for (size_t i = 0; i < m_colours.size(); ++i) {
    if (m_colours[i] == (rgb & 0xFFFFFF)) return setCurrentIndex(static_cast<int>(i));
  }
  setCurrentIndex(0);
}

void CColorCombo::SelectPosition(int position) {
  setCurrentIndex(position >= 0 && position < count() ? position : 0);
}

uint32_t CColorCombo::Colour() const {
  const int i = currentIndex();
  return i >= 0 && i < static_cast<int>(m_colours.size()) ? m_colours[i] : 0;
}
