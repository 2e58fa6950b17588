// Fuzz target for the workspace reader: any bytes must read, or be refused, without a crash, a
// leak or a read past the data; what is read must write and read back whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/bytecodec.h"
#include "chart/record/chartrecord.h"
#include "chart/record/chartrequest.h"
#include "chart/record/parammap.h"
#include "indicators/settings.h"
#include "workspace/workspacefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CChartRecord blank = [] {
    CIndicatorSettingsTable table;
    InitIndicatorDefaults(table, CFormatBlocks{});
    return NewChartRecord(table, CFormatBlocks{}, CChartRequest{});
  }();
  // Copied so that a read past the end is caught by the sanitizers.
  const std::string copy(reinterpret_cast<const char*>(data), size);

  const CWorkspaceRead read = DecodeWorkspace(copy, blank);
  if (read.Ok()) {
    DescribeWorkspace(read.workspace);
    // The autoscan's charts are not written back.
    size_t kept = 0;
    for (const CWorkspaceChart& chart : read.workspace.charts) {
      kept += chart.record.m_views[0].m_autoscan == 0 ? 1 : 0;
    }
    const CWorkspaceRead again = DecodeWorkspace(EncodeWorkspace(read.workspace), blank);
    if (!again.Ok() || again.workspace.charts.size() != kept) std::abort();
  } else if (!read.workspace.charts.empty()) {
    std::abort();  // a refused file yields nothing
  }

  // The pieces on their own: a chart record, a parameter map, a request image.
  CChartRecord record = blank;
  ReadChartRecord(copy, &record);
  CByteReader in(copy);
  CParamMap map;
  ReadParamMap(in, &map);
  CByteReader image(copy);
  CChartRequest request;
  DecodeChartRequest(image, &request);
  return 0;
}
