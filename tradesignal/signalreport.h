// The performance report of one trade signal indicator: takes its one-shot bar range, builds
// its trade list (a Filter Chart's from the source chart's trade signal, in the Long view) and
// runs the report over it.
#pragma once

#include "tradesignal/report.h"

class CTradeSignalIndicator;

// The program's report into ProgramReportState(); afterwards a Filter Chart's source signal is
// passed again from bar 0. User-interface thread only.
CReportResult RunTradeSignalReport(CTradeSignalIndicator& signal, const CReportRequest& request);

// The report with its default arguments: the statistics, the summary record and its text.
// User-interface thread only.
CReportResult BuildSummaryReport(CTradeSignalIndicator& signal);

// The summary-only report of `signal` into `state`: takes the one-shot range, builds the trade
// list (a Filter Chart's from its source, in the Long view) and runs the report, without
// recomputing a Filter Chart's source (the gated list leaves the source's records as they
// were). What a search worker runs on its own copy of the signal: any thread that owns `signal`
// and `state`, while no thread writes the bars or the source's records.
CReportResult SummarizeTradeSignal(CTradeSignalIndicator& signal, CReportState* state);
