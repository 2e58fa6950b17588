// The settings blocks that every indicator settings record carries and every indicator copies
// at creation: money management and historical simulation (read by the trade signal's report
// and calibration) and order execution (read by order generation). Plain records, copied whole.
#pragma once

#include <cstdint>

// Nine 32-bit words, in their stored order ("MEB" ... "MPR"), with their factory values.
struct CMoneyManagementBlock {
  int32_t m_mmEnabled = 0;
  int32_t m_startBalance = 0;
  int32_t m_sharesPerUnit = 1;
  int32_t m_rriMode = 3;
  int32_t m_rrdMode = 3;
  int32_t m_rriAmount = 0;
  int32_t m_rrdAmount = 0;
  int32_t m_reserved7 = 50;  // stored and restored only
  int32_t m_equityUsage = 0;
};

// Nineteen 32-bit words, in their stored order. Factory values: 0, 5, 1, 1, 4, 0, 0, 0, 0,
// -0.02, then zeros.
struct CHistSimBlock {
  int32_t m_histEnabled = 0;
  int32_t m_sampleDays = 5;
  int32_t m_reselectDays = 1;
  int32_t m_word4 = 1;  // copied from the application default only
  int32_t m_firstTspc = 4;
  int32_t m_algorithm = 0;
  float m_firstDeviation = 0;
  int32_t m_word8 = 0;  // words 8 to 10 are stored and restored only
  int32_t m_word9 = 0;
  float m_word10 = -0.02f;
  int32_t m_scanMode = 0;
  int32_t m_autoDeviation = 0;
  int32_t m_autoTspc = 0;
  int32_t m_flipTspc = 0;
  int32_t m_flipRange = 0;
  int32_t m_tspcRange = 0;
  int32_t m_fullTspcRange = 0;
  int32_t m_scanShort = 0;
  int32_t m_scanLong = 0;
};

// The money-management and historical-simulation blocks travel together.
struct CFormatBlocks {
  CMoneyManagementBlock mm;
  CHistSimBlock hist;
};

// Order-execution settings of one indicator kind of one chart; only the trade signal's is used.
struct OrderExecSettings {
  int32_t m_enabled = 0;  // the switch word
  uint8_t m_flags = 0;
  uint8_t m_limit = 0;
  float m_buySlippage = 0;
  float m_sellSlippage = 0;
  int32_t m_positionKind = 0;
  int32_t m_positionSize = 0;
  int32_t m_separateShortSell = 0;
  char m_clientName[20] = {};
  char m_account[50] = {};
  uint8_t m_otherSymbol = 0;
  char m_tradingSymbol[21] = {};
  int32_t m_rtMode = 0;
  int32_t m_damping = 0;
  int32_t m_dampingSeconds = 0;
  float m_dampingPercent = 0;
  int32_t m_longTrades = 0;
  int32_t m_shortTrades = 0;
};
