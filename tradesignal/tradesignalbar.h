// The per-bar record of the trade signal: the signal core's fields, the auto-calibration
// fields, and what the simulation pass wrote for the bar. Exit codes and the two level texts are
// kept compactly and made into their texts when asked for. Plain record, copied whole; any
// thread that owns it.
#pragma once

#include <cstdint>
#include <string>

#include "tradesignal/signalcore.h"

// The position code P of the simulation (CTradeSignalBar::m_position): what the pass holds after
// a bar, as the kind below times the side, positive for a long and negative for a short. The
// initial and flat state kPosFlat has no side. In a trade means kPosSignalTrade,
// kPosStopReentry, kPosDayReentry or kPosPatternReentry.
enum PositionCode : int32_t {
  kPosFlat = 0,             // flat after an NB, GB, BE or MA exit, and the initial state
  kPosEntered = 1,          // entered on a signal on the last bar of the pass
  kPosSignalTrade = 2,      // in a trade entered on a buy or sell signal
  kPosStopped = 3,          // flat after an ES or NI exit; the re-entry after a stop may follow
  kPosStopReentry = 4,      // in a trade re-entered after a stop
  kPosDayEnded = 5,         // flat after the end-of-day exit of day trading
  kPosDayReentry = 6,       // in a trade re-entered at the start of a trading day
  kPosHalfLeft = 7,         // the half left by a half-size trailing exit
  kPosPatternReentry = 8,   // in a trade re-entered on the bar pattern
  kPosTrailed = 9,          // flat after a trailing-stop exit
  kPosCalibrationDay = 10,  // flat after a day boundary of the historical simulation's calibration
  kPosRiskExit = 13,        // flat after an EC or IC exit
};

// The code of `kind` on `side` (+1 long, -1 short).
constexpr int32_t SidedPosition(int32_t side, PositionCode kind) {
  return side * static_cast<int32_t>(kind);
}
constexpr PositionCode PositionKind(int32_t p) {
  return static_cast<PositionCode>(p < 0 ? -p : p);
}
constexpr int32_t PositionSide(int32_t p) {
  return p > 0 ? 1 : p < 0 ? -1 : 0;
}
// In a trade: entered on a signal or re-entered, not half left, not flat.
constexpr bool IsInTrade(int32_t p) {
  constexpr uint32_t kInTrade = (1u << kPosSignalTrade) | (1u << kPosStopReentry) |
                                (1u << kPosDayReentry) | (1u << kPosPatternReentry);
  const uint32_t kind = static_cast<uint32_t>(PositionKind(p));
  return kind < 32 && ((kInTrade >> kind) & 1u) != 0;
}

// The exit rules, as the small numbers a bar keeps; the texts are their two-letter codes.
enum ExitCode : uint8_t {
  kExitNone = 0,
  kExitNthBar,          // NB
  kExitIntelligentNth,  // IN
  kExitGreenBar,        // GB
  kExitVeltrixStop,     // ES
  kExitMovingAverage,   // MA
  kExitBreakEven,       // BE
  kExitTrailing,        // TR
  kExitHalfSize,        // IT
  kExitEndOfDay,        // ED
  kExitCalibrationDay,  // RC
  kExitIntraTrade,      // IC
  kExitExtreme,         // EC
};
// "NB", "IN", ...; empty for kExitNone or an unknown number.
const char* ExitCodeText(uint8_t code);

inline constexpr int kMaxExitCodes = 6;

// Flags of the level texts.
inline constexpr uint8_t kTextFloor = 0x1;       // a profit floor was set
inline constexpr uint8_t kTextFloorShort = 0x2;  // ... for a short ("-"), else "+"
inline constexpr uint8_t kTextTrail = 0x4;       // a trailing level was set
inline constexpr uint8_t kTextTrailShort = 0x8;  // ... for a short ("+"), else "-"
inline constexpr uint8_t kTextTrailAte = 0x10;   // "ATE" follows the trailing level

// Order bookkeeping of a bar that was the newest.
inline constexpr uint8_t kOrderEntryDone = 0x1;     // an entry of this bar was handled
inline constexpr uint8_t kOrderExitDone = 0x2;      // an exit of this bar was ordered
inline constexpr uint8_t kOrderBarCloseDone = 0x4;  // the previous bar's close events were handled
inline constexpr uint8_t kOrderEntrySeen = 0x8;     // its entry was signalled while it was newest
inline constexpr uint8_t kOrderExitSeen = 0x10;     // its exit was signalled while it was newest

