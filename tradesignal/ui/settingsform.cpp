/*
 * Converts a trade signal settings record into the dialogs' editable form and back. ParamLinesOf
 * and FormOf read the record's parameters into lines plus the TSMODE and ENTERBARCLOSE flags.
 * CheckField, LineRule and FirstBadLine test each line's text against the rule for its key.
 * WriteForm writes a form back into the trade signal and companion records; it does not check the
 * text itself, so FirstBadLine is the place where values are refused. CopyAsFormat and
 * CopyTradeSignalToChart then carry the application's two trade signal records into a chart's
 * table.
 */
#include "tradesignal/ui/settingsform.h"

#include <charconv>
#include <cmath>

#include "chart/record/chartrecord.h"
#include "tradesignal/traderecord.h"

namespace {

constexpr const char* kTsModeKey = "TSMODE";
constexpr const char* kEnterBarCloseKey = "ENTERBARCLOSE";

// A number written the way a trader types it: optional blanks around it, a sign, digits, an
// optional point and decimals. Nothing else (no exponent, no trailing text).
std::optional<double> ParseNumber(const std::string& text) {
  // Only spaces and tabs count as blanks; an empty or all-blank text gives nothing.
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return std::nullopt;
  const std::string_view body(text.data() + begin, end - begin + 1);
  // This filter refuses exponents, commas and letters, but lets a sign or point through at any
  // position. A misplaced one, as in "1-2" or "1.2.3", is caught by the full-length check after
  // from_chars.
  for (char c : body) {
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  std::string_view digits = body;
  // from_chars refuses a leading '+', so one is dropped here: " +12.5 " becomes "12.5" and parses
  // to 12.5. "++1" still fails.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<CParamLine> ParamLinesOf(const CIndicatorSettings& record) {
  std::vector<CParamLine> lines;
  // Bounded by both the record's count and the array size. TSMODE and ENTERBARCLOSE are skipped
  // and are never shown as lines.
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    const CIndicatorParam& p = record.m_params[i];
    if (p.m_name == kTsModeKey || p.m_name == kEnterBarCloseKey) continue;
    // Checked before the push, so at most kMaxParamLines lines come back; later parameters are
    // dropped.
    if (static_cast<int>(lines.size()) >= kMaxParamLines) break;
    // The key stays "RISK" for lookups and rules; only the shown name becomes "TSPC".
    lines.push_back({p.m_name, p.m_name == "RISK" ? "TSPC" : p.m_name, p.ToText()});
  }
  return lines;
}

// Returns the first line with an exact, case-sensitive key match.
int FindLine(const std::vector<CParamLine>& lines, const std::string& key) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].m_key == key) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<CExitRuleBox>& ExitRuleBoxes() {
  // Built once on first call; the order here is the order of the boxes in the dialog.
  static const std::vector<CExitRuleBox> kBoxes = {
      {kTsNthBar, "Nth bar, need Nth bar parameter above(EBC)"},
      {kTsGreenBar, "Green bar(EBC)"},
      {kTsBreakEven, "Break even, need profit floor level parameter above(RT)"},
      {kTsTrailing, "% Trailing stop(EBC if ATE or EBC checked, otherwise RT)"},
      {kTsAdaptiveProfit, "APL"},
      {kTsAdaptiveTrailing, "ATE"},
      {kTsReEnter, "RE-ENTER"},
      {kTsExitAtClose, "EBC"},
      {kTsHalfSize, "Exit 1/2 Position at Trailing stop"},
      {kTsVeltrixStop, "Veltrix stop(RT)"},
      {kTsMovingAverage, "Moving Average, need ExitMA1 and ExitMA2 above(EBC)"},
      {kTsIntelligentNth, "Intelligent Nth bar, need Nth bar parameter above(EBC)"},
      {kTsDayTrading, "Day Trading Only(EBC)"},
      {kTsIntraTradeRisk, "Intra-trade Risk Control Exit and Re-enter(EBC)"},
      {kTsExtremeRisk, "Extreme Intra-Bar Risk Control(RT)"},
      {kTsAutoCalibration, "Auto TSPC/DEV"},
  };
  return kBoxes;
}

