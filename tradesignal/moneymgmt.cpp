/*
 * Turns a money-management block into fixed-ratio trade sizes. DeriveMoneyAmounts picks the
 * increase and decrease amounts by mode, and CFixedRatioSizer applies them trade by trade. Decide
 * reads the previous result stored by GroupResult: after a non-negative result it adds a unit each
 * time equity reaches a level that grows by one more increase per unit, otherwise Decrease sheds
 * units when equity falls below that level. The reserve rows and progression texts lay the same
 * stepping out for the calculator. Every size comes from SizeFor's 64-bit sum clamped to the
 * 32-bit range.
 */
#include "tradesignal/moneymgmt.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/strprintf.h"

namespace {

// A size grown by many units stays a size: past the 32-bit range it sticks at the largest.
int32_t SizeFor(int32_t contractSize, int64_t units, int32_t sharesPerUnit) {
  // Summed in 64 bits so units times shares cannot overflow first; contract 1 with 3 units of 100
  // shares gives 301.
  const int64_t size = static_cast<int64_t>(contractSize) + units * sharesPerUnit;
  return static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
}

}  // namespace

float DecreaseAmount(const CMoneyManagementBlock& block, float increase) {
  // Mode 2 with an increase of 900 gives 675; mode 4 ignores the increase and returns the block's
  // own amount.
  switch (block.m_rrdMode) {
    case 1:
      return increase;
    case 2:
      return 0.75f * increase;
    case 3:
      return 0.5f * increase;
    case 4:
      return static_cast<float>(block.m_rrdAmount);
    default:
      return 0;
  }
}

CMoneyAmounts DeriveMoneyAmounts(const CMoneyManagementBlock& block, double maxDrawDown) {
  CMoneyAmounts amounts;
  switch (block.m_rriMode) {
    case 1:
      amounts.m_increase = static_cast<float>(maxDrawDown / 3.0);
      break;
    case 2:
      amounts.m_increase = static_cast<float>(0.5 * maxDrawDown);
      break;
    case 3:
      amounts.m_increase = static_cast<float>(maxDrawDown);
      break;
    case 4:
      amounts.m_increase = static_cast<float>(block.m_rriAmount);
      break;
    default:
      break;
  }
  // An unknown increase mode leaves the increase at 0, yet a decrease mode of 4 still yields its
  // custom amount.
  amounts.m_decrease = DecreaseAmount(block, amounts.m_increase);
  return amounts;
}

CFixedRatioSizer::CFixedRatioSizer(const CMoneyManagementBlock& block, int32_t contractSize,
                                   CMoneyAmounts amounts)
    : m_block(block),
      m_contractSize(contractSize),
      m_amounts(amounts),
      m_level(static_cast<float>(block.m_startBalance)),
      m_quantity(contractSize) {}

int32_t CFixedRatioSizer::Decide(bool first, double cumResultBefore) {
  // The first trade, or a disabled block, resets units, level and size, so each report restarts
  // from the start balance.
  if (first || m_block.m_mmEnabled == 0) {
    m_units = 0;
    m_quantity = m_contractSize;
    m_level = static_cast<float>(m_block.m_startBalance);
    return m_quantity;
  }
  const double equity = m_block.m_startBalance + cumResultBefore;
  const double up = m_amounts.m_increase;
  // A non-negative last result (a win, a flat trade, or no result yet) lets the size grow.
  if (m_lastGroup >= 0) {
    if (equity >= m_level) {
      // Each further unit needs a step one increase larger than the last.
      while (up > 0 && m_level + (m_units + 1) * up <= equity) {
        ++m_units;
        m_level = static_cast<float>(m_level + m_units * up);
      }
      m_quantity = SizeFor(m_contractSize, m_units, m_block.m_sharesPerUnit);
    } else {
      Decrease(equity);
    }
  } else if (m_units != 0 && equity < m_level) {
    // After a loss the size never grows; it only shrinks when the equity is below the level.
    Decrease(equity);
  }
  return m_quantity;
}

