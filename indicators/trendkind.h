// The common base of the proprietary trend kinds (Veltrix1, Veltrix2, Veltrix3, Veltrixsig):
// their parameters, bound to the keys of their kinds-table rows and starting from the rows'
// factory values; the running state they save after the second-to-last bar of a pass; and the
// start of every bar of a pass (a cleared record and its range series). Same thread rules as
// every indicator (indicators/indicator.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/zerofill.h"
#include "data/bar.h"
#include "indicators/indicator.h"
#include "indicators/kinds.h"
#include "indicators/trendseries.h"

// The parameters of the trend kinds; each kind's row binds the keys the kind has.
struct CTrendParams {
  int32_t risk = 3;        // RISK
  float moneyRisk = 2.0f;  // MONYRISK
  float offset = 1.0f;     // OFFSET
  int32_t mode = 2;        // VLXMODE
};

// The record fields of every trend kind: the range series.
struct CTrendBar : CIndicatorBar {
  float m_avgRange = 0;
  float m_move3 = 0;
  float m_avgMove3 = 0;
};
// Those of the kinds that keep stops (Veltrix2, Veltrix3, Veltrixsig).
struct CStopTrendBar : CTrendBar {
  float m_fastAvg = 0;
  float m_slowAvg = 0;
  float m_reflect = 0;
  float m_lowerStop = 0;
  float m_upperStop = 0;
  float m_volatility = 0;
};
// Those of the kinds that also follow %K and alert their setups (Veltrix3, Veltrixsig).
struct CStopSetupBar : CStopTrendBar {
  int32_t m_surgeCount = 0;
  float m_pctK = 0;
  bool m_buyAlerted = false;
  bool m_sellAlerted = false;
};

// `Bar` derives from CTrendBar; `Self` is the kind class.
template <class Bar, class State, class Self>
class CTrendIndicatorOf : public CBoundIndicatorOf<Bar, CTrendParams, Self> {
  using Base = CBoundIndicatorOf<Bar, CTrendParams, Self>;

 public:
  CTrendIndicatorOf(std::string name, CBarSet* barSet) : Base(std::move(name), barSet) {
    // Until parameters come, the kind runs with the factory values of its row.
    const CIndicatorKind& row = Base::Row();
    for (int i = 0; i < row.paramCount; ++i) {
      if (row.params[i].read != nullptr) {
        row.params[i].read(ParamFromDefault(row.params[i]), &this->m_p);
      }
    }
  }

  int32_t Risk() const { return this->m_p.risk; }
  float MoneyRisk() const { return this->m_p.moneyRisk; }
  float Offset() const { return this->m_p.offset; }
  int32_t Mode() const { return this->m_p.mode; }

 protected:
  // The saved running state belongs to the old parameters.
  void AfterParametersRead() override { m_resume.Forget(0); }
  // Records that move invalidate a running state saved at or after them.
  void OnRecordsMoved(int index) override { m_resume.Forget(index); }

  // Starts bar j of a pass (`prev` is bar j - 1's record, or an empty one at bar 0). Every
  // field of the bar's record is its own and starts at zero, except the alert flags of the
  // kinds that have them: a setup alerts once per bar however often the bar is recomputed.
  // Then the bar's range series, kept in the record and returned.
  CRangeSeries BeginBar(const CBar* bars, int j, const Bar& prev) {
    Bar& rec = this->m_bars[j];
    if constexpr (requires { rec.m_buyAlerted; }) {
      const bool buyAlerted = rec.m_buyAlerted;
      const bool sellAlerted = rec.m_sellAlerted;
      ZeroFill(rec);
      rec.m_buyAlerted = buyAlerted;
      rec.m_sellAlerted = sellAlerted;
    } else {
      ZeroFill(rec);
    }
    const CRangeSeries range = NextRangeSeries(bars, j, prev.m_avgMove3, prev.m_avgRange,
                                               j >= 13 ? this->m_bars[j - 10].m_move3 : 0.0f);
    rec.m_move3 = range.move3;
    rec.m_avgMove3 = range.avgMove3;
    rec.m_avgRange = range.avgRange;
    if constexpr (requires { rec.m_volatility; }) rec.m_volatility = range.volatility;
    return range;
  }

  CResumePoint<State> m_resume;
};
