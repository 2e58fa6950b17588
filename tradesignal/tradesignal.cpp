/*
 * Implements the trade signal's factory, the texts of its per-bar exit codes and level prices, and
 * the parts of CTradeSignalIndicator that read its settings, build the signal core's configuration
 * and drive its report window. The derived N, U and L tables are filled once, as soon as a
 * primitive table is reachable: at construction, or on a later ReadParameters. CoreConfig then
 * prefers those tables over MakeSignalCoreConfig's values for the current TSPC. Moving records
 * forgets the resume point, the known event bytes and the snapshots from the moved bar on.
 */
#include "tradesignal/tradesignal.h"

#include <algorithm>
#include <cstdio>

#include "base/strprintf.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/trendseries.h"
#include "tradesignal/search.h"
#include "tradesignal/signalreport.h"

// The indicator is made with the default context, so it uses the process-wide primitive table once
// that is bound.
std::unique_ptr<CIndicator> MakeTradeSignal(std::string name, CBarSet* barSet) {
  return std::make_unique<CTradeSignalIndicator>(std::move(name), barSet);
}

namespace {

// Indexed by the ExitCode numbers, so the order of the texts must follow the enum, kExitNone
// first.
const char* const kExitCodeTexts[] = {"",   "NB", "IN", "GB", "ES", "MA", "BE",
                                      "TR", "IT", "ED", "RC", "IC", "EC"};

}  // namespace

const char* ExitCodeText(uint8_t code) {
  // Any number past the table's 13 entries gets the same text as kExitNone.
  return code < sizeof kExitCodeTexts / sizeof kExitCodeTexts[0] ? kExitCodeTexts[code] : "";
}

namespace {

// Every code is two letters: the text is put together in place and made a string once.
std::string CodeRange(const uint8_t (&codes)[kMaxExitCodes], int from, int to) {
  // Two characters per code and at most kMaxExitCodes codes, so 12 characters always suffice.
  char text[2 * kMaxExitCodes];
  size_t size = 0;
  // Stops at `to`, at the array's end or at the first kExitNone terminator, whichever comes first.
  for (int i = from; i < to && i < kMaxExitCodes && codes[i] != kExitNone; ++i) {
    const char* code = ExitCodeText(codes[i]);
    // Codes without a text are left out, so the string may hold fewer codes than the list.
    if (code[0] == '\0') continue;
    text[size++] = code[0];
    text[size++] = code[1];
  }
  return std::string(text, size);
}

}  // namespace

std::string CTradeSignalBar::ExitCodes() const {
  return CodeRange(m_exitCodeList, 0, kMaxExitCodes);
}

std::string CTradeSignalBar::FirstExitCodes() const {
  // Example: the list ES, ED with m_exit2CodeFrom 1 and m_exit2 set gives "ES" here and "ED" from
  // SecondExitCodes.
  return CodeRange(m_exitCodeList, 0, m_exit2 ? m_exit2CodeFrom : kMaxExitCodes);
}

std::string CTradeSignalBar::SecondExitCodes() const {
  return m_exit2 ? CodeRange(m_exitCodeList, m_exit2CodeFrom, kMaxExitCodes) : std::string();
}

bool CTradeSignalBar::EntryClosedByDayEndAlone() const {
  const int from = m_exit2CodeFrom;
  // Needs an entry and a second exit on this bar, and a start index inside the list.
  if (!m_entered || !m_exit2 || from >= kMaxExitCodes) return false;
  const uint8_t code = m_exitCodeList[from];
  // Alone means the next slot is the terminator or lies past the end of the list.
  const bool alone = from + 1 >= kMaxExitCodes || m_exitCodeList[from + 1] == kExitNone;
  return alone && (code == kExitEndOfDay || code == kExitCalibrationDay);
}

std::string CTradeSignalBar::FloorText() const {
  // Four decimals and a side mark; a long floor of 12.5 reads "12.5000+".
  if (!(m_textFlags & kTextFloor)) return std::string();
  return StrPrintf((m_textFlags & kTextFloorShort) ? "%.4f-" : "%.4f+",
                   static_cast<double>(m_floorPrice));
}

std::string CTradeSignalBar::TrailText() const {
  if (!(m_textFlags & kTextTrail)) return std::string();
  // The trailing level's mark is the reverse of the floor's: "-" for a long, "+" for a short.
  std::string text = StrPrintf((m_textFlags & kTextTrailShort) ? "%.4f+" : "%.4f-",
                               static_cast<double>(m_trailPrice));
  if (m_textFlags & kTextTrailAte) text += "ATE";
  return text;
}

void CTradeSignalBar::AddExitCode(uint8_t code) {
  // The code takes the first free slot; when all six slots are in use, the code is not added.
  for (int i = 0; i < kMaxExitCodes; ++i) {
    if (m_exitCodeList[i] == kExitNone) {
      m_exitCodeList[i] = code;
      // Writes a new terminator after the code unless it filled the last slot; the readers stop at
      // the array's end too.
      if (i + 1 < kMaxExitCodes) m_exitCodeList[i + 1] = kExitNone;
      return;
    }
  }
}

bool CTradeSignalBar::HasExitCode(uint8_t code) const {
  for (int i = 0; i < kMaxExitCodes && m_exitCodeList[i] != kExitNone; ++i) {
    if (m_exitCodeList[i] == code) return true;
  }
  return false;
}

CTradeSignalIndicator::CTradeSignalIndicator(std::string name, CBarSet* barSet,
                                             CTradeSignalContext context)
    : CIndicatorOf(std::move(name), barSet), m_context(context) {
  // Fills nothing while no primitive table is reachable; ReadParameters tries again.
  FillTables();
}

