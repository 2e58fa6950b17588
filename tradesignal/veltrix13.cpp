/*
 * Runs the shared signal core over a bar set and writes one record per bar, resuming from a saved
 * core state when the resume point allows it. ReadParameters takes RISK, MONYRISK and DEVIATION
 * from the parameter list and then forgets every saved state, so the next pass starts at bar 0.
 */
#include "tradesignal/veltrix13.h"

#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"

std::unique_ptr<CIndicator> MakeTradeSignal13(std::string name, CBarSet* barSet) {
  return std::make_unique<CVeltrix13Indicator>(std::move(name), barSet);
}

void CVeltrix13Indicator::ReadParameters() {
  for (const CIndicatorParam& param : m_params) {
    ReadParam(param, "RISK", &m_risk);
    ReadParam(param, "MONYRISK", &m_monyRisk);
    ReadParam(param, "DEVIATION", &m_deviation);
  }
  // The core depends on all three values, so any parameter read invalidates every saved state.
  m_resume.Forget(0);
}

void CVeltrix13Indicator::UpdateFrom(int index) {
  const int count = PassEnd();
  // Nothing is computed when there are no bars or the primitive table is not bound.
  if (count <= 0 || !PrimitivesBound()) return;
  const CPrimitiveTable& p = Prims();
  const CBar* bars = m_barSet->GetBars().data();
  const CSignalCoreConfig cfg = MakeSignalCoreConfig(m_risk, m_monyRisk, m_deviation);
  const CSignalCoreState initial;
  CSignalCoreState state;
  CSignalStep step;
  for (int j = m_resume.Begin(index, initial, &state); j < count; ++j) {
    CSignalBar& rec = m_bars[j];
    // The four outputs are cleared before each step, so a bar without a signal shows zeros instead
    // of output from an earlier pass.
    for (int k = 0; k < 4; ++k) rec.m_value[k] = 0;
    SignalCoreStep(p, cfg, bars, m_bars.data(), j, &state, nullptr, &step);
    // Saves the state after this bar so a later call can resume instead of starting over.
    m_resume.AfterBar(j, count, state);
  }
}