// What the trade list reads of every record, one bit each (CTradeSignalBar::ListEvents): the
// bar has an entry, an exit, a real-time signal; and the entry is a buy (m_draw[0], which
// lies in another cache line than the rest the list reads).
inline constexpr uint8_t kListEntry = 0x1;
inline constexpr uint8_t kListExit = 0x2;
inline constexpr uint8_t kListRealTimeSignal = 0x4;
inline constexpr uint8_t kListBuy = 0x8;

struct CTradeSignalBar : CSignalBar {
  CSignalExtras m_signal;

  int32_t m_position = 0;    // P at the end of the bar
  int32_t m_tradeCount = 0;  // entries so far in the pass
  float m_entryPrice = 0;
  float m_exitPrice = 0;
  float m_exitPrice2 = 0;  // the exit of a trade entered on this bar, when it closed on it
  float m_maxFavorable = 0;
  float m_maxAdverse = 0;  // <= 0
  float m_exitMa1 = 0;     // the MA exit's averages of the close; 0 while that rule is off
  float m_exitMa2 = 0;
  float m_supportBand = 0;  // +1 or -1; the band tests are made only under ATE, else 0
  float m_resistanceBand = 0;
  float m_floorPrice = 0;  // the levels behind m_floorText and m_trailText
  float m_trailPrice = 0;
  uint8_t m_exitCodeList[kMaxExitCodes] = {};  // in firing order, 0-terminated
  // Where the codes of the second exit (m_exit2) begin in m_exitCodeList; the codes before it
  // belong to the exit in m_exitPrice.
  uint8_t m_exit2CodeFrom = 0;
  // The position code an entry of this bar took: +-2 (+-1 on the last bar of a pass) for a
  // signal entry, +-4, +-6 or +-8 for a re-entry; 0 without an entry.
  int8_t m_entryPosition = 0;
  uint8_t m_textFlags = 0;
  uint8_t m_orderFlags = 0;
  bool m_entered = false;
  bool m_exited = false;
  // A second exit on this bar, at m_exitPrice2 with the codes from m_exit2CodeFrom on: a trade
  // entered on this bar was also closed on it (by the Nth-bar rules or the end of the day), and
  // m_exitPrice keeps the exit of the trade held before, if any; or, on a bar without an entry,
  // the end of the day closed the half a half-size exit left on this bar, and m_exitPrice keeps
  // the exit of the other half.
  bool m_exit2 = false;
  bool m_entryRealTime = false;
  bool m_exitRealTime = false;
  bool m_supportTest = false;
  bool m_resistanceTest = false;
  bool m_realTimeSignal = false;
  bool m_buyAlerted = false;
  bool m_sellAlerted = false;
  bool m_exitAlerted = false;

  // The codes of the exit rules that fired, in order ("ESED", "TR"), empty when none.
  std::string ExitCodes() const;
  // The codes of the exit in m_exitPrice, and of the second exit in m_exitPrice2.
  std::string FirstExitCodes() const;
  std::string SecondExitCodes() const;
  // The half-size exit of this bar took half the trade out at m_exitPrice and the end of the
  // day the rest at m_exitPrice2.
  bool HalfAndRestExited() const { return m_exit2 && !m_entered; }
  // A trade entered on this bar was closed on it by the end of the day alone: the codes of the
  // second exit are exactly ED or RC.
  bool EntryClosedByDayEndAlone() const;

  // The profit floor ("%.4f+" for a long, "%.4f-" for a short), empty when none was set.
  std::string FloorText() const;
  // The trailing level ("%.4f-" for a long, "%.4f+" for a short, "ATE" appended under ATE).
  std::string TrailText() const;

  uint8_t ListEvents() const {
    return static_cast<uint8_t>((m_entered ? kListEntry : 0) | (m_exited ? kListExit : 0) |
                                (m_realTimeSignal ? kListRealTimeSignal : 0) |
                                (m_draw[0] ? kListBuy : 0));
  }

  void ClearExitCodes() {
    m_exitCodeList[0] = kExitNone;
    m_exit2CodeFrom = 0;
  }
  void AddExitCode(uint8_t code);
  bool HasExitCode(uint8_t code) const;
};
