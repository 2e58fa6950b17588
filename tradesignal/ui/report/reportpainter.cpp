/*
 * Gives the report's layout code its text and drawing on Qt devices. CReportFonts caches one font
 * per size and boldness, with an advance table for printable ASCII. CPagedReportCanvas paints onto
 * a paged device, one page after another, under a scale. CReportPicture records each text as an
 * operation pointing into one shared string, plus at most one figure rectangle. Seal must order
 * those operations by top before Paint binary-searches them to replay only the rows in view.
 */
#include "tradesignal/ui/report/reportpainter.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>

#include "gui/fonts.h"

// The low byte is red, the next green, the third blue; for example, 0x0000FF gives pure red.
QColor ReportColour(uint32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// --- fonts ---

CReportFonts::CReportFonts(QPaintDevice* device) : m_device(device) {}

// Entries are matched on point size and boldness only, and are made the first time they are asked
// for.
CReportFonts::CEntry& CReportFonts::Entry(const CReportFont& key) {
  for (CEntry& e : m_entries) {
    if (e.key.m_pointSize == key.m_pointSize && e.key.m_bold == key.m_bold) return e;
  }
  CEntry e;
  e.key = key;
  QFont font = ProgramFont();
  font.setPointSize(key.m_pointSize);
  font.setBold(key.m_bold);
  font.setKerning(false);
  // Resolving the font for the device makes its metrics those of the printer or screen it is drawn
  // on.
  e.font = m_device ? QFont(font, m_device) : font;
  const QFontMetricsF metrics = m_device ? QFontMetricsF(e.font, m_device) : QFontMetricsF(e.font);
  // Advances for the 95 printable ASCII characters, 32 to 126, so most report text is measured
  // without the toolkit.
  for (int c = 0; c < 95; ++c) {
    e.advance[c] = static_cast<float>(metrics.horizontalAdvance(QChar(c + 32)));
  }
  e.height = static_cast<int32_t>(std::ceil(metrics.height()));
  e.ascent = static_cast<int32_t>(std::ceil(metrics.ascent()));
  m_entries.push_back(e);
  return m_entries.back();
}

const QFont& CReportFonts::Font(const CReportFont& font) {
  return Entry(font).font;
}

// Sums cached advances and rounds the total up; for example, 10.3 + 4.4 gives 15. The first byte
// outside printable ASCII, which includes any UTF-8 multi-byte character, discards the partial sum
// and measures the whole text at once.
CReportTextSize CReportFonts::Measure(const std::string& text, const CReportFont& font) {
  CEntry& e = Entry(font);
  double width = 0;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c > 126) {  // beyond the table: the toolkit measures the whole text
      const QFontMetricsF metrics =
          m_device ? QFontMetricsF(e.font, m_device) : QFontMetricsF(e.font);
      width = metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
      break;
    }
    width += e.advance[c - 32];
  }
  return CReportTextSize{static_cast<int32_t>(std::ceil(width)), e.height};
}

int32_t CReportFonts::Ascent(const CReportFont& font) {
  return Entry(font).ascent;
}

int32_t CReportFonts::Height(const CReportFont& font) {
  return Entry(font).height;
}

namespace {

// `y` is the top of the line; the baseline is found by adding the font's ascent.
void PaintText(QPainter& painter, CReportFonts& fonts, int32_t x, int32_t y, const char* text,
               size_t length, const CReportFont& font, uint32_t colour) {
  painter.setFont(fonts.Font(font));
  painter.setPen(ReportColour(colour));
  painter.drawText(QPointF(x, y + fonts.Ascent(font)),
                   QString::fromUtf8(text, static_cast<qsizetype>(length)));
}

}  // namespace

// --- the paged canvas ---

CPagedReportCanvas::CPagedReportCanvas(QPagedPaintDevice* device, Titler titler)
    : m_device(device), m_titler(std::move(titler)), m_fonts(device) {}

CPagedReportCanvas::~CPagedReportCanvas() {
  if (m_painter.isActive()) m_painter.end();
}

void CPagedReportCanvas::StartDocument(const std::string& name) {
  if (m_titler) m_titler(name);
  // The scale is set only after begin() succeeds, because begin() resets the painter's state. The
  // page count starts at 1, since beginning opens the first page.
  m_started = m_painter.begin(m_device);
  m_pages = m_started ? 1 : 0;
  if (m_started) m_painter.scale(m_scale, m_scale);
}

// Does nothing when the document never started, so the page count stays 0.
void CPagedReportCanvas::NewPage() {
  if (!m_started) return;
  m_device->newPage();
  ++m_pages;
}

void CPagedReportCanvas::EndDocument() {
  if (m_painter.isActive()) m_painter.end();
}

int32_t CPagedReportCanvas::PageHeight() const {
  // Height in scaled units; for example, a 6600-pixel page at scale 2 gives 3300.
  return static_cast<int32_t>(std::floor(m_device->height() / m_scale));
}

int32_t CPagedReportCanvas::PixelsPerInchY() const {
  return m_device->logicalDpiY();
}

CReportTextSize CPagedReportCanvas::MeasureText(const std::string& text, const CReportFont& font) {
  return m_fonts.Measure(text, font);
}

void CPagedReportCanvas::DrawText(int32_t x, int32_t y, const std::string& text,
                                  const CReportFont& font, uint32_t colour) {
  if (!m_painter.isActive()) return;
  PaintText(m_painter, m_fonts, x, y, text.data(), text.size(), font, colour);
}