void CFixedRatioSizer::Decrease(double equity) {
  // The units and the level are kept, so a recovery to the level restores the full size.
  const double down = m_amounts.m_decrease;
  // One unit always goes, then another for each step equity stays below: with 3 units, level 16000
  // and decrease 1000, equity 15500 keeps 2 units, 12000 keeps 1, and 10500 falls to the contract
  // size.
  int32_t dropped = 1;
  double level = m_level - m_units * down;
  while (equity < level && dropped < m_units && down > 0) {
    level -= (m_units - dropped) * down;
    ++dropped;
  }
  m_quantity = m_units <= dropped
                   ? m_contractSize
                   : SizeFor(m_contractSize, m_units - dropped, m_block.m_sharesPerUnit);
}

std::vector<CReserveRow> ReserveCalculatorRows(const CMoneyManagementBlock& block,
                                               int32_t contractSize) {
  std::vector<CReserveRow> rows;
  rows.reserve(kReserveRows);
  // Thresholds accumulate: with start 10000 and custom increase 1000, rows 0, 1 and 2 sit at
  // 10000, 11000 and 13000.
  int64_t threshold = block.m_startBalance;
  for (int32_t i = 0; i < kReserveRows; ++i) {
    CReserveRow row;
    row.m_unit = i;
    row.m_size = SizeFor(contractSize, i, block.m_sharesPerUnit);
    const int64_t usage = static_cast<int64_t>(row.m_size) * block.m_equityUsage;
    row.m_usage = static_cast<int32_t>(std::clamp<int64_t>(usage, INT32_MIN, INT32_MAX));
    row.m_gap = static_cast<int64_t>(i) * block.m_rriAmount;
    threshold += row.m_gap;
    row.m_threshold = threshold;
    // The reserve subtracts the unclamped usage, so it can differ from threshold minus m_usage
    // when the usage was clamped.
    row.m_reserve = threshold - usage;
    row.m_negative = row.m_reserve < 0;
    rows.push_back(row);
  }
  return rows;
}

CProgressionItem CalculatorProgression(const CMoneyManagementBlock& block, int32_t contractSize) {
  CProgressionItem root;
  root.m_text =
      StrPrintf("Initial Balance %d, contract size %d", block.m_startBalance, contractSize);
  const double up = block.m_rriAmount;
  // The progression always steps by the custom increase amount, whatever the increase mode, with
  // the decrease derived from it.
  const double down = DecreaseAmount(block, static_cast<float>(block.m_rriAmount));
  root.m_children.reserve(kProgressionLevels);
  for (int n = 1; n <= kProgressionLevels; ++n) {
    // The n-th unit is added once the equity has grown by 1 + 2 + ... + n steps.
    const double reached = block.m_startBalance + up * n * (n + 1) / 2.0;
    CProgressionItem level;
    level.m_text = StrPrintf("Maximum Reached Equity is %lld", static_cast<long long>(reached));
    double above = reached;
    for (int w = n; w >= 1; --w) {
      CProgressionItem item;
      item.m_text =
          StrPrintf("Trade %d if current equity is above %lld",
                    SizeFor(contractSize, w, block.m_sharesPerUnit), static_cast<long long>(above));
      level.m_children.push_back(std::move(item));
      // With start 10000, step 1000 and decrease 1000, level 2 offers the size for 2 units above
      // 13000, then for 1 unit above 11000, then the contract size.
      above -= w * down;
    }
    CProgressionItem last;
    last.m_text = StrPrintf("Trade %d else case", contractSize);
    level.m_children.push_back(std::move(last));
    root.m_children.push_back(std::move(level));
  }
  return root;
}

int32_t ProgressionItemSize(const std::string& text) {
  std::string upper = text;
  // Upper-casing a copy makes the match case-insensitive; 6 skips the length of "TRADE ", and
  // strtol stops at the first non-digit, so "Trade 3 else case" gives 3 and text with no number
  // after it gives -1.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t at = upper.find("TRADE ");
  if (at == std::string::npos) return -1;
  const char* digits = upper.c_str() + at + 6;
  char* end = nullptr;
  const long size = std::strtol(digits, &end, 10);
  if (end == digits) return -1;
  return static_cast<int32_t>(std::clamp<long>(size, INT32_MIN, INT32_MAX));
}
