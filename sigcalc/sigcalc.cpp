// The primitive kernels. Every formula is evaluated in double precision; the intermediates that
// the indicators expect at single precision (thresholds, band centres and widths) are rounded
// to float before they are used further, because the indicators' stored levels and their
// comparisons were tuned against those rounded values. Results go back at the width of the
// function's return type.
#include "sigcalc/sigcalc.h"

#include <bit>
#include <cmath>

namespace {

// Narrowing from double to float rounds once to the nearest float; every kernel that returns a
// float funnels its result through here.
float Single(double value) {
  return static_cast<float>(value);
}

int32_t Flag(bool value) {
  return value ? 1 : 0;
}

// The result is never 0: 1 means the value lies inside the band and -1 that it lies outside.
int32_t Band(bool inside) {
  return inside ? 1 : -1;
}

// The least significant byte of a float's bits, which callers use as an on/off switch.
bool LowByteSet(float value) {
  // For example 1.0f has the bits 0x3F800000, so its low byte is 0 and the result is false, while
  // 0.1f has the bits 0x3DCCCCCD, so the result is true.
  return (std::bit_cast<uint32_t>(value) & 0xFFu) != 0;
}

}  // namespace

// The sum is formed in double and rounded to float only once.
float SUMOF(float p1, float p2) {
  return Single(double(p1) + p2);
}

float DIFF(float p1, float p2) {
  return Single(double(p1) - p2);
}

// For example p1 = 100, p4 = 0.5, p5 = 3 gives k = 3; with p7 = 90 the gap of 10 exceeds k, so the
// result is 97. A gap of k or less returns p7 unchanged.
float KOVEBS105(float p1, float, float, float p4, float p5, float, float p7, float) {
  const double k = 2.0 * (1.0 - p4) * p5;
  if (double(p1) - p7 > k) return Single(p1 - k);
  return p7;
}

// This mirrors KOVEBS105: p7 lying more than k above p1 gives p1 + k.
float KOVESS105(float p1, float, float, float p4, float p5, float, float p7, float) {
  const double k = 2.0 * (1.0 - p4) * p5;
  if (double(p7) - p1 > k) return Single(p1 + k);
  return p7;
}

// With p8 = 2 and p9 = 0.5, m = 1; p4 = 1 and p5 = 0 give n = 10; with p7 = 5 the offset is (70 +
// 30) / 10 = 10, so p1 = 50 and p6 = 40 give 40.
float KOVEBS0(float p1, float, float, float p4, float p5, float p6, float p7, float p8, float p9) {
  const float m = Single(double(p8) * p9);
  const float n = Single(10.0 * p4 + p5);
  if (double(p1) - p6 > m) return Single(p1 - (1.0 / n) * (70.0 * m + 6.0 * p7));
  return p6;
}

// This mirrors KOVEBS0: p6 lying more than m above p1 moves the level up from p1 by the same
// offset.
float KOVESS0(float p1, float, float, float p4, float p5, float p6, float p7, float p8, float p9) {
  const float m = Single(double(p8) * p9);
  const float n = Single(10.0 * p4 + p5);
  if (double(p6) - p1 > m) return Single(p1 + (1.0 / n) * (70.0 * m + 6.0 * p7));
  return p6;
}

float KOVEBS201(float, float p2, float, float p4, float p5, float p6, float p7, float p8,
                float p9) {
  // With p2 = 100, p6 = 90, p5 = 2 and p8 = 3, the check 6 < 10 holds; p4 = 5, p9 = 1 and p7 = 10
  // give 10 / 5 = 2, so the result is 100 - 2 × 5 = 90.
  if (double(p5) * p8 < double(p2) - p6) {
    return Single(p2 - p5 * (p8 + p7 / (2.0 * p4 - 5.0 * p9)));
  }
  return p6;
}

float KOVESS201(float, float p2, float, float p4, float p5, float p6, float p7, float p8,
                float p9) {
  // This mirrors KOVEBS201: the gap is measured from p2 up to p6.
  if (double(p5) * p8 < double(p6) - p2) {
    return Single(p2 + p5 * (p8 + p7 / (2.0 * p4 - 5.0 * p9)));
  }
  return p6;
}

float KOVEBS2(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8) {
  // This returns 0 when 2p3 + p6 reaches p2 + p7; otherwise p5 against p8 chooses the larger or
  // the smaller of p1 and p4, and equal values, or a not-a-number in either, fall through to p1.
  if (2.0 * p3 + p6 >= double(p2) + p7) return 0.0f;
  if (p5 > p8) return p1 > p4 ? p1 : p4;
  if (p5 < p8) return p1 < p4 ? p1 : p4;
  return p1;
}

// A zero p6 makes D, and so the entry level, not-a-number; the caller gets that level back.
float KOVEBENTRY(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8) {
  // With p6 = 3, p5 = 1, p7 = 1 and p8 = 0, d = 12; then p1 = 20, p2 = 8 and p4 = 2 give e = 10,
  // and p3 = 12 is returned, because p3 is a floor under e.
  const double d = 10.0 * (double(p6) / p6) + 4.0 * p5 - 2.0 * p7 - 3.0 * p8;
  const double e = ((double(p1) - p2) / d) * (double(p4) + p8) + p2;
  if (p3 > e) return p3;
  return Single(e);
}

