/*
 * Computes Veltrix1's plots bar by bar, from where the last pass can resume, using the shared
 * range and %K helpers and the bound primitives. Each bar can paint its high when overbought or
 * its low when oversold, and can mark a buy level half a volatility unit under the low or a sell
 * level half a unit over the high. The overbought and oversold states and the bar counts since the
 * last buy and sell are carried in CVeltrix1State; m_resume restores them at the start and stores
 * them after each bar.
 */
#include "indicators/veltrix1.h"

#include "data/barset.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "indicators/trendseries-inl.h"

void CVeltrix1Indicator::UpdateFrom(int index) {
  const int count = PassEnd();
  // Nothing is written when the pass is empty or the primitives are not bound.
  if (count <= 0 || !PrimitivesBound()) return;
  const CPrimitiveTable& p = Prims();
  const CBar* bars = m_barSet->GetBars().data();
  const int last = count - 1;

  const int32_t t = m_p.risk;
  const float baseWindow = PctKBaseWindow(t);
  const float upper = p.KOVECM20(static_cast<float>(t), 12, 13, 1, 6);  // 67 + T
  const float lower = p.KOVECM21(static_cast<float>(t), 15, 13, 2, 6);  // 33 - T
  // VLXMODE 1 enables the %K setups, 2 the state-flip setups, and 3 both. Any other mode, such as
  // 0, marks no buy or sell, only the painted bars.
  const bool pctKSetups = m_p.mode == 1 || m_p.mode == 3;
  const bool flipSetups = m_p.mode == 2 || m_p.mode == 3;

  const CVeltrix1State initial{false, false, 0, 0};
  const CVeltrix1Bar empty;
  CVeltrix1State s;
  for (int j = m_resume.Begin(index, initial, &s); j < count; ++j) {
    CVeltrix1Bar& rec = m_bars[j];
    const CVeltrix1Bar& prev = j > 0 ? m_bars[j - 1] : empty;
    const CBar& bar = bars[j];

    const CRangeSeries range = BeginBar(bars, j, prev);
    const float v = range.volatility;
    rec.m_surgeCount = NextSurgeCount(j, range.move3, range.avgRange, prev.m_surgeCount);
    const float k = NextPctK(p, bars, j, rec.m_surgeCount, baseWindow);

    if (OverboughtTest(p, k, t, bar)) {
      rec.m_draw[0] = 1;
      rec.m_value[0] = bar.high;
      s.overbought = true;
      s.oversold = false;
    }
    // This test runs after the overbought one. A bar that passes both therefore ends oversold.
    if (OversoldTest(p, k, t, bar)) {
      rec.m_draw[1] = 1;
      rec.m_value[1] = bar.low;
      s.overbought = false;
      s.oversold = true;
    }
    const float buyLevel = bar.low - 0.5f * v;
    const float sellLevel = bar.high + 0.5f * v;
    rec.m_overbought = s.overbought;
    rec.m_oversold = s.oversold;

    // Each counter goes up just before its own test. Worked: after a sell at bar 20, the buy test
    // reads barsSinceSell as 0 at bar 21 and 6 at bar 27, so the re-arm branch stays open for
    // seven bars.
    ++s.barsSinceBuy;
    // The arm is stored on every bar. The second buy branch needs the previous bar unarmed, so it
    // fires only on the first bar of each armed run.
    rec.m_buyArm = s.barsSinceSell < 7 && k > upper;
    // Bars 0 to 13 are never marked, but their states, counts and arms are still carried forward.
    if (j > 13) {
      const float prevClose = bars[j - 1].close;
      const bool buy = (pctKSetups && ((k >= upper && k <= lower && bar.close >= prevClose) ||
                                       (s.barsSinceSell < 7 && k > upper && !prev.m_buyArm))) ||
                       (flipSetups && prev.m_oversold && s.overbought && bar.close >= prevClose);
      if (buy) {
        rec.m_draw[2] = 1;
        rec.m_value[2] = buyLevel;
        s.barsSinceBuy = 0;
        // Alerts are raised only for the last bar of the pass, so recomputing older bars raises
        // none.
        if (j == last) {
          RaiseSetupAlert(*this, bar, kBuySetupText, kAlertSoundUp, &rec.m_buyAlerted);
        }
      }
    }

    ++s.barsSinceSell;
    rec.m_sellArm = s.barsSinceBuy < 7 && k < lower;
    if (j > 13) {
      const float prevClose = bars[j - 1].close;
      const bool sell = (pctKSetups && ((s.barsSinceBuy < 7 && k < lower && !prev.m_sellArm) ||
                                        (k < lower && k > upper && bar.close <= prevClose))) ||
                        (flipSetups && prev.m_overbought && s.oversold && bar.close <= prevClose);
      if (sell) {
        rec.m_draw[3] = 1;
        rec.m_value[3] = sellLevel;
        s.barsSinceSell = 0;
        if (j == last) {
          RaiseSetupAlert(*this, bar, kSellSetupText, kAlertSoundDown, &rec.m_sellAlerted);
        }
      }
    }
    m_resume.AfterBar(j, count, s);
  }
}
