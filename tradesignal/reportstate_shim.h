// TEMPORARY stand-in until the per-thread report state lands.
#pragma once
#include "tradesignal/report.h"
#include "tradesignal/signalreport.h"
// A summary and its text, filled together by SummarizeTradeSignal.
struct CReportState {
  CReportSummary m_summary;
  std::string m_summaryText;
};
// One function-local instance shared by every caller in the program.
inline CReportState& ProgramReportState() {
  static CReportState s;
  return s;
}
// Runs a summary-only report, then copies the global summary and its text into `state`, which must
// not be null.
inline CReportResult SummarizeTradeSignal(CTradeSignalIndicator& signal, CReportState* state) {
  CReportRequest r;
  r.m_summaryOnly = true;
  CReportResult res = RunTradeSignalReport(signal, r);
  state->m_summary = ReportSummary();
  state->m_summaryText = ReportSummaryText();
  return res;
}