// The mirror of KOVEBENTRY with its own parameter layout; a zero p2 gives not-a-number.
float KOVESENTRY(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8) {
  const double d = 10.0 * (double(p2) / p2) + 4.0 * p1 - 2.0 * p3 - 3.0 * p4;
  const double e = ((double(p5) - p6) / d) * (double(p1) + p8) + p6;
  // Here p7 caps e from above, where KOVEBENTRY's p3 floors it.
  if (p7 < e) return p7;
  return Single(e);
}

float KOVEVTD(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9) {
  // With p6 = 1, p7 = 2, p8 = 3 and p9 = 2, r = 2 × (2 + 1) / 3 = 2, so the band runs from p1 - 2
  // to p2 + 2.
  const double r = p9 * ((p8 - 1.0) * (p7 / (p8 - 1.0)) + p6) / p8;
  const float upper = Single(p2 + r);
  const float lower = Single(p1 - r);
  // When p3 < p4 the result is 0 whatever p5 is; otherwise p5 at or above upper and above lower
  // gives lower, and any other p5 gives upper.
  if (p3 < p4) return 0.0f;
  if (p5 >= upper && p5 > lower) return lower;
  return upper;
}

// The one guarded division: an empty range gives 0.
float KOVERAT(float p1, float p2, float p3, float p4, float p5, float p6, float p7) {
  const float range = Single(double(p2) - p1);
  if (range == 0.0f) return 0.0f;
  // In exact arithmetic the result is base × (p5 - p1) / range, so p1 = 10, p2 = 20 and p5 = 15
  // give half of base.
  const float base = p3 >= p4 ? Single(2.0 * p7 + p6) : p3;
  return Single(base - ((double(p2) - p5) / range) * base);
}

float KOVEJES(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9) {
  const float third = 0.33333334f;
  // The divisor is either p3 or a third of p7 - p9, rounded to float; p8 against q then decides
  // whether p5 or p6 is subtracted.
  const float c = p3 >= p4 ? Single((double(p7) - p9) * third) : p3;
  const double q = (double(p1) + p2) / c;
  if (p8 >= q) return Single(q * c - p5);
  return Single(q * c - p6);
}

float KOVECM02(float p1, float p2, float p3, float p4, float p5, float p6, float p7) {
  return Single((p5 - 3.0 * p6 - 2.0 * p7) * p4 + 4.0 * p1 - 2.0 * p2 + 2.0 * p3);
}

float KOVECM20(float p1, float p2, float p3, float p4, float p5) {
  return Single(p1 + 4.0 * p2 - p3 + 2.0 * p4 + 5.0 * p5);
}

float KOVECM21(float p1, float p2, float p3, float p4, float p5) {
  return Single(4.0 * p2 - p3 + 2.0 * p4 - 3.0 * p5 - p1);
}

float KOVECM22(float p1, float p2, float p3, float p4, float p5, float p6) {
  // This is 0 whenever p1 does not exceed p3.
  if (p1 <= p3) return 0.0f;
  return Single((3.0 * p5 - 7.0 * p6) * 0.25 * p2 + (4.0 * p3 - 3.0 * p4));
}

float KOVECM27(float p1, float p2, float p3, float, float p5, float p6) {
  // p1 replaces p2 only when all four conditions hold; otherwise p2 passes through unchanged, and
  // p4 is ignored.
  if (p1 > 0 && LowByteSet(p2) && p5 > p6 && p1 <= p3) return p1;
  return p2;
}

float KOVECM28(float p1, float p2, float, float p4, float p5, float p6) {
  if (p1 > 0 && LowByteSet(p2) && p5 < p6 && p1 >= p4) return p1;
  return p2;
}

float KOVECM111(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float) {
  // The threshold is rounded to float before the comparison, and both p5 and p6 must lie above it.
  const float t = Single(2.0 * p4 + p3 + p7);
  if (p5 > t && p6 > t) return p1 > p2 ? p1 : p2;
  return p1;
}

float KOVECM121(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float) {
  const float t = Single(p3 - 2.0 * p4 - p7);
  if (p5 < t && p6 < t) return p1 < p2 ? p1 : p2;
  return p1;
}

// These are computed in double with no rounding, and p2 is ignored; for example p5 = 100, p1 = 2,
// p3 = 1, p4 = 0.5 and p6 = 4 give 94.
double BSTOP(double p1, double, double p3, double p4, double p5, double p6) {
  return p5 - p1 * (p3 + p4 * p6);
}

double SSTOP(double p1, double, double p3, double p4, double p5, double p6) {
  return p5 + p1 * (p3 + p4 * p6);
}

