/*
 * Turns a decoded workspace into a line-oriented text report. The report starts with the name and
 * the chart count. For each chart it then prints the first view's request fields, the window
 * placement, the last used pane, and each inserted indicator with its parameters. Dates are
 * formatted in local time, so the text depends on the zone in effect. A code with no known name is
 * printed as its number followed by "(unknown)".
 */
#include "base/localtime.h"
#include "base/strprintf.h"
#include "workspace/workspacefile.h"

namespace {

std::string DateText(int32_t t) {
  return FormatLocalTime(t, "%Y-%m-%d %H:%M:%S");
}

std::string IntervalText(const CChartRequest& r) {
  const char* name = ChartIntervalName(r.m_interval);
  // An empty name means the code is not known, so the raw number is printed instead; for example,
  // 42 gives "42 (unknown)".
  return *name != '\0' ? std::string(name) : StrPrintf("%d (unknown)", r.m_interval);
}

std::string StyleText(int32_t style) {
  const char* name = ChartStyleName(style);
  return *name != '\0' ? std::string(name) : StrPrintf("%d (unknown)", style);
}

std::string DateModeText(const CChartRequest& r) {
  // Only the first-date and days-back modes have text; the days count is shown only for days back.
  if (r.m_dateMode == int32_t(ChartDateMode::FirstDate)) return "first date";
  if (r.m_dateMode == int32_t(ChartDateMode::DaysBack)) {
    return StrPrintf("days back (%d days)", r.m_daysBack);
  }
  return StrPrintf("%d (unknown)", r.m_dateMode);
}

std::string FilterText(const CChartRequest& r) {
  // Filter type 0 is printed as NTZ. The "source chart" is this view's own chart id, so chart id 2
  // prints "source chart 2".
  if (r.m_filterChart == 0) return "no";
  return StrPrintf("yes, type %s, source chart %d", r.m_filterType == 0 ? "NTZ" : "unknown",
                   r.m_chartId);
}

void DescribeChart(std::string& out, int slot, const CWorkspaceChart& chart) {
  const CChartRecord& record = chart.record;
  // Only view 0's request is described; the record's other views are not printed.
  const CChartRequest& r = record.m_views[0];
  const CWindowPlacement& p = chart.placement;
  out += StrPrintf("chart %d: %s\n", slot, ChartTitle(record).c_str());
  out += StrPrintf("  symbol: %s\n", r.m_symbol.c_str());
  out += StrPrintf("  interval: %s\n", IntervalText(r).c_str());
  out += StrPrintf("  minutes: %d\n", r.m_minutes);
  out += StrPrintf("  ticks: %d\n", r.m_ticks);
  out += StrPrintf("  first date: %s\n", DateText(r.m_firstDate).c_str());
  out += StrPrintf("  last date: %s\n", DateText(r.m_lastDate).c_str());
  out += StrPrintf("  date range: %s\n", DateModeText(r).c_str());
  out += StrPrintf("  session: %02d:%02d-%02d:%02d\n", r.m_openHour, r.m_openMinute, r.m_closeHour,
                   r.m_closeMinute);
  out += StrPrintf("  style: %s\n", StyleText(r.m_style).c_str());
  out += StrPrintf("  file path: %s\n", r.m_filePath.c_str());
  out += StrPrintf("  filter chart: %s\n", FilterText(r).c_str());
  out += StrPrintf("  chart id: %d\n", r.m_chartId);
  out +=
      StrPrintf("  window: show %d, %d,%d-%d,%d\n", p.showState, p.left, p.top, p.right, p.bottom);
  out += StrPrintf("  last used pane: %d\n", record.m_lastVisiblePane);
  for (const CIndicatorSettings& s : record.m_indicatorSettings) {
    // Indicator slots that are not inserted are left out entirely.
    if (s.m_inserted == 0) continue;
    out += StrPrintf("  indicator %s: pane %d", s.m_name.c_str(), s.m_subgraph);
    // The stored count is capped at kMaxIndicatorParams, so a larger count cannot index past the
    // parameter array.
    for (int j = 0; j < s.m_paramCount && j < kMaxIndicatorParams; ++j) {
      out += StrPrintf(" %s=%s", s.m_params[j].m_name.c_str(), s.m_params[j].ToText().c_str());
    }
    out += "\n";
  }
}

}  // namespace

std::string DescribeWorkspace(const CWorkspaceFile& workspace) {
  std::string out = StrPrintf("workspace: %s\n", workspace.name.c_str());
  out += StrPrintf("charts: %zu\n", workspace.charts.size());
  for (size_t slot = 0; slot < workspace.charts.size(); ++slot) {
    // The slot number printed is the chart's position in the workspace list, starting at 0.
    DescribeChart(out, int(slot), workspace.charts[slot]);
  }
  return out;
}
