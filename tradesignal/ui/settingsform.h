// What the trade signal's settings dialogs edit, apart from their widgets: the parameter lines
// (the trade signal's parameters in list order without TSMODE and ENTERBARCLOSE, RISK shown as
// "TSPC"), the exit-rule check boxes of TSMODE, the rules each line and field must meet, and
// the copy of the edited records into the application's table and into a chart's table.
// Plain functions over plain records; user-interface thread only (the records are the
// program's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "indicators/settings.h"

// The line numbers of the parameter text.
enum TsLine : int {
  kLineRisk = 0,
  kLineMonyRisk = 1,
  kLineDeviation = 2,
  kLineNthBar = 3,
  kLineProfitLevel = 4,
  kLineTrailing = 5,
  kLineExitMa1 = 6,
  kLineExitMa2 = 7,
  kLineContractSize = 8,
  kLinePointValues = 9,
  kLineCostPerTrade = 10,
};
// The dialog handles at most this many lines.
inline constexpr int kMaxParamLines = 20;

// One parameter line: the key of the parameter it edits, the name shown beside it, the value.
struct CParamLine {
  std::string m_key;
  std::string m_name;
  std::string m_value;
};
// The lines of a trade signal settings record's current parameters.
std::vector<CParamLine> ParamLinesOf(const CIndicatorSettings& record);
// The line of `key`, or -1.
int FindLine(const std::vector<CParamLine>& lines, const std::string& key);

// A check box of TSMODE: its bit and label.
struct CExitRuleBox {
  uint32_t m_bit;
  const char* m_label;
};
// The boxes in the dialog's order; the last ("Auto TSPC/DEV") is shown but never enabled.
const std::vector<CExitRuleBox>& ExitRuleBoxes();
// The boxes that only act with the trailing stop: enabled only while it is checked.
bool NeedsTrailingStop(uint32_t bit);
// TSMODE as the dialog writes it: the checked bits with bit 0 always set.
int32_t TsModeFromBoxes(uint32_t checkedBits);

// A field's rule: whole number or number, inclusive bounds, and the message for a value that
// breaks it. Empty message: the value is good.
struct CFieldRule {
  bool m_whole = false;
  double m_min = 0;
  double m_max = 0;
  const char* m_message = "";
};
// The value of `text` under `rule`, or nothing (`*message` then says why).
std::optional<double> CheckField(const std::string& text, const CFieldRule& rule,
                                 std::string* message);
// The rule of a parameter line by its key; a key without one takes any number.
CFieldRule LineRule(const std::string& key);
// The first line that breaks its rule: its index and message; -1 when all are good.
int FirstBadLine(const std::vector<CParamLine>& lines, std::string* message);

// The values the Format Trade Signal dialog ends with.
struct CTradeSignalForm {
  std::vector<CParamLine> m_lines;
  uint32_t m_exitBits = 0;  // the checked TSMODE boxes
  bool m_enterBarClose = false;
  bool m_alert = false;
  bool m_orderExecution = false;
  bool m_moneyManagement = false;
};
// The form as a trade signal record holds it.
CTradeSignalForm FormOf(const CIndicatorSettings& tradeSignal);
// Writes the form into the trade signal record and the companion record: each line into the
// current parameter of the same key in both, TSMODE (bit 0 set) and ENTERBARCLOSE into the
// trade signal's, the alert, the order-execution switch and the money-management switch.
void WriteForm(const CTradeSignalForm& form, CIndicatorSettings* tradeSignal,
               CIndicatorSettings* companion);

// Copies `source` into `target` as a format (Insert Analysis' copy): default pane, plots used,
// name, parameter count, pane, the plots' current formats and the current parameters.
void CopyAsFormat(const CIndicatorSettings& source, CIndicatorSettings* target);
// Puts the application's trade signal and companion records into a chart's table: as format,
// with the order-execution switch and the money-management switch, both kinds listed and
// inserted.
void CopyTradeSignalToChart(const CIndicatorSettingsTable& app, CIndicatorSettingsTable* chart);
