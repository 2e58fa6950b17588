// The trade signal report drawn with Qt: the report's fonts, measured the same way on every
// device; a canvas that draws straight onto the pages of a printer or a PDF writer; and a
// picture that records one drawing so that a window repaints any part of it without running
// the report again (painting only reads the picture). The thread that owns the device, the
// painter and the picture (the user-interface thread for windows and printers).
#pragma once

#include <QFont>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tradesignal/reportcanvas.h"

class QPaintDevice;
class QPagedPaintDevice;
class QRect;

inline constexpr const char* kReportDocumentName = "TradeSignal Report";

// Colours of the report: red in the low byte.
QColor ReportColour(uint32_t colour);

// The report's fonts on one device. Texts are measured from a table of character advances
// (kerning off, so the table is exact), which keeps laying out tens of thousands of rows cheap.
class CReportFonts {
 public:
  // `device` null: the screen.
  explicit CReportFonts(QPaintDevice* device = nullptr);
  const QFont& Font(const CReportFont& font);
  CReportTextSize Measure(const std::string& text, const CReportFont& font);
  int32_t Ascent(const CReportFont& font);
  int32_t Height(const CReportFont& font);

 private:
  struct CEntry {
    CReportFont key;
    QFont font;
    float advance[95] = {};  // ' ' to '~'
    int32_t height = 0;
    int32_t ascent = 0;
  };
  CEntry& Entry(const CReportFont& font);

  QPaintDevice* m_device;
  std::vector<CEntry> m_entries;  // a handful: looked up in turn
};

// A figure the caller draws into the room the report left for it.
using ReportFigurePainter = std::function<void(QPainter& painter, const QRect& rect)>;

// Draws the report onto a paged device. StartDocument names the document (through `titler`,
// before the painter begins, as printers and PDF writers take a title only then) and begins
// painting; NewPage turns the page; EndDocument finishes the file or the print job.
class CPagedReportCanvas final : public IReportCanvas {
 public:
  using Titler = std::function<void(const std::string& name)>;
  CPagedReportCanvas(QPagedPaintDevice* device, Titler titler);
  ~CPagedReportCanvas() override;
  void SetFigure(ReportFigurePainter figure) { m_figure = std::move(figure); }
  // Draws the report `scale` times its size (at most 1), so that a report wider than the
  // page's printable area fits across it; pages hold correspondingly more lines. Set before
  // the document starts.
  void SetScale(double scale) { m_scale = scale; }
  // The painter began: something was printed.
  bool Started() const { return m_started; }
  int Pages() const { return m_pages; }

  void StartDocument(const std::string& name) override;
  void NewPage() override;
  void EndDocument() override;
  int32_t PageHeight() const override;
  int32_t PixelsPerInchY() const override;
  CReportTextSize MeasureText(const std::string& text, const CReportFont& font) override;
  void DrawText(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
                uint32_t colour) override;
  void FrameRect(const CReportRect& rect) override;
  void DrawFigure(const CReportRect& rect) override;

 private:
  QPagedPaintDevice* m_device;
  Titler m_titler;
  QPainter m_painter;
  CReportFonts m_fonts;
  ReportFigurePainter m_figure;
  double m_scale = 1;
  bool m_started = false;
  int m_pages = 0;
};

// Lays the report out with a device's fonts and page height without drawing anything: tells
// how wide the drawn report is before it is drawn.
class CMeasuringReportCanvas final : public IReportCanvas {
 public:
  explicit CMeasuringReportCanvas(QPaintDevice* device) : m_device(device), m_fonts(device) {}
  void StartDocument(const std::string& name) override {}
  void NewPage() override {}
  void EndDocument() override {}
  int32_t PageHeight() const override;
  int32_t PixelsPerInchY() const override;
  CReportTextSize MeasureText(const std::string& text, const CReportFont& font) override {
    return m_fonts.Measure(text, font);
  }
  void DrawText(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
                uint32_t colour) override {}
  void FrameRect(const CReportRect& rect) override {}

 private:
  QPaintDevice* m_device;
  CReportFonts m_fonts;
};

// One drawing of the report on the screen, recorded in drawing order (top to bottom). Frames
// are not kept: the window draws the selection itself, so a click needs no new drawing.
class CReportPicture final : public IReportCanvas {
 public:
  CReportPicture() = default;
  void Clear();
  // Puts the texts in top-to-bottom order after a drawing (painting looks them up by height).
  void Seal();
  // Paints the texts that reach into `area` (picture coordinates; the painter maps them) and
  // the figure through `figure` when its room reaches into it.
  void Paint(QPainter& painter, const QRect& area, const ReportFigurePainter& figure) const;
  bool HasFigure() const { return m_hasFigure; }
  const CReportRect& FigureRect() const { return m_figure; }
  size_t TextCount() const { return m_ops.size(); }
  // The recorded texts in order, for tests and look-ups.
  std::string TextAt(size_t index) const;
  CReportRect TextRect(size_t index) const;
  uint32_t ColourAt(size_t index) const { return m_ops[index].colour; }

  void StartDocument(const std::string& name) override {}
  void NewPage() override {}
  void EndDocument() override {}
  int32_t PageHeight() const override { return INT32_MAX / 2; }
  int32_t PixelsPerInchY() const override;
  CReportTextSize MeasureText(const std::string& text, const CReportFont& font) override;
  void DrawText(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
                uint32_t colour) override;
  void FrameRect(const CReportRect& rect) override {}
  void DrawFigure(const CReportRect& rect) override;

 private:
  struct COp {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    uint32_t offset = 0;  // into m_text
    uint32_t length = 0;
    uint32_t colour = 0;
    uint8_t font = 0;  // into m_fontKeys
  };
  uint8_t FontIndex(const CReportFont& font);

  mutable CReportFonts m_fonts;  // measuring fills its tables
  std::vector<COp> m_ops;
  std::string m_text;
  std::vector<CReportFont> m_fontKeys;
  int32_t m_tallest = 0;
  bool m_hasFigure = false;
  CReportRect m_figure;
};
