/*
 * Record-level helpers for the indicator dialogs: the parameter texts, the check and application
 * of edited values, the copy of one record into another "as format", and the rules that refuse a
 * style, a pane or an alert. The check functions return a message or null, and the dialogs show
 * that message and undo the control. CheckValueLines and ApplyValueLines split and trim the text
 * the same way, so a text that passes the check is applied piece for piece.
 */
#include "indicators/ui/indicatorformat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/strprintf.h"

namespace {

int ParamCountOf(const CIndicatorSettings& record) {
  // Clamping keeps a corrupt count from indexing past m_params; a negative count gives no lines.
  return std::clamp(record.m_paramCount, 0, kMaxIndicatorParams);
}

std::string Trimmed(const std::string& text) {
  // Trims only spaces and tabs; an all-blank piece becomes empty, which every Reads function
  // rejects.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The whole text is one number of the parameter's kind: SetFromText would quietly read a
// mistyped value as 0, so the dialogs check first.
bool ReadsAsWholeNumber(const std::string& text) {
  // errno must be cleared first, because strtoll sets it only on overflow. The end pointer must
  // reach the terminator, so "12abc" fails. The range limit rejects "3000000000".
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

bool ReadsAsNumber(const std::string& text) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // "1e50" overflows and sets ERANGE; "inf" and "nan" parse but fail isfinite.
  const float value = std::strtof(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Case-insensitive: "TRUE" passes, "1" and "yes" fail.
bool ReadsAsFlag(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "true" || lower == "false";
}

}  // namespace

// Always copies the panes, the used plots, the name, the plot formats and the parameters up to
// `from`'s clamped count; parameters beyond that count keep `to`'s values. The bits in `extras`
// add the alert, the inserted flag, the blocks, the order-execution block, or single words of
// them.
void CopyAsFormat(const CIndicatorSettings& from, CIndicatorSettings& to, unsigned extras) {
  to.m_subgraphDefault = from.m_subgraphDefault;
  for (int k = 0; k < kMaxIndicatorPlots; ++k) to.m_plotUsed[k] = from.m_plotUsed[k];
  to.m_name = from.m_name;
  to.m_paramCount = from.m_paramCount;
  to.m_subgraph = from.m_subgraph;
  for (int k = 0; k < kMaxIndicatorPlots; ++k) {
    to.m_plots[k].m_colour = from.m_plots[k].m_colour;
    to.m_plots[k].m_style = from.m_plots[k].m_style;
    to.m_plots[k].m_weight = from.m_plots[k].m_weight;
  }
  for (int i = 0; i < ParamCountOf(from); ++i) to.m_params[i] = from.m_params[i];
  if (extras & kCopyAlert) to.m_alert = from.m_alert;
  if (extras & kCopyInserted) to.m_inserted = from.m_inserted;
  if (extras & kCopyBlocks) to.m_format = from.m_format;
  if (extras & kCopyOrderExec) to.m_orderExec = from.m_orderExec;
  if (extras & kCopyOrderExecSwitch) to.m_orderExec.m_enabled = from.m_orderExec.m_enabled;
  if (extras & kCopyMmFirstWord) to.m_format.mm.m_mmEnabled = from.m_format.mm.m_mmEnabled;
}

std::string ValueLinesOf(const CIndicatorSettings& record) {
  std::string text;
  for (int i = 0; i < ParamCountOf(record); ++i) text += record.m_params[i].ToText() + "\n";
  return text;
}

std::string KeyLinesOf(const CIndicatorSettings& record) {
  std::string text;
  for (int i = 0; i < ParamCountOf(record); ++i) text += record.m_params[i].m_name + "\n";
  return text;
}

// Extra pieces beyond the parameter count are ignored, and missing pieces are not checked.
// Parameters of other kinds pass unchecked. The message quotes the untrimmed piece.
std::string CheckValueLines(const CIndicatorSettings& record, const std::string& text) {
  const std::vector<std::string> pieces = SplitValueLines(text);
  const int count = std::min(static_cast<int>(pieces.size()), ParamCountOf(record));
  for (int i = 0; i < count; ++i) {
    const CIndicatorParam& param = record.m_params[i];
    const std::string value = Trimmed(pieces[i]);
    const char* format = nullptr;
    if (param.m_kind == INDPARAM_INT && !ReadsAsWholeNumber(value)) format = kBadWholeNumberFormat;
    if (param.m_kind == INDPARAM_FLOAT && !ReadsAsNumber(value)) format = kBadNumberFormat;
    if (param.m_kind == INDPARAM_BOOL && !ReadsAsFlag(value)) format = kBadFlagFormat;
    if (format != nullptr) return StrPrintf(format, pieces[i].c_str(), param.m_name.c_str());
  }
  return std::string();
}

void ApplyValueLines(CIndicatorSettings& record, const std::string& text) {
  const std::vector<std::string> pieces = SplitValueLines(text);
  const int count = std::min(static_cast<int>(pieces.size()), ParamCountOf(record));
  for (int i = 0; i < count; ++i) record.m_params[i].SetFromText(Trimmed(pieces[i]));
}

const char* StyleRefusal(const CIndicatorSettings& record, int plot, int style) {
  // The rule is decided by the plot's paint kind: bar-only plots must use Bar, and other plots
  // must not.
  const bool barOnly = record.m_plots[plot].m_paintKind == kPaintKindBarOnly;
  if (barOnly && style != kPlotStyleBar) return kOnlyBarPaintText;
  if (!barOnly && style == kPlotStyleBar) return kNotBarPaintText;
  return nullptr;
}

const char* SubgraphRefusal(const CIndicatorSettings& record, int pane) {
  if (pane != 0 && record.m_plots[0].m_paintKind == kPaintKindBarOnly) return kOnlySubgraph0Text;
  return nullptr;
}

const char* AlertRefusal(const CIndicatorSettings& record, bool on) {
  return on && record.m_hasAlert == 0 ? kNoAlertText : nullptr;
}

bool StyleHasWeight(int style) {
  // Histogram and Bar have no line weight.
  return style != kPlotStyleHistogram && style != kPlotStyleBar;
}