bool NeedsTrailingStop(uint32_t bit) {
  return bit == kTsAdaptiveProfit || bit == kTsAdaptiveTrailing || bit == kTsReEnter ||
         bit == kTsExitAtClose || bit == kTsHalfSize;
}

int32_t TsModeFromBoxes(uint32_t checkedBits) {
  // Bit 0 is forced on. For example, checked bits 0x10 give TSMODE 0x11, and no boxes give 1.
  return static_cast<int32_t>(checkedBits | 1u);
}

std::optional<double> CheckField(const std::string& text, const CFieldRule& rule,
                                 std::string* message) {
  const std::optional<double> value = ParseNumber(text);
  // Bounds are inclusive. With the RISK rule, "10" passes and "3.5" fails the whole-number test.
  // On success `*message` is left untouched.
  const bool good = value && (!rule.m_whole || std::floor(*value) == *value) &&
                    *value >= rule.m_min && *value <= rule.m_max;
  if (good) return value;
  if (message != nullptr) *message = rule.m_message;
  return std::nullopt;
}

// Looked up by the line's key, not its shown name, so TSPC lines are checked under "RISK".
CFieldRule LineRule(const std::string& key) {
  static const struct {
    const char* key;
    CFieldRule rule;
  } kRules[] = {
      {"RISK", {true, 0, 10, "TSPC must be a whole number from 0 to 10."}},
      {"MONYRISK", {false, 0.01, 100, "MONYRISK must be a number from 0.01 to 100."}},
      {"DEVIATION", {false, -100, 100, "DEVIATION must be a number from -100 to 100."}},
      {"NthBar", {true, 1, 1000, "NthBar must be a whole number from 1 to 1000."}},
      {"ProfitLevel", {false, 0, 1000, "ProfitLevel must be a number from 0 to 1000."}},
      {"Trailing", {false, 0, 100, "Trailing must be a number from 0 to 100."}},
      {"ExitMA1", {true, 1, 1000, "ExitMA1 must be a whole number from 1 to 1000."}},
      {"ExitMA2", {true, 1, 1000, "ExitMA2 must be a whole number from 1 to 1000."}},
      {"ContractSize",
       {true, 1, 100000000, "ContractSize must be a whole number from 1 to 100000000."}},
      {"PointValues", {false, 0.0001, 1000000, "PointValues must be a number above 0."}},
      {"CostPerTrade", {false, 0, 1000000, "CostPerTrade must be a number from 0 up."}},
  };
  for (const auto& r : kRules) {
    if (key == r.key) return r.rule;
  }
  // A key with no entry here takes any number within ±1e30.
  return {false, -1e30, 1e30, "Please enter a number."};
}

