// The common base of the proprietary trend kinds (Veltrix1, Veltrix2, Veltrix3, Veltrixsig):
// their per-bar records and the running state they save after the second-to-last bar of a
// pass. Same thread rules as every indicator (indicators/indicator.h).
#pragma once

#include <cstddef>

#include "data/barset.h"
#include "indicators/indicator.h"

template <class Bar, class State>
class CTrendIndicatorOf : public CIndicatorOf<Bar> {
 public:
  using CIndicatorOf<Bar>::CIndicatorOf;

  // When a set feeds its bars to an indicator without records (attaching, or refilling after
  // the set was cleared), room for all of them is made at once instead of step by step.
  void OnBarInserted(int index) override {
    if (this->m_bars.empty() && this->m_barSet != nullptr) {
      this->m_bars.reserve(static_cast<size_t>(this->m_barSet->GetCount()));
    }
    CIndicatorOf<Bar>::OnBarInserted(index);
  }

 protected:
  // Records that move invalidate a running state saved at or after them.
  void OnRecordsMoved(int index) override { m_resume.Forget(index); }

  CResumePoint<State> m_resume;
};
