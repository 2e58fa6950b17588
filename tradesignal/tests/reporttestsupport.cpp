/*
 * Builds a five-minute bar set with a fixed start time, fills it with bars and hand-made trade
 * records, and packages the fixture's state into a report source so that tests can run full or
 * summary-only reports.
 */
#include "tradesignal/tests/reporttestsupport.h"

CReportFixture::CReportFixture() : set(MakeSet(BarInterval::Minutes, 5, "SYM")) {
  set->m_interval_seconds = 300;
}

int32_t CReportFixture::Time(int index) const {
  // Bars sit 300 seconds apart from the 9:30 start, so index 2 maps to the start plus 600 seconds.
  return Local(2024, 3, 4, 9, 30) + index * 300;
}

void CReportFixture::Closes(const std::vector<float>& closes) {
  for (float c : closes) AddBar(c, c, c, c);
}

void CReportFixture::AddBar(float open, float low, float high, float close) {
  // The new bar's index is the current count, which keeps bar times consecutive.
  set->AddBar(MakeBar(open, low, high, close, 100, Time(set->GetCount())));
}

CTradeRecord CReportFixture::Trade(bool isLong, int entry, float entryPrice, int exit,
                                   float exitPrice, int barsHeld, const std::string& codes) const {
  CTradeRecord t;
  t.m_position = isLong ? 2 : -2;
  t.m_entryBar = entry;
  t.m_openBar = entry;
  t.m_entryTime = Time(entry);
  t.m_entryPrice = entryPrice;
  t.m_closeBar = exit;
  t.m_exitTime = Time(exit);
  t.m_exitPrice = exitPrice;
  t.m_exitCodes = codes;
  // Quantity comes from params, so set the contract size before building trades.
  t.m_quantity = t.m_quantityMM = params.m_contractSize;
  t.m_barsHeld = t.m_barsHeld2 = barsHeld;
  return t;
}

CReportSource CReportFixture::Source() {
  CReportSource s;
  // The bar set and trades are passed as pointers, so the fixture must outlive the source, and
  // later edits to trades are visible through it.
  s.m_barSet = set.get();
  s.m_trades = &trades;
  s.m_params = params;
  s.m_mm = mm;
  s.m_view = view;
  s.m_counts = counts;
  s.m_filterChart = filterChart;
  s.m_selectedTrade = selected;
  return s;
}

CReportResult CReportFixture::RunWith(const CReportRequest& request) {
  return RunReport(Source(), request);
}

CReportResult CReportFixture::Summary() {
  CReportRequest request;
  request.m_summaryOnly = true;
  return RunWith(request);
}