int32_t KOVESIG101(float p1, float p2, float p3, float p4, float p5, float p6, float p7) {
  // With p6 = 5 and p4 = 1, d = 4; p5 = 6, p2 = 1 and p7 = 1 give w = 2; p3 = 10 gives the band
  // [20, 60], so p1 = 30 gives 1.
  const float d = Single(double(p6) - p4);
  const double w = p5 / (double(p2) + p4 + p7);
  return Band((d - w) * p3 <= p1 && p1 <= (d + w) * p3);
}

int32_t KOVESIG102(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10) {
  const float d = Single(double(p7) - p6);
  const double w = p10 / (double(p2) + p6 + p8);
  return Band((d - w) * p3 <= p1 && p1 <= (d + w) * p3 && p5 >= p9 && p3 >= p4);
}

int32_t KOVESIG103(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10) {
  const float d = Single(double(p7) - p6);
  const double w = p10 / (double(p2) + p6 + p8);
  return Band((d - w) * p3 <= p1 && p1 <= (d + w) * p3 && p5 <= p9 && p3 >= p4);
}

int32_t KOVESIG301(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10) {
  // Here the band is centred on t and scaled by p3, it must contain p2, and it also needs p6 ≥ p7
  // and p3 ≥ p4.
  const float w = Single(double(p8) / p6);
  const float t = Single(2.0 * p1 + p10 - 3.0 * (double(p5) + p9));
  return Band((double(t) - w) * p3 <= p2 && p2 <= (double(t) + w) * p3 && p6 >= p7 && p3 >= p4);
}

int32_t KOVESIG302(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10) {
  const float w = Single(double(p8) / p6);
  const float t = Single(2.0 * p9 + p10 - 3.0 * (double(p2) + p5));
  return Band((double(t) - w) * p3 <= p1 && p1 <= (double(t) + w) * p3 && p6 <= p7 && p3 >= p4);
}

int32_t KOVECM07(float p1, float p2, float p3, float p4, float, float p6, float, float, float) {
  // The result is 1 for a dip, where p2 or p3 sits below both neighbours in p1 to p4, and p6 above
  // p2.
  return Flag(((p1 > p2 && p2 < p3) || (p2 > p3 && p3 < p4)) && p6 > p2);
}

int32_t KOVECM08(float p1, float p2, float p3, float p4, float, float p6, float, float, float) {
  // The result is 1 for a peak, where p2 or p3 sits above both neighbours, and p6 below p2.
  return Flag(((p1 < p2 && p2 > p3) || (p2 < p3 && p3 > p4)) && p6 < p2);
}

int32_t KOVECON131(double, double p2, double p3, double, double, double p6) {
  // The result is 1 when p3 lies below p6 while p2 reaches it; KOVECON141 tests the opposite
  // direction.
  return Flag(p3 < p6 && p2 >= p6);
}

int32_t KOVECON141(double, double p2, double p3, double, double, double p6) {
  return Flag(p3 > p6 && p2 <= p6);
}

int32_t KOVECON132(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float,
                   float, float, float) {
  const float t = Single(2.0 * p4 + p5);
  // Both conditions must hold: a gap of at least 1.618 × p3, and t inside the range (p7, p6].
  return Flag(std::fabs(double(p1) - p2) >= 1.618 * p3 && p7 < t && t <= p6);
}

int32_t KOVECON142(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float,
                   float, float, float) {
  const float t = Single(2.0 * p4 - p5);
  return Flag(std::fabs(double(p1) - p2) >= 1.618 * p3 && p7 > t && t >= p6);
}

int32_t KOVEMAS101(float p1, float p2, float p3, float p4, float, float p6, float p7) {
  const double x = p6 >= p7 ? 2.0 * p4 + p2 + p3 : double(p6);
  return Flag(p1 > x);
}

int32_t KOVEMAS102(float p1, float p2, float p3, float p4, float, float p6, float p7) {
  const double x = p6 <= p7 ? 2.0 * p4 - p3 - p2 : double(p6);
  return Flag(p1 < x);
}

// Counts wrap at 32 bits, as the callers' integer arithmetic does.
int32_t KOVEMRO(int32_t, int32_t p2, int32_t, int32_t p4, int32_t, int32_t p6, int32_t p7, int32_t,
                int32_t p9) {
  // The result is -1 when p2 is nonpositive or below p6; otherwise p4 = 10, p7 = 5 and p9 = 3 give
  // 11.
  if (p2 < p6 || p2 <= 0) return -1;
  return static_cast<int32_t>(static_cast<uint32_t>(int64_t{p4} + p7 - p9 - 1));
}

bool TrueFalseEqua(double p1, double p2, double p3, double p4, double p5, double p6, double p7,
                   double p8) {
  // Both parts must hold: p5 + p6 must lie below p2, and either p1 crosses 50 upwards into p3 or
  // the weighted sum 2p7 + p4 - 1.5p8 stays under 50.
  return p5 + p6 < p2 && ((p1 < 50.0 && p3 >= 50.0) || 2.0 * p7 + p4 - 1.5 * p8 < 50.0);
}

int32_t WEP(int32_t) {
  return 1;
}
