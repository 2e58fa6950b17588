// The drawing back end of the trade signal report: the report lays itself out and draws
// through this interface, so the core stays free of any windowing toolkit. The report window
// implements it on its widget or on a printer page. The thread of the device it draws on.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kReportBlack = 0x000000;
inline constexpr uint32_t kReportRed = 0x0000FF;  // red in the low byte
inline constexpr uint32_t kReportBlue = 0xFF0000;

struct CReportFont {
  int m_pointSize = 10;
  bool m_bold = false;
};

struct CReportRect {
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_right = 0;
  int32_t m_bottom = 0;

  bool Contains(int32_t x, int32_t y) const {
    return x >= m_left && x < m_right && y >= m_top && y < m_bottom;
  }
};

struct CReportTextSize {
  int32_t m_width = 0;
  int32_t m_height = 0;
};

class IReportCanvas {
 public:
  virtual ~IReportCanvas() = default;
  // Printing only: starts the printed document under `name`, and starts a new page.
  virtual void StartDocument(const std::string& name) = 0;
  virtual void NewPage() = 0;
  virtual void EndDocument() = 0;
  // The printable height of a page and the vertical resolution, in device units.
  virtual int32_t PageHeight() const = 0;
  virtual int32_t PixelsPerInchY() const = 0;
  // Text in the report's face (the one the drawing side installs); `y` is the top of the text.
  virtual CReportTextSize MeasureText(const std::string& text, const CReportFont& font) = 0;
  virtual void DrawText(int32_t x, int32_t y, const std::string& text, const CReportFont& font,
                        uint32_t colour) = 0;
  virtual void FrameRect(const CReportRect& rect) = 0;
  // A picture of the caller's own (the equity curve) in the room a request with a figure
  // height left for it; the default draws nothing.
  virtual void DrawFigure(const CReportRect& rect) {}
};
