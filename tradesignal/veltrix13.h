// Veltrix13: the signal core drawn as it is, a marker above a buy bar (BarUP), below a sell
// bar (BarDN), and the trailing stop of the position (BuyStop while long, SellStop while
// short). User-interface thread only (or the worker that owns the bar set); the primitives
// must be bound.
#pragma once

#include <cstdint>
#include <string>

#include "indicators/indicator.h"
#include "tradesignal/signalcore.h"

class CVeltrix13Indicator final : public CIndicatorOf<CSignalBar> {
 public:
  using CIndicatorOf::CIndicatorOf;

  // Keys RISK (integer), MONYRISK and DEVIATION (floats).
  void ReadParameters() override;
  // Recomputes from `index` when it continues the last pass (the state saved after bar n-2),
  // else from bar 0.
  void UpdateFrom(int index) override;

  int32_t Risk() const { return m_risk; }
  float MoneyRisk() const { return m_monyRisk; }
  float Deviation() const { return m_deviation; }

 protected:
  void OnRecordsMoved(int index) override { m_resume.Forget(index); }

 private:
  int32_t m_risk = 4;
  float m_monyRisk = 2.0f;
  float m_deviation = 0;
  CResumePoint<CSignalCoreState> m_resume;
};
