// The three answers to symbol requests: daily history (type 3), N-minute bars (type 7) and
// trades (type 6), merged into the bar set whose id they carry as their tag.
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/prompts.h"
#include "base/strprintf.h"
#include "feed/feedtexts.h"
#include "feed/inetif.h"

namespace {

// The fixed parts of each answer's payload.
struct CAnswerLayout {
  size_t symbolOffset;
  size_t symbolEnd;  // the symbol text lies before this offset
  size_t countOffset;
  size_t lastOffset;
  size_t tagOffset;
  size_t recordsOffset;
  size_t recordSize;
};
constexpr CAnswerLayout kHistoryLayout{20, 72, 12, 72, 76, 100, 24};
constexpr CAnswerLayout kBarLayout{4, 300, 316, 312, 304, 328, 56};
constexpr CAnswerLayout kTickLayout{4, 300, 312, 308, 300, 324, 40};

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(U32(p));
}
float F32(const uint8_t* p) {
  const uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
double F64(const uint8_t* p) {
  const uint64_t bits = static_cast<uint64_t>(U32(p)) | static_cast<uint64_t>(U32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Vendor prices are kept to four decimals.
float RoundPrice(float price) {
  return static_cast<float>(std::trunc(static_cast<double>(price) * 10000.0 + 0.5) * 0.0001);
}

struct CAnswer {
  std::string symbol;
  int count = 0;
  bool last = false;
  uint16_t tag = 0;
  const uint8_t* records = nullptr;
};

// Reads the fixed part; false when the payload is too short for it. A count that promises more
// records than the payload holds is cut to what is there.
bool ReadAnswer(const CFeedRecord& record, const CAnswerLayout& layout, const char* what,
                CAnswer* answer) {
  const std::vector<uint8_t>& p = record.payload;
  if (p.size() < layout.recordsOffset) {
    LogPrintf("%s: payload of %zu bytes is too short, dropped", what, p.size());
    return false;
  }
  const char* text = reinterpret_cast<const char*>(p.data() + layout.symbolOffset);
  answer->symbol.assign(text, strnlen(text, layout.symbolEnd - layout.symbolOffset));
  answer->count = I32(p.data() + layout.countOffset);
  answer->last = I32(p.data() + layout.lastOffset) != 0;
  answer->tag = static_cast<uint16_t>(p[layout.tagOffset] | p[layout.tagOffset + 1] << 8);
  answer->records = p.data() + layout.recordsOffset;
  const size_t room = (p.size() - layout.recordsOffset) / layout.recordSize;
  if (answer->count < 0 || static_cast<size_t>(answer->count) > room) {
    LogPrintf("%s: record count %d does not fit the payload of %zu bytes, %zu records read", what,
              answer->count, p.size(), room);
    answer->count = static_cast<int>(room);
  }
  return true;
}

const char* LastText(const CAnswer& answer) {
  return answer.last ? "" : "NOT";
}

void TellScanOrStatus(CBarSet& set, const std::function<void()>& status) {
  if (IBarSetScanOwner* scan = set.GetScanOwner()) {
    scan->OnBarSetComplete(set.GetId());
  } else {
    status();
  }
}

void NotifyReloaded(CBarSet& set) {
  if (set.m_has_history) set.NotifyOwner(BarSetNotice::Reset, 0);
  set.NotifyOwner(BarSetNotice::NewBars, 3);
}

void RecomputeAll(CBarSet& set) {
  for (int i = 0; i < set.GetIndicatorCount(); ++i) set.GetIndicator(i)->Recompute();
}

std::string NoDataText(const std::string& symbol, const char* what) {
  return kRequestedSymbolText + symbol + what + kServerDownText;
}

}  // namespace

// Decodes a daily history answer into bars, merges them into the set its tag names, and then
// either finishes the first load or reports changes to a set that was already complete.
void CInetIf::OnHistoryResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kHistoryLayout, "MDCAPI_NOTIFY_HIST_RESPONSE", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_HIST_RESPONSE: symbol: %s, count: %d, TurnAround: %d %s %s",
            a.symbol.c_str(), a.count, a.tag, LastText(a), "LAST");
  // An answer whose tag matches no bar set is dropped once it has been logged.
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  // This is the bar count before the merge. It decides where indicator updates restart and whether
  // the set already held bars.
  const int c0 = set->GetCount();
  // The no-data message shows only on the final answer with no records, and only while the set is
  // still loading. A reload of a complete set stays silent.
  if (a.last && a.count == 0 && !set->m_load_complete) {
    UserPrompts().ShowMessage(NoDataText(a.symbol, kNoHistoryDataText));
  }
  // k holds the index of the first bar AddBar reports as a change, or -1 if none. first records
  // whether any AddBar returned First.
  int k = -1;
  bool first = false;
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kHistoryLayout.recordSize;
    const int32_t time = I32(r);
    if (!set->AcceptsBarTime(time)) continue;
    // Each record holds the time at 0, four floats at 4, 8, 12 and 16 (each rounded), and an int
    // at 20. MakeBar takes the floats in the order 12, 8, 4, 16.
    const CBar bar = MakeBar(RoundPrice(F32(r + 12)), RoundPrice(F32(r + 8)),
                             RoundPrice(F32(r + 4)), RoundPrice(F32(r + 16)), I32(r + 20), time);
    const CAddBarResult result = set->AddBar(bar);
    if (result.IsChange() && k < 0) k = result.index;
    if (result.outcome == AddBarOutcome::First) first = true;
  }
  // The set held only bars made from quotes, which the history has replaced: today's quote is
  // needed again.
  if (c0 > 0 && first) RequestQuotesOnly(set->GetSymbol());
  // Weekly and monthly sets are rebuilt only when some bar actually changed.
  if (k >= 0) {
    if (set->GetInterval() == BarInterval::Weekly) set->RebuildWeekly();
    if (set->GetInterval() == BarInterval::Monthly) set->RebuildMonthly();
  }
  if (!set->m_load_complete) {
    // Restarting at c0 - 1 redoes the last bar that existed before, since the merge may have
    // altered it. For example, c0 = 250 updates from 249, and an empty set starts at 0.
    set->UpdateIndicatorsFrom(c0 > 0 ? c0 - 1 : 0);
    if (a.last) {
      TellScanOrStatus(*set, [&] {
        ShowStatus(StrPrintf(kHistoryCompleteFormat, set->GetSymbol().c_str(),
                             set->GetIntervalName().c_str()));
      });
      set->SetLoadComplete(true);
      // Today's running bar was held back while the history loaded.
      if (set->GetLatestUpdateBar()) {
        // The running bar is merged into the last bar, and indicators are updated from the index
        // that the merge reports.
        set->UpdateIndicatorsFrom(set->ApplyLubToDailyWeeklyMonthly(set->GetCount() - 1).fromIndex);
      }
    }
    // Every answer during the load notifies the owner, not only the final one, so the chart grows
    // as parts arrive.
    NotifyReloaded(*set);
  } else if (k >= 0) {
    RecomputeAll(*set);
    set->NotifyOwner(BarSetNotice::BarsChanged, k);
  }
}

