// Hand-made bar sets and trades for the report tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/barset.h"
#include "data/tests/testsupport.h"
#include "tradesignal/report.h"

// A 5-minute set of flat bars (all four prices the close) from 03/04/24 09:30 New York time.
struct CReportFixture {
  CReportFixture();
  // Adds one bar per close; bars with other shapes are added with AddBar.
  void Closes(const std::vector<float>& closes);
  void AddBar(float open, float low, float high, float close);
  int32_t Time(int index) const;
  // A closed trade, one contract.
  CTradeRecord Trade(bool isLong, int entry, float entryPrice, int exit, float exitPrice,
                     int barsHeld = 1, const std::string& codes = "NB") const;
  CReportSource Source();
  CReportResult RunWith(const CReportRequest& request);
  CReportResult Summary();

  CZoneScope zone{"America/New_York"};
  std::unique_ptr<CBarSet> set;
  std::vector<CTradeRecord> trades;
  CTradeParams params;
  CMoneyManagementBlock mm;
  CReportView view;
  CTradeListCounts counts;
  bool filterChart = false;
  int32_t selected = -1;
};