void CPagedReportCanvas::FrameRect(const CReportRect& rect) {
  if (!m_painter.isActive()) return;
  // The frame is one pixel per 96 dpi, with integer division and at least 1; 600 dpi gives 6.
  m_painter.setPen(QPen(Qt::black, std::max(1, m_device->logicalDpiY() / 96)));
  m_painter.setBrush(Qt::NoBrush);
  m_painter.drawRect(
      QRect(rect.m_left, rect.m_top, rect.m_right - rect.m_left, rect.m_bottom - rect.m_top));
}

void CPagedReportCanvas::DrawFigure(const CReportRect& rect) {
  if (!m_painter.isActive() || !m_figure) return;
  // save/restore keeps the figure painter's pen, brush and font from reaching the text drawn after
  // it.
  m_painter.save();
  m_figure(m_painter,
           QRect(rect.m_left, rect.m_top, rect.m_right - rect.m_left, rect.m_bottom - rect.m_top));
  m_painter.restore();
}

// --- the measuring canvas ---

int32_t CMeasuringReportCanvas::PageHeight() const {
  return m_device->height();
}

int32_t CMeasuringReportCanvas::PixelsPerInchY() const {
  return m_device->logicalDpiY();
}

// --- the picture ---

void CReportPicture::Clear() {
  // Font keys are kept, so font indexes already handed out stay valid.
  m_ops.clear();
  m_text.clear();
  m_tallest = 0;
  m_hasFigure = false;
}

int32_t CReportPicture::PixelsPerInchY() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Falls back to 96 dpi when there is no primary screen.
  return screen ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

CReportTextSize CReportPicture::MeasureText(const std::string& text, const CReportFont& font) {
  return m_fonts.Measure(text, font);
}

uint8_t CReportPicture::FontIndex(const CReportFont& font) {
  for (size_t i = 0; i < m_fontKeys.size(); ++i) {
    if (m_fontKeys[i].m_pointSize == font.m_pointSize && m_fontKeys[i].m_bold == font.m_bold) {
      return static_cast<uint8_t>(i);
    }
  }
  m_fontKeys.push_back(font);
  // The tallest font sets how far above the visible area Paint starts looking, so a row that
  // begins just above the area is still drawn.
  m_tallest = std::max(m_tallest, m_fonts.Height(font));
  return static_cast<uint8_t>(m_fontKeys.size() - 1);
}

void CReportPicture::DrawText(int32_t x, int32_t y, const std::string& text,
                              const CReportFont& font, uint32_t colour) {
  // The width is measured now so Paint can skip texts beside the area without measuring again.
  COp op;
  op.x = x;
  op.y = y;
  op.width = m_fonts.Measure(text, font).m_width;
  op.offset = static_cast<uint32_t>(m_text.size());
  op.length = static_cast<uint32_t>(text.size());
  op.colour = colour;
  op.font = FontIndex(font);
  m_text += text;
  m_ops.push_back(op);
}

// Only one figure is kept; a later call replaces the earlier rectangle.
void CReportPicture::DrawFigure(const CReportRect& rect) {
  m_hasFigure = true;
  m_figure = rect;
}

std::string CReportPicture::TextAt(size_t index) const {
  const COp& op = m_ops[index];
  return m_text.substr(op.offset, op.length);
}

CReportRect CReportPicture::TextRect(size_t index) const {
  const COp& op = m_ops[index];
  const int32_t h = m_fonts.Height(m_fontKeys[op.font]);
  return CReportRect{op.x, op.y, op.x + op.width, op.y + h};
}

void CReportPicture::Seal() {
  const auto byTop = [](const COp& a, const COp& b) { return a.y < b.y; };
  // The report draws top to bottom; only a drawing that went back up is sorted.
  if (std::is_sorted(m_ops.begin(), m_ops.end(), byTop)) return;
  // A stable sort keeps texts on the same row in the order they were drawn.
  std::stable_sort(m_ops.begin(), m_ops.end(), byTop);
}

void CReportPicture::Paint(QPainter& painter, const QRect& area,
                           const ReportFigurePainter& figure) const {
  // The figure is painted first so any text over it stays visible.
  if (m_hasFigure && figure) {
    const QRect room(m_figure.m_left, m_figure.m_top, m_figure.m_right - m_figure.m_left,
                     m_figure.m_bottom - m_figure.m_top);
    if (room.intersects(area)) {
      painter.save();
      figure(painter, room);
      painter.restore();
    }
  }
  // Only the rows in view: the first text whose line can reach the area, up to its bottom.
  const int32_t from = area.top() - m_tallest;
  // The binary search needs the order Seal gives. For example, with area top 500 and tallest font
  // 20, painting starts at the first text whose top is 480 or more.
  auto it = std::lower_bound(m_ops.begin(), m_ops.end(), from,
                             [](const COp& op, int32_t y) { return op.y < y; });
  for (; it != m_ops.end() && it->y <= area.bottom(); ++it) {
    // Texts lying wholly left or right of the area are skipped.
    if (it->x > area.right() || it->x + it->width < area.left()) continue;
    PaintText(painter, m_fonts, it->x, it->y, m_text.data() + it->offset, it->length,
              m_fontKeys[it->font], it->colour);
  }
}
