// The records the trade signal hands to its report: one simulated trade, the trade parameters
// and rule switches the report prints and prices with, and what the walk over the bars counted
// for the report. Plain records, copied whole; any thread that owns them.
#pragma once

#include <cstdint>
#include <string>

// The rule switches of TSMODE, one bit each.
inline constexpr uint32_t kTsNthBar = 0x4;               // NB
inline constexpr uint32_t kTsGreenBar = 0x8;             // GB
inline constexpr uint32_t kTsBreakEven = 0x10;           // BE
inline constexpr uint32_t kTsTrailing = 0x20;            // TR
inline constexpr uint32_t kTsVeltrixStop = 0x40;         // ES
inline constexpr uint32_t kTsMovingAverage = 0x80;       // MA
inline constexpr uint32_t kTsIntelligentNth = 0x100;     // NI
inline constexpr uint32_t kTsDayTrading = 0x200;         // ED
inline constexpr uint32_t kTsHalfSize = 0x400;           // IT
inline constexpr uint32_t kTsAdaptiveProfit = 0x800;     // APL
inline constexpr uint32_t kTsAdaptiveTrailing = 0x1000;  // ATE
inline constexpr uint32_t kTsReEnter = 0x2000;           // RE-ENTER
inline constexpr uint32_t kTsExitAtClose = 0x4000;       // EBC option of the trailing exits
inline constexpr uint32_t kTsIntraTradeRisk = 0x8000;    // IC
inline constexpr uint32_t kTsExtremeRisk = 0x10000;      // EC
inline constexpr uint32_t kTsAutoCalibration = 0x20000;  // Auto TSPC/DEV

// One trade of the trade list, in the order of its fields.
struct CTradeRecord {
  int32_t m_position = 0;  // position code at entry; the sign is the side
  float m_profit = 0;      // result without money management
  float m_profitMM = 0;    // result with money management
  int32_t m_entryBar = 0;
  int32_t m_quantityMM = 0;
  int32_t m_quantity = 0;
  int32_t m_entryTime = 0;
  float m_entryPrice = 0;
  int32_t m_exitTime = 0;  // the last bar's time while open
  float m_exitPrice = 0;   // the last close while open
  std::string m_exitCodes;
  int32_t m_barsHeld = 0;  // the two bar counters are counted the same way
  int32_t m_barsHeld2 = 0;
  float m_maxAdverseMoney = 0;
  float m_maxFavorableMoney = 0;
  float m_cumProfit[3] = {};  // all, long, short
  float m_cumProfitMM[3] = {};
  int32_t m_equityLevel = 0;
  int32_t m_lot = 1;  // 2 for each half of a trade split by a half-size exit
  int32_t m_openBar = 0;
  int32_t m_closeBar = -1;  // -1 while open
  int32_t m_entryRealTime = 0;
  int32_t m_exitRealTime = 0;

  bool IsLong() const { return m_position > 0; }
};

// The trade parameters of the trade signal as the report reads them (after the zero contract
// size and point value have been replaced, and with the profit level the adaptive rule set).
struct CTradeParams {
  int32_t m_risk = 4;  // shown as "TSPC"
  float m_monyRisk = 2.0f;
  float m_deviation = 0;
  uint32_t m_tsMode = 2;
  bool m_enterBarClose = false;
  int32_t m_nthBar = 3;
  float m_profitLevel = 5.0f;
  float m_trailing = 50.0f;
  int32_t m_exitMa1 = 5;
  int32_t m_exitMa2 = 9;
  int32_t m_contractSize = 1;
  float m_pointValues = 1.0f;
  float m_costPerTrade = 0;

  bool Has(uint32_t bit) const { return (m_tsMode & bit) != 0; }
};

// What the walk that builds the trade list counts for the report: the signal entries and the
// real-time signal bars of the Real Time Signal Accuracy, and the buy/hold maximum drawdown.
struct CTradeListCounts {
  int32_t m_signalEntries = 0;
  int32_t m_realTimeBars = 0;
  double m_buyHoldMaxDD = 0;
};

// The report's view flags, one byte each as the report window keeps them.
struct CReportView {
  uint8_t m_viewAll = 1;
  uint8_t m_viewMM = 0;
  uint8_t m_viewLong = 0;
  uint8_t m_viewShort = 0;
};
