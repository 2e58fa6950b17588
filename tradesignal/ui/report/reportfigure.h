// The equity figure of a trade signal report: the equity curve of the reported trades (all,
// long or short as the view lists them) with its drawdown below, reduced to columns so that
// drawing it costs the same for a thousand bars as for a million. Made once after a report,
// then only read by painting. The thread that owns the trades and the figure.
#pragma once

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "data/barset.h"
#include "indicators/blocks.h"
#include "tradesignal/traderecord.h"

class QPainter;

struct CEquityFigure {
  std::string m_title;
  // Per column, over the walked bars in time order: the lowest and highest equity and the
  // deepest drawdown (peak equity so far minus the low, 0 or more).
  std::vector<float> m_low, m_high, m_drawDown;
  float m_minEquity = 0;
  float m_maxEquity = 0;
  float m_maxDrawDown = 0;
  int32_t m_firstTime = 0;
  int32_t m_lastTime = 0;

  bool Empty() const { return m_low.empty(); }
};

// The figure of `trades` (priced by a report) over `bars`, from the first trade's entry bar to
// the last bar, in at most `columns` columns; with money management when it is enabled (the
// start balance included). An open trade is closed on the last bar, as the report does.
CEquityFigure MakeEquityFigure(const std::vector<CBar>& bars, std::vector<CTradeRecord>& trades,
                               const CTradeParams& params, const CMoneyManagementBlock& mm,
                               int columns, std::string title);

// The figure's title for a view: "Equity Curve: All Trades" and the like.
std::string EquityFigureTitle(const CReportView& view, bool filterChart, bool withMM);

// Draws the figure into `rect`: the title, the equity band above and the drawdown below, with
// their scales and the first and last date. Nothing but the title for an empty figure.
void DrawEquityFigure(QPainter& painter, const QRect& rect, const CEquityFigure& figure);
