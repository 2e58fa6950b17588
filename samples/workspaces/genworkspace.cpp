// Writes the sample workspace that New Session Setup offers on a first start: two charts of
// ACME, the symbol the market-data stand-in serves from samples/mdc: daily bars with the trade
// signal, and 5-minute bars with Veltrix2 and RSI. Everything in it is fixed (the dates are
// those of the sample data, taken in US Eastern time), so the file never changes.
//
//   veltrix-genworkspace OUT.aws     writes the file
//   veltrix-genworkspace --check F   reads F and prints what it holds; exit 1 when unreadable
#include <cstdio>
#include <cstring>
#include <string>

#include "base/localtime.h"
#include "chart/record/chartrecord.h"
#include "chart/record/chartrequest.h"
#include "indicators/kinds.h"
#include "indicators/settings.h"
#include "workspace/workspacefile.h"

namespace {

int32_t At(int year, int month, int day, int hour, int minute, int second) {
  return int32_t(*MakeLocalTime(year, month, day, hour, minute, second));
}

CChartRequest AcmeRequest(ChartInterval interval, int32_t firstDate, int32_t lastDate,
                          int32_t chartId) {
  CChartRequest r = InitialSymbolWindowFormat(lastDate).request;
  r.m_symbol = "ACME";
  r.m_interval = int32_t(interval);
  r.m_minutes = 5;
  r.m_firstDate = firstDate;
  r.m_lastDate = lastDate;
  r.m_dateMode = int32_t(ChartDateMode::FirstDate);
  r.m_openHour = 9;
  r.m_openMinute = 30;
  r.m_closeHour = 16;
  r.m_closeMinute = 0;
  r.m_chartId = chartId;
  return r;
}

void Insert(CChartRecord& record, const char* kind, int32_t pane) {
  CIndicatorSettings& s = record.m_indicatorSettings[FindIndicatorKind(kind)];
  s.m_inserted = 1;
  s.m_subgraph = pane;
  record.m_lastVisiblePane = LowestPaneInUse(record.m_indicatorSettings);
}

CWorkspaceFile SampleWorkspace() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  CWorkspaceFile workspace;
  workspace.name = "Sample";

  CWorkspaceChart daily;
  daily.record = NewChartRecord(
      table, CFormatBlocks{},
      AcmeRequest(ChartInterval::Daily, At(2024, 1, 2, 5, 0, 0), At(2024, 3, 28, 23, 59, 59), 1));
  Insert(daily.record, "VeltrixTS", 0);
  daily.record.m_paneHeights = {{{420, 10}, {0, 10}, {0, 10}, {0, 10}}};
  daily.placement = {44, 0, 1, -1, -1, -1, -1, 0, 0, 760, 500};
  workspace.charts.push_back(daily);

  CWorkspaceChart minutes;
  CChartRequest request =
      AcmeRequest(ChartInterval::Minutes, At(2024, 3, 25, 5, 0, 0), At(2024, 3, 28, 23, 59, 59), 2);
  request.m_style = int32_t(ChartStyle::Candlestick);
  minutes.record = NewChartRecord(table, CFormatBlocks{}, request);
  Insert(minutes.record, "Veltrix2", 0);
  Insert(minutes.record, "RSI", 1);
  minutes.record.m_paneHeights = {{{300, 10}, {120, 10}, {0, 10}, {0, 10}}};
  minutes.placement = {44, 0, 1, -1, -1, -1, -1, 760, 0, 1520, 500};
  workspace.charts.push_back(minutes);
  return workspace;
}

}  // namespace

int main(int argc, char** argv) {
  SetLocalTimeZone("America/New_York");
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    CIndicatorSettingsTable table;
    InitIndicatorDefaults(table, CFormatBlocks{});
    const CWorkspaceRead read =
        ReadWorkspaceFile(argv[2], NewChartRecord(table, CFormatBlocks{}, CChartRequest{}));
    if (!read.Ok()) {
      std::fprintf(stderr, "%s\n", read.MessageText());
      return 1;
    }
    std::fputs(DescribeWorkspace(read.workspace).c_str(), stdout);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: veltrix-genworkspace OUT.aws | --check FILE.aws\n");
    return 2;
  }
  if (WriteWorkspaceFile(argv[1], SampleWorkspace()) != WorkspaceWriteStatus::kOk) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
