#include "indicators/trendseries.h"

#include "data/bar.h"
#include "indicators/indicator.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"

float PctKBaseWindow(int32_t risk) {
  return Prims().KOVECM22(10, static_cast<float>(risk), 9, 11, 12, 4);
}

int32_t SlowAvgLength(int32_t risk, bool rounded) {
  double length = Prims().KOVECM02(7, 9, 4, static_cast<float>(risk), 22, 3, 5);
  if (rounded) length += 0.5;
  // A RISK of -6 or less would leave no bars to average (and read bars after the current
  // one); the average then follows the close.
  return trendseries_detail::ToLength(length, 1);
}

void RaiseSetupAlert(CIndicator& indicator, const CBar& bar, const char* text, int32_t sound,
                     bool* alerted) {
  if (!indicator.IsAlertEnabled() || *alerted) return;
  indicator.RaiseAlert(bar.time, bar.close, text);
  SetPendingAlertSound(sound);
  *alerted = true;
}
