/*
 * Implements the parameter record's text conversions, the process-wide pending alert sound and
 * alert sink, and the base indicator's id, parameter list, pass bounds and alert path. Each
 * indicator takes its id from one atomic counter when it is constructed. AddParameter appends to
 * the list and then calls the kind's ReadParameters, so the typed members follow the list after
 * every call. RaiseAlert builds a record from the bound bar set and hands it to the current sink:
 * scan results for a scan-owned set, otherwise the alert log together with the set's workspace.
 */
#include "indicators/indicator.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>

#include "base/strprintf.h"
#include "data/barset.h"

namespace {

// Atomic, so a code stored on one thread is read whole on another; each store replaces the
// previous code rather than combining with it.
std::atomic<int32_t> g_pendingAlertSound{kAlertSoundNone};
// Every indicator made in the process takes the next value; ids identify indicators in
// their bar set (removal) and in reports.
std::atomic<int> g_indicatorCounter{0};

// The base sink's methods have empty bodies, so until SetAlertSink installs another sink every
// alert is dropped, and callers of AlertSink() never need a null check.
IAlertSink g_silentSink;
IAlertSink* g_alertSink = &g_silentSink;

}  // namespace

CIndicatorParam::CIndicatorParam(std::string name, std::string text)
    : m_kind(INDPARAM_STRING), m_text(std::move(text)), m_name(std::move(name)) {}
CIndicatorParam::CIndicatorParam(std::string name, bool value)
    : m_kind(INDPARAM_BOOL), m_bool(value), m_name(std::move(name)) {}
CIndicatorParam::CIndicatorParam(std::string name, float value)
    : m_kind(INDPARAM_FLOAT), m_float(value), m_name(std::move(name)) {}
CIndicatorParam::CIndicatorParam(std::string name, int32_t value)
    : m_kind(INDPARAM_INT), m_int(value), m_name(std::move(name)) {}

std::string CIndicatorParam::ToText() const {
  switch (m_kind) {
    case INDPARAM_STRING:
      return m_text;
    case INDPARAM_BOOL:
      return m_bool ? "true" : "false";
    case INDPARAM_FLOAT: {
      std::string text = StrPrintf("%f", static_cast<double>(m_float));
      // "%f" always prints six decimals, so the text has a point to stop at.
      while (!text.empty() && text.back() == '0') text.pop_back();
      // Worked through: 2.0 prints "2.000000", the zeros go to leave "2.", and the point gets one
      // zero back to give "2.0"; 0.25 prints "0.250000" and ends as "0.25".
      if (!text.empty() && text.back() == '.') text.push_back('0');
      return text;
    }
    case INDPARAM_INT:
      return StrPrintf("%d", m_int);
    default:
      return std::string();
  }
}

void CIndicatorParam::SetFromText(const std::string& text) {
  switch (m_kind) {
    case INDPARAM_STRING:
      m_text = text;
      break;
    case INDPARAM_BOOL: {
      std::string lower = text;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // Compared after lowercasing, so "TRUE" and "False" are accepted as well.
      if (lower == "true") m_bool = true;
      if (lower == "false") m_bool = false;
      break;
    }
    case INDPARAM_FLOAT:
      // strtof reads only the leading number, so "2.5x" gives 2.5 and text with no number at its
      // start gives 0.
      m_float = std::strtof(text.c_str(), nullptr);
      break;
    case INDPARAM_INT: {
      // The integer conversion saturates instead of wrapping on a number beyond 32 bits.
      long long value = std::strtoll(text.c_str(), nullptr, 10);
      // For example, "5000000000" becomes 2147483647 and "-5000000000" becomes -2147483648.
      value = std::clamp<long long>(value, INT32_MIN, INT32_MAX);
      m_int = static_cast<int32_t>(value);
      break;
    }
    default:
      break;
  }
}

std::string CIndicatorParam::KindName() const {
  switch (m_kind) {
    case INDPARAM_STRING:
      return "INDPARAM_STRING";
    case INDPARAM_BOOL:
      return "INDPARAM_BOOL";
    case INDPARAM_FLOAT:
      return "INDPARAM_FLOAT";
    case INDPARAM_INT:
      return "INDPARAM_INT";
    default:
      return std::string();
  }
}

void SetPendingAlertSound(int32_t code) {
  g_pendingAlertSound.store(code);
}
int32_t PendingAlertSound() {
  return g_pendingAlertSound.load();
}

void SetAlertSink(IAlertSink* sink) {
  g_alertSink = sink ? sink : &g_silentSink;
}
IAlertSink& AlertSink() {
  return *g_alertSink;
}

CIndicator::CIndicator(std::string name, CBarSet* barSet)
    : m_name(std::move(name)), m_barSet(barSet), m_id(g_indicatorCounter.fetch_add(1) + 1) {}

void CIndicator::AddParameter(const CIndicatorParam& param) {
  // push_back may reallocate the vector, so a pointer returned earlier by FindParameter can be
  // left dangling after this call.
  m_params.push_back(param);
  ReadParameters();
}

CIndicatorParam* CIndicator::FindParameter(const std::string& key) {
  for (CIndicatorParam& param : m_params) {
    // The first entry with the exact, case-sensitive key wins; a later entry with the same key is
    // never returned here.
    if (param.m_name == key) return &param;
  }
  return nullptr;
}

int CIndicator::BarSetCount() const {
  return m_barSet ? m_barSet->GetCount() : 0;
}

int CIndicator::PassEnd() const {
  if (!m_barSet) return 0;
  // The smaller of the two counts, so a pass never indexes a bar that has no record or a record
  // that has no bar; with no bar set it is 0.
  return std::min(m_barSet->GetCount(), GetResultCount());
}

void CIndicator::RaiseAlert(int32_t time, float price, const std::string& text) {
  // Disabled alerts and indicators without a bar set return before any record is built.
  if (!m_alertEnabled || !m_barSet) return;
  CAlertRecord alert;
  alert.time = time;
  alert.symbol = m_barSet->GetSymbol();
  alert.intervalName = m_barSet->GetIntervalName();
  alert.alertName = m_name + " " + text;
  alert.price = price;
  alert.barSetId = m_barSet->GetId();
  // A scan-owned set sends the alert before the workspace fields are filled, so a scan result
  // carries an empty workspace name and number 0.
  if (m_barSet->GetScanOwner()) {
    AlertSink().AddScanResult(alert);
    return;
  }
  alert.workspaceName = m_barSet->GetWorkspaceName();
  alert.workspaceNumber = m_barSet->m_workspace_index;
  AlertSink().AddAlert(alert);
}