int FirstBadLine(const std::vector<CParamLine>& lines, std::string* message) {
  for (size_t i = 0; i < lines.size(); ++i) {
    // Only the first bad line is reported, and `message` holds that line's rule message.
    if (!CheckField(lines[i].m_value, LineRule(lines[i].m_key), message)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

CTradeSignalForm FormOf(const CIndicatorSettings& ts) {
  CTradeSignalForm form;
  form.m_lines = ParamLinesOf(ts);
  for (int i = 0; i < ts.m_paramCount && i < kMaxIndicatorParams; ++i) {
    const CIndicatorParam& p = ts.m_params[i];
    // Bits 0 and 1 are cleared, so the boxes see only exit bits. Reading 0x13 gives 0x10, and
    // writing that back gives 0x11. If a parameter name repeats, the last one wins.
    if (p.m_name == kTsModeKey) form.m_exitBits = static_cast<uint32_t>(p.m_int) & ~3u;
    if (p.m_name == kEnterBarCloseKey) form.m_enterBarClose = p.m_bool;
  }
  form.m_alert = ts.m_alert != 0;
  form.m_orderExecution = ts.m_orderExec.m_enabled != 0;
  form.m_moneyManagement = ts.m_format.mm.m_mmEnabled != 0;
  return form;
}

namespace {

// Each parameter of the record takes the first line with its key. Parameters without a line keep
// their value, and lines without a parameter are ignored.
void WriteLines(const std::vector<CParamLine>& lines, CIndicatorSettings* record) {
  for (int i = 0; i < record->m_paramCount && i < kMaxIndicatorParams; ++i) {
    CIndicatorParam& p = record->m_params[i];
    const int line = FindLine(lines, p.m_name);
    if (line >= 0) p.SetFromText(lines[static_cast<size_t>(line)].m_value);
  }
}

}  // namespace

void WriteForm(const CTradeSignalForm& form, CIndicatorSettings* ts,
               CIndicatorSettings* companion) {
  WriteLines(form.m_lines, ts);
  // The companion gets only the parameter lines; TSMODE, ENTERBARCLOSE and the three switches go
  // into the trade signal record alone.
  if (companion != nullptr) WriteLines(form.m_lines, companion);
  for (int i = 0; i < ts->m_paramCount && i < kMaxIndicatorParams; ++i) {
    CIndicatorParam& p = ts->m_params[i];
    if (p.m_name == kTsModeKey) p.m_int = TsModeFromBoxes(form.m_exitBits);
    if (p.m_name == kEnterBarCloseKey) {
      p.m_bool = form.m_enterBarClose;
      // The text form is set along with the bool, so both forms of the parameter agree.
      p.m_text = form.m_enterBarClose ? "true" : "false";
    }
  }
  ts->m_alert = form.m_alert ? 1 : 0;
  ts->m_orderExec.m_enabled = form.m_orderExecution ? 1 : 0;
  ts->m_format.mm.m_mmEnabled = form.m_moneyManagement ? 1 : 0;
}

void CopyAsFormat(const CIndicatorSettings& source, CIndicatorSettings* target) {
  target->m_subgraphDefault = source.m_subgraphDefault;
  // Only colour, style and weight of each plot are copied; the target's other plot fields stay as
  // they were.
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    target->m_plotUsed[k] = source.m_plotUsed[k];
    target->m_plots[k].m_colour = source.m_plots[k].m_colour;
    target->m_plots[k].m_style = source.m_plots[k].m_style;
    target->m_plots[k].m_weight = source.m_plots[k].m_weight;
  }
  target->m_name = source.m_name;
  target->m_paramCount = source.m_paramCount;
  target->m_subgraph = source.m_subgraph;
  // Copies the source's parameters up to its count. Target entries past that count are left in
  // place, though the count now hides them.
  for (int i = 0; i < source.m_paramCount && i < kMaxIndicatorParams; ++i) {
    target->m_params[i] = source.m_params[i];
  }
}

void CopyTradeSignalToChart(const CIndicatorSettingsTable& app, CIndicatorSettingsTable* chart) {
  for (int kind : {kTradeSignalKind, kSecondTradeSignalKind}) {
    // The tables are indexed by kind, so each of the two kinds copies into the same slot.
    const CIndicatorSettings& from = app[static_cast<size_t>(kind)];
    CIndicatorSettings& to = (*chart)[static_cast<size_t>(kind)];
    CopyAsFormat(from, &to);
    to.m_alert = from.m_alert;
    to.m_orderExec.m_enabled = from.m_orderExec.m_enabled;
    to.m_format.mm.m_mmEnabled = from.m_format.mm.m_mmEnabled;
    // Marks both kinds as listed and inserted in the chart, whatever they were before.
    to.m_listed = 1;
    to.m_inserted = 1;
  }
}