// Decodes an N-minute bar answer and merges it the same way as the history answer, with two
// differences: there is no weekly or monthly rebuild, and a partial-progress status is shown.
void CInetIf::OnBarResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kBarLayout, "MDCAPI_NOTIFY_BAR_RESPONSE", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_BAR_RESPONSE: symbol: %s count: %d, TurnAround: %d %s %s",
            a.symbol.c_str(), a.count, a.tag, LastText(a), "LAST");
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  const int c0 = set->GetCount();
  // Unlike history, the no-data message also appears for a set whose load is already complete.
  if (a.last && a.count == 0) UserPrompts().ShowMessage(NoDataText(a.symbol, kNoBarDataText));
  int k = -1;
  // Room is reserved for the old bars plus every incoming record, even though rejected records add
  // nothing.
  set->ReserveBars(static_cast<size_t>(c0) + static_cast<size_t>(a.count));
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kBarLayout.recordSize;
    const int32_t time = I32(r);
    // A bar outside the session counts as a change from the first bar.
    CAddBarResult result = CAddBarResult::ChangedAt(0);
    if (set->AcceptsBarTime(time)) {
      // Prices are doubles at 16, 32, 24 and 40, narrowed to float and then rounded. The time is
      // at 0 and an int at 48.
      const CBar bar = MakeBar(RoundPrice(static_cast<float>(F64(r + 16))),
                               RoundPrice(static_cast<float>(F64(r + 32))),
                               RoundPrice(static_cast<float>(F64(r + 24))),
                               RoundPrice(static_cast<float>(F64(r + 40))), I32(r + 48), time);
      result = set->AddBar(bar);
    }
    // A rejected record yields ChangedAt(0). If nothing earlier changed, a complete set then
    // recomputes and reports from bar 0.
    if (result.IsChange() && k < 0) k = result.index;
  }
  if (!set->m_load_complete) {
    set->UpdateIndicatorsFrom(c0 > 0 ? c0 - 1 : 0);
    if (a.last) {
      set->SetLoadComplete(true);
      TellScanOrStatus(*set, [&] {
        ShowStatus(
            StrPrintf(kMinuteCompleteFormat, set->GetSymbol().c_str(), set->GetIntervalMinutes()));
      });
    } else if (set->GetScanOwner() == nullptr) {
      // Only a set without a scan owner shows partial progress; a scanned set stays quiet until it
      // is complete.
      ShowStatus(
          StrPrintf(kMinutePartialFormat, set->GetSymbol().c_str(), set->GetIntervalMinutes()));
    }
    NotifyReloaded(*set);
  } else if (k >= 0) {
    RecomputeAll(*set);
    set->NotifyOwner(BarSetNotice::BarsChanged, k);
  }
}

