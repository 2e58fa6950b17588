// Money management by fixed-ratio trading: the increase and decrease amounts a report derives
// from its drawdown, the sizing rule applied trade by trade, the reserve calculator's rows and
// the texts of the calculator's win/loss progression. Plain functions and one small state
// machine over plain values; any thread that owns them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/blocks.h"

// The amount of equity growth that adds a unit (R-up) and the fall that takes one away
// (R-down), in dollars.
struct CMoneyAmounts {
  float m_increase = 0;
  float m_decrease = 0;
};

// R-up by the block's increase mode (1/3, 1/2 or all of `maxDrawDown`, or the block's custom
// amount; 0 for an unknown mode) and R-down from it by the decrease mode (100 %, 75 %, 50 % of
// R-up, or the custom amount; 0 for an unknown mode).
CMoneyAmounts DeriveMoneyAmounts(const CMoneyManagementBlock& block, double maxDrawDown);
// R-down alone, for a given R-up.
float DecreaseAmount(const CMoneyManagementBlock& block, float increase);

// The sizing state carried from trade to trade through one report. Feed it the trades in list
// order: Decide() before a trade (or before the first piece of a split trade), then
// GroupResult() with the money-management result of the whole trade (both pieces).
class CFixedRatioSizer {
 public:
  CFixedRatioSizer(const CMoneyManagementBlock& block, int32_t contractSize, CMoneyAmounts amounts);

  // The size of the next trade. `first` marks trade 0 of the list; `cumResultBefore` is the
  // running money-management result of all trades before it.
  int32_t Decide(bool first, double cumResultBefore);
  void GroupResult(double result) { m_lastGroup = result; }

  int32_t Quantity() const { return m_quantity; }
  int32_t UnitsAdded() const { return m_units; }
  // The equity level of the units held, truncated toward zero as the trade record keeps it.
  int32_t EquityLevel() const { return static_cast<int32_t>(m_level); }

 private:
  void Decrease(double equity);

  CMoneyManagementBlock m_block;
  int32_t m_contractSize;
  CMoneyAmounts m_amounts;
  int32_t m_units = 0;
  float m_level = 0;
  int32_t m_quantity = 0;
  double m_lastGroup = 0;
};

// One row of the reserve calculator: i units added.
struct CReserveRow {
  int32_t m_unit = 0;       // "Unit to Add"
  int32_t m_size = 0;       // "S/C to Trade"
  int32_t m_usage = 0;      // "Equity Usage"
  int64_t m_gap = 0;        // "Threshold Gap"
  int64_t m_threshold = 0;  // "Threshold for Increase"
  int64_t m_reserve = 0;    // "Reserve"
  bool m_negative = false;  // shown with the warning icon
};

inline constexpr int kReserveRows = 60;
std::vector<CReserveRow> ReserveCalculatorRows(const CMoneyManagementBlock& block,
                                               int32_t contractSize);

// One item of the "Win/Loss Progression" tree and the items under it.
struct CProgressionItem {
  std::string m_text;
  std::vector<CProgressionItem> m_children;
};

inline constexpr int kProgressionLevels = 100;
// The root item ("Initial Balance ...") holding one item per maximum reached equity.
CProgressionItem CalculatorProgression(const CMoneyManagementBlock& block, int32_t contractSize);
// The size a tree item offers: the number after "TRADE " in its upper-cased text, or -1 when
// it offers none.
int32_t ProgressionItemSize(const std::string& text);
