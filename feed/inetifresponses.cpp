// The three answers to symbol requests: daily history (type 3), N-minute bars (type 7) and
// trades (type 6), merged into the bar set whose id they carry as their tag.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "base/bytecodec.h"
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

// The records' fields, at offsets the layouts give; ReadAnswer has checked that the records lie
// inside the payload.
int32_t I32(const uint8_t* p) {
  return le::GetI32(p);
}
float F32(const uint8_t* p) {
  return le::GetF32(p);
}
double F64(const uint8_t* p) {
  return le::GetF64(p);
}

// A price of the wire as a float; one beyond the float's range becomes infinite (and is then
// refused), never undefined.
float ToFloat(double price) {
  if (std::isnan(price)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(price) > std::numeric_limits<float>::max()) {
    return price > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(price);
}

// Vendor prices are kept to four decimals.
float RoundPrice(float price) {
  return static_cast<float>(std::trunc(static_cast<double>(price) * 10000.0 + 0.5) * 0.0001);
}

// A record no bar may hold: a price that is not a finite number (also one too large for a
// float) or a negative volume. Peers are not trusted to send only sound records.
bool Unusable(std::initializer_list<float> prices, int32_t volume) {
  for (float price : prices) {
    if (!std::isfinite(price)) return true;
  }
  return volume < 0;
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
  CByteReader r(p);
  int32_t last = 0;
  r.Seek(layout.countOffset);
  r.I32(&answer->count);
  r.Seek(layout.lastOffset);
  r.I32(&last);
  r.Seek(layout.tagOffset);
  r.U16(&answer->tag);
  answer->last = last != 0;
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

void CInetIf::CountUnusable(const char* what, uint16_t tag, const std::string& symbol, int dropped,
                            bool last) {
  int total = dropped;
  if (auto it = m_unusableRecords.find(tag); it != m_unusableRecords.end()) {
    total += it->second;
    m_unusableRecords.erase(it);
  }
  if (!last) {
    if (total > 0) m_unusableRecords[tag] = total;
    return;
  }
  if (total > 0) {
    LogPrintf(
        "%s: %d records for %s with a price that is not a number or a negative volume "
        "dropped",
        what, total, EscapeControls(symbol).c_str());
  }
}

void CInetIf::OnHistoryResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kHistoryLayout, "MDCAPI_NOTIFY_HIST_RESPONSE", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_HIST_RESPONSE: symbol: %s, count: %d, TurnAround: %d %s %s",
            EscapeControls(a.symbol).c_str(), a.count, a.tag, LastText(a), "LAST");
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  const int c0 = set->GetCount();
  if (a.last && a.count == 0 && !set->m_load_complete) {
    UserPrompts().ShowMessage(NoDataText(a.symbol, kNoHistoryDataText));
  }
  int k = -1;
  bool first = false;
  int unusable = 0;
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kHistoryLayout.recordSize;
    const int32_t time = I32(r);
    if (!set->AcceptsBarTime(time)) continue;
    const float open = RoundPrice(F32(r + 12));
    const float low = RoundPrice(F32(r + 8));
    const float high = RoundPrice(F32(r + 4));
    const float close = RoundPrice(F32(r + 16));
    if (Unusable({open, low, high, close}, I32(r + 20))) {
      ++unusable;
      continue;
    }
    const CBar bar = MakeBar(open, low, high, close, I32(r + 20), time);
    const CAddBarResult result = set->AddBar(bar);
    if (result.IsChange() && k < 0) k = result.index;
    if (result.outcome == AddBarOutcome::First) first = true;
  }
  CountUnusable("MDCAPI_NOTIFY_HIST_RESPONSE", a.tag, a.symbol, unusable, a.last);
  // The set held only bars made from quotes, which the history has replaced: today's quote is
  // needed again.
  if (c0 > 0 && first) RequestQuotesOnly(set->GetSymbol());
  if (k >= 0) {
    if (set->GetInterval() == BarInterval::Weekly) set->RebuildWeekly();
    if (set->GetInterval() == BarInterval::Monthly) set->RebuildMonthly();
  }
  if (!set->m_load_complete) {
    set->UpdateIndicatorsFrom(c0 > 0 ? c0 - 1 : 0);
    if (a.last) {
      TellScanOrStatus(*set, [&] {
        ShowStatus(StrPrintf(kHistoryCompleteFormat, set->GetSymbol().c_str(),
                             set->GetIntervalName().c_str()));
      });
      set->SetLoadComplete(true);
      // Today's running bar was held back while the history loaded.
      if (set->GetLatestUpdateBar()) {
        set->UpdateIndicatorsFrom(set->ApplyLubToDailyWeeklyMonthly(set->GetCount() - 1).fromIndex);
      }
    }
    NotifyReloaded(*set);
  } else if (k >= 0) {
    RecomputeAll(*set);
    set->NotifyOwner(BarSetNotice::BarsChanged, k);
  }
}