// The report window lives no longer than the signal it shows.
CTradeSignalIndicator::~CTradeSignalIndicator() {
  if (m_reportWindow) m_reportWindow->Close();
}

const CPrimitiveTable* CTradeSignalIndicator::Primitives() const {
  // The context's table wins; otherwise the process-wide one is used, but only once it is bound.
  if (m_context.prims) return m_context.prims;
  return PrimitivesBound() ? &Prims() : nullptr;
}

void CTradeSignalIndicator::FillTables() {
  const CPrimitiveTable* table = Primitives();
  // Fills only once; without a table it returns unfilled, so a later call can still fill.
  if (m_tablesFilled || !table) return;
  const CPrimitiveTable& p = *table;
  for (int t = 0; t < 15; ++t) {
    m_slowLengths[t] = SlowAvgLength(t, true);
    m_upperLevels[t] = p.KOVECM20(static_cast<float>(t), 12, 13, 1, 6);
    m_lowerLevels[t] = p.KOVECM21(static_cast<float>(t), 15, 13, 2, 6);
  }
  m_tablesFilled = true;
}

CSignalCoreConfig CTradeSignalIndicator::CoreConfig(const CPrimitiveTable& p) const {
  CSignalCoreConfig cfg = MakeSignalCoreConfig(p, m_risk, m_monyRisk, m_deviation);
  // A TSPC outside 0..14, or tables not yet filled, keeps the values MakeSignalCoreConfig chose.
  if (m_tablesFilled && m_risk >= 0 && m_risk < 15) {
    cfg.slowLength = m_slowLengths[m_risk];
    cfg.upperLevel = m_upperLevels[m_risk];
    cfg.lowerLevel = m_lowerLevels[m_risk];
  }
  cfg.filterChart = IsFilterChart();
  // Auto-calibration is a bit of TSMODE.
  cfg.autoCalibration = Has(kTsAutoCalibration);
  return cfg;
}

bool CTradeSignalIndicator::IsFilterChart() const {
  return m_chart != nullptr && m_chart->IsFilterChart();
}

CTradeSignalIndicator* CTradeSignalIndicator::FilterSource() const {
  return IsFilterChart() ? m_chart->SourceTradeSignal() : nullptr;
}

void CTradeSignalIndicator::ReadParameters() {
  // Each parameter of the list is offered to every key in turn.
  for (CIndicatorParam& param : m_params) {
    ReadParam(param, "RISK", &m_risk);
    ReadParam(param, "MONYRISK", &m_monyRisk);
    ReadParam(param, "DEVIATION", &m_deviation);
    ReadParam(param, "TSMODE", &m_tsMode);
    ReadParam(param, "ENTERBARCLOSE", &m_enterBarClose);
    ReadParam(param, "NthBar", &m_nthBar);
    ReadParam(param, "ProfitLevel", &m_paramProfitLevel);
    ReadParam(param, "Trailing", &m_trailing);
    ReadParam(param, "ExitMA1", &m_exitMa1);
    ReadParam(param, "ExitMA2", &m_exitMa2);
    ReadParam(param, "ContractSize", &m_contractSize);
    ReadParam(param, "PointValues", &m_pointValues);
    ReadParam(param, "CostPerTrade", &m_costPerTrade);
  }
  // A trade of nothing, or of a contract worth nothing, would make every result 0.
  if (m_contractSize == 0) {
    m_contractSize = 1;
    // Written back so that the parameter list shows the value actually used.
    if (CIndicatorParam* param = FindParameter("ContractSize"))
      *param = CIndicatorParam("ContractSize", int32_t{1});
  }
  if (m_pointValues == 0.0f) {
    m_pointValues = 1.0f;
    if (CIndicatorParam* param = FindParameter("PointValues"))
      *param = CIndicatorParam("PointValues", 1.0f);
  }
  // Any adaptive change to the profit level is dropped in favour of the parameter's value.
  m_profitLevel = m_paramProfitLevel;
  FillTables();
  // Drops the resume point from bar 0 on, so the next pass cannot resume with state from the old
  // parameters.
  m_resume.Forget(0);
}

void CTradeSignalIndicator::OnRecordsMoved(int index) {
  m_resume.Forget(index);
  // A negative index counts as 0; for example, 100 known event bytes and records moved at 40 leave
  // 40 known.
  m_eventsKnown = std::min(m_eventsKnown, std::max(index, 0));
  ResizeSnapshots(index, false);
}

CTradeParams CTradeSignalIndicator::Params() const {
  CTradeParams params;
  params.m_risk = m_risk;
  params.m_monyRisk = m_monyRisk;
  params.m_deviation = m_deviation;
  params.m_tsMode = static_cast<uint32_t>(m_tsMode);
  params.m_enterBarClose = m_enterBarClose;
  params.m_nthBar = m_nthBar;
  // The level as the adaptive rule left it, not the parameter's value.
  params.m_profitLevel = m_profitLevel;
  params.m_trailing = m_trailing;
  params.m_exitMa1 = m_exitMa1;
  params.m_exitMa2 = m_exitMa2;
  params.m_contractSize = m_contractSize;
  params.m_pointValues = m_pointValues;
  params.m_costPerTrade = m_costPerTrade;
  return params;
}

void CTradeSignalIndicator::OpenReport() {
  if (m_reportWindow) m_reportWindow->Open(*this);
}

void CTradeSignalIndicator::CloseReport() {
  if (m_reportWindow) m_reportWindow->Close();
}

void CTradeSignalIndicator::BuildReport() {
  BuildSummaryReport(*this);
}

void CTradeSignalIndicator::SelectTradeAtBar(int index) {
  m_selectBar = index;
  // Repaints only while the window is open; otherwise the selection is kept for the next report.
  if (m_reportWindow && m_reportWindow->IsOpen()) m_reportWindow->Repaint();
}
