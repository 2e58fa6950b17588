// The common base of the proprietary trend kinds (Veltrix1, Veltrix2, Veltrix3, Veltrixsig):
// the running state they save after the second-to-last bar of a pass. Same thread rules as
// every indicator (indicators/indicator.h).
#pragma once

#include <cstddef>

#include "data/barset.h"
#include "indicators/indicator.h"

template <class Bar, class State>
class CTrendIndicatorOf : public CIndicatorOf<Bar> {
 public:
  using CIndicatorOf<Bar>::CIndicatorOf;

 protected:
  // Records that move invalidate a running state saved at or after them.
  void OnRecordsMoved(int index) override { m_resume.Forget(index); }

  CResumePoint<State> m_resume;
};