void CInetIf::OnBarResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kBarLayout, "MDCAPI_NOTIFY_BAR_RESPONSE", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_BAR_RESPONSE: symbol: %s count: %d, TurnAround: %d %s %s",
            EscapeControls(a.symbol).c_str(), a.count, a.tag, LastText(a), "LAST");
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  const int c0 = set->GetCount();
  if (a.last && a.count == 0) UserPrompts().ShowMessage(NoDataText(a.symbol, kNoBarDataText));
  int k = -1;
  int unusable = 0;
  set->ReserveBars(static_cast<size_t>(c0) + static_cast<size_t>(a.count));
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kBarLayout.recordSize;
    const int32_t time = I32(r);
    // A bar outside the session counts as a change from the first bar.
    CAddBarResult result = CAddBarResult::ChangedAt(0);
    if (set->AcceptsBarTime(time)) {
      const float open = RoundPrice(ToFloat(F64(r + 16)));
      const float low = RoundPrice(ToFloat(F64(r + 32)));
      const float high = RoundPrice(ToFloat(F64(r + 24)));
      const float close = RoundPrice(ToFloat(F64(r + 40)));
      if (Unusable({open, low, high, close}, I32(r + 48))) {
        ++unusable;
        continue;
      }
      const CBar bar = MakeBar(open, low, high, close, I32(r + 48), time);
      result = set->AddBar(bar);
    }
    if (result.IsChange() && k < 0) k = result.index;
  }
  CountUnusable("MDCAPI_NOTIFY_BAR_RESPONSE", a.tag, a.symbol, unusable, a.last);
  if (!set->m_load_complete) {
    set->UpdateIndicatorsFrom(c0 > 0 ? c0 - 1 : 0);
    if (a.last) {
      set->SetLoadComplete(true);
      TellScanOrStatus(*set, [&] {
        ShowStatus(
            StrPrintf(kMinuteCompleteFormat, set->GetSymbol().c_str(), set->GetIntervalMinutes()));
      });
    } else if (set->GetScanOwner() == nullptr) {
      ShowStatus(
          StrPrintf(kMinutePartialFormat, set->GetSymbol().c_str(), set->GetIntervalMinutes()));
    }
    NotifyReloaded(*set);
  } else if (k >= 0) {
    RecomputeAll(*set);
    set->NotifyOwner(BarSetNotice::BarsChanged, k);
  }
}

void CInetIf::OnTickResponse(const CFeedRecord& record) {
  CAnswer a;
  if (!ReadAnswer(record, kTickLayout, "MDCAPI_NOTIFY_TIC_RESPONSE_EX", &a)) return;
  LogPrintf("MDCAPI_NOTIFY_TIC_RESPONSE_EX: symbol: %s count: %d, TurnAround: %d %s %s",
            EscapeControls(a.symbol).c_str(), a.count, a.tag, LastText(a), "LAST");
  CBarSet* set = FindBarSet(a.tag);
  if (set == nullptr) return;
  int unusable = 0;
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* r = a.records + static_cast<size_t>(i) * kTickLayout.recordSize;
    if (!(I32(r + 4) & 1)) continue;
    const float price = ToFloat(F64(r + 8));
    const int32_t volume = I32(r + 16);
    if (Unusable({price}, volume)) {
      ++unusable;
      continue;
    }
    set->AddHistoricTick(I32(r), volume, price);
  }
  CountUnusable("MDCAPI_NOTIFY_TIC_RESPONSE_EX", a.tag, a.symbol, unusable, a.last);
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
  if (set->GetCount() - set->m_redraw_count > 10) {
    set->m_redraw_count = set->GetCount();
    set->NotifyOwner(BarSetNotice::Reset, 0);
    set->NotifyOwner(BarSetNotice::NewBars, 3);
  }
}