// Feeds trade records into the set, which builds its own bars from them. The load is completed on
// the final answer, and redraws are throttled while it streams.
void CInetIf::OnTickResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kTickLayout, "MDCAPI_NOTIFY_TIC_RESPONSE_EX", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_TIC_RESPONSE_EX: symbol: %s count: %d, TurnAround: %d %s %s",
            a.symbol.c_str(), a.count, a.tag, LastText(a), "LAST");
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kTickLayout.recordSize;
    // A record is used only when bit 0 of the int at offset 4 is set. The time at 0, the int at 16
    // and the double at 8 are passed on.
    if (I32(r + 4) & 1) set->AddHistoricTick(I32(r), I32(r + 16), static_cast<float>(F64(r + 8)));
  }
  // The final answer marks the set complete even if it already was, and recomputes all indicators
  // from scratch.
  if (a.last) {
    TellScanOrStatus(*set, [&] {
      ShowStatus(StrPrintf(kTickCompleteFormat, set->GetSymbol().c_str(), set->m_ticks_per_bar,
                           set->GetCount()));
    });
    set->SetLoadComplete(true);
    RecomputeAll(*set);
    set->NotifyOwner(BarSetNotice::Reset, 0);
    set->NotifyOwner(BarSetNotice::NewBars, 3);
    return;
  }
  if (set->GetScanOwner() == nullptr) {
    ShowStatus(StrPrintf(kTickIncompleteFormat, set->GetSymbol().c_str(), set->m_ticks_per_bar,
                         set->GetCount()));
  }
  // Until then, a redraw happens only after the set has grown by more than 10 bars since the last
  // one. For example, a redraw count of 40 and a count of 51 trigger one and store 51.
  if (set->GetCount() - set->m_redraw_count > 10) {
    set->m_redraw_count = set->GetCount();
    set->NotifyOwner(BarSetNotice::Reset, 0);
    set->NotifyOwner(BarSetNotice::NewBars, 3);
  }
}
