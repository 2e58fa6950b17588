// Inside the report: what its drawing and text exports are made from, and the number formats
// they share with the report summary text. Not for other modules.
#pragma once

#include <string>
#include <vector>

#include "data/barset.h"
#include "tradesignal/report.h"

struct CReportContext {
  const CReportSource& source;
  const CReportRequest& request;
  const std::vector<CTradeRecord>& trades;
  const CReportStats& stats;
  CReportView view;  // after a Filter Chart forced the Long view
  bool mmOn = false;
  std::string symbol;
  std::string intervalText;
  BarInterval interval = BarInterval::Minutes;

  bool ShowsLong() const { return view.m_viewLong || view.m_viewAll || source.m_filterChart; }
  bool ShowsShort() const { return view.m_viewShort || view.m_viewAll || source.m_filterChart; }
};

// Negative values are written as their absolute value in parentheses.
std::string FormatSigned(const char* format, double value);
std::string FormatMoney(double value);    // "$%7.4f"
std::string FormatPercent(double value);  // "%3.2f%%"
// A trade's time: with the time of day for minute and tick sets.
std::string FormatTradeTime(int32_t t, BarInterval interval);

// Draws the report through the request's canvas (when given) and writes export types 2 and 3.
void DrawReportAndExports(const CReportContext& context, CReportResult* result);
