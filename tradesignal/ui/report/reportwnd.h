// The report window of a trade signal: its drawn report (equity figure, parameters, tables and
// the trade-by-trade list) in a scrolling window with the menu File (Save As: Equity Line,
// Trade by Trade Result, All Trade Summary, NTZ; Print...), View (All Trades, Long Trades Only,
// Short Trades Only), &Window and &Help. The report is drawn into a picture when the window
// opens, the view changes, the chart selects a trade, and once a second when the bars changed;
// painting and scrolling only read the picture and draw the rows in view. A click on a row selects
// the trade and highlights its entry bar in the chart. User-interface thread only.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "tradesignal/report.h"
#include "tradesignal/ui/report/reportfigure.h"
#include "tradesignal/ui/report/reportpainter.h"
#include "tradesignal/tradesignal.h"

class QAction;
class QMenu;
class QMenuBar;
class CReportWnd;

inline constexpr const char* kReportSaveFilter = "Text Files (*.txt);;All Files (*)";
inline constexpr const char* kReportOpenFailedText = "This file could not be opened!";
inline constexpr const char* kReportWriteOkFormat = "File %s Write OK.";
// How often an open report looks whether its bars changed (and then draws itself again).
inline constexpr int kReportFollowMs = 1000;
// Units of a scroll-bar arrow and of one wheel message.
inline constexpr int kReportLineStep = 10;
inline constexpr int kReportWheelStep = 50;

// The menu items of the window.
enum class ReportCommand {
  kSaveEquityLine,
  kSaveTradeByTrade,
  kSaveAllTradeSummary,
  kSaveNtz,
  kPrint,
  kViewAll,
  kViewLong,
  kViewShort,
  kCascade,
  kTileHorizontal,
  kTileVertical,
  kHelpTopics,
  kAbout,
};

// What the window asks of the program around it.
class IReportWindowHost {
 public:
  virtual ~IReportWindowHost() = default;
  // Places a new report window (a window of the main window) and shows it.
  virtual void PlaceReportWindow(CReportWnd* window) = 0;
  // Brings a report window to the top.
  virtual void ActivateReportWindow(CReportWnd* window) = 0;
  // Highlights bar `index` in the signal's chart (and a Filter Chart's source chart).
  virtual void HighlightTradeBar(int index) = 0;
  // The &Window and &Help items, which the main window carries out.
  virtual void RunWindowCommand(ReportCommand command) = 0;
};

// The scrolling surface: paints the rows of the picture in view.
class CReportSurface : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CReportSurface(CReportWnd* window);
  QPoint ScrollPosition() const;
  void ScrollTo(int x, int y);
  // The scroll ranges after the page or the client changed size.
  void UpdateRanges();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CReportWnd* m_window;
};

class CReportWnd : public QWidget {
  Q_OBJECT
 public:
  // The window of `signal` (not owned: the signal outlives the window, which its link closes
  // when the signal goes), titled with the symbol and interval. Not drawn until Refresh.
  CReportWnd(CTradeSignalIndicator* signal, IReportWindowHost* host, QWidget* parent = nullptr);
  ~CReportWnd() override;

  // Runs the report again into the picture. When the run selected a trade for a bar the chart
  // gave, the trade's entry bar is highlighted and its row scrolled into view.
  void Refresh();
  void Run(ReportCommand command);
  QAction* Action(ReportCommand command) const;
  QMenu* FileMenu() const { return m_fileMenu; }
  CReportSurface* Surface() const { return m_surface; }
  bool Closing() const { return m_closing; }

  // Selects trade `trade` (an index of the trade list) as a click on its row does.
  void SelectTrade(int trade);
  // The trade whose row contains the point (picture coordinates), or -1.
  int TradeAt(QPoint point) const;
  int SelectedTrade() const { return m_selected; }
  const CReportPicture& Picture() const { return m_picture; }
  const CEquityFigure& Figure() const { return m_figure; }
  const CReportResult& Result() const { return m_result; }
  QSize PageSize() const { return m_page; }
  // Saves an export to `path` (what the Save As items do after their dialogs); the message
  // that follows is shown. `step` is the skip count of the equity exports.
  bool SaveExport(int exportType, int step, const std::string& path);

  // Paints the part `area` of the report (picture coordinates) on `painter`.
  void PaintReport(QPainter& painter, const QRect& area) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void SetView(ReportCommand command);
  void UpdateViewChecks();
  void SaveAs(int exportType);
  void Print();
  void ShowScrolledToSelection();
  QRect RowRect(int trade) const;
  // What of the bars a drawing was made from: their number and the newest bar.
  struct CBarsStamp {
    int count = -1;
    int32_t time = 0;
    float close = 0;
    bool operator==(const CBarsStamp&) const = default;
  };
  CBarsStamp Stamp() const;
  void FollowBars();

  CTradeSignalIndicator* m_signal;
  IReportWindowHost* m_host;
  QMenuBar* m_menuBar = nullptr;
  QMenu* m_fileMenu = nullptr;
  std::vector<QAction*> m_actions;  // by ReportCommand
  CReportSurface* m_surface = nullptr;
  CReportPicture m_picture;
  CEquityFigure m_figure;
  CReportResult m_result;
  QSize m_page;
  int m_selected = -1;
  bool m_closing = false;
  CBarsStamp m_drawnFrom;
};

// The signal's side of its report window: opens the window when there is none (through the
// host), forwards repaints, and closes it with the signal. Attach it to the signal with
// CTradeSignalIndicator::SetReportWindow. User-interface thread only.
class CReportWindowLink final : public ITradeSignalReportWindow {
 public:
  explicit CReportWindowLink(IReportWindowHost* host) : m_host(host) {}
  ~CReportWindowLink() override;
  void Open(CTradeSignalIndicator& signal) override;
  void Close() override;
  bool IsOpen() const override;
  void Repaint() override;
  CReportWnd* Window() const { return m_window; }

 private:
  IReportWindowHost* m_host;
  CTradeSignalIndicator* m_signal = nullptr;
  QPointer<CReportWnd> m_window;
};
