// The exports of the primitives library libsigcalc.so: stateless numeric kernels of the
// proprietary indicators and the trade simulation. Each evaluates one formula from the values it
// is given; none keeps state, allocates, or touches global data, so any thread may call any of
// them at any time. Division by zero gives IEEE infinities or not-a-number; the one guard is
// KOVERAT's zero range.
//
// The program does not link against the library: it loads it at start-up and looks the exports
// up by these names (indicators/primitives.h). The declarations give their exact C signatures;
// parameters that a function ignores still hold their place in the argument list.
#pragma once

#include <cstdint>

// Only these names leave the library; everything else is built with hidden visibility.
#pragma GCC visibility push(default)
extern "C" {

// Stop and entry levels.
float SUMOF(float p1, float p2);
float DIFF(float p1, float p2);
float KOVEBS105(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVESS105(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVEBS0(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9);
float KOVESS0(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9);
float KOVEBS201(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                float p9);
float KOVESS201(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                float p9);
float KOVEBS2(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVEBENTRY(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVESENTRY(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVEVTD(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9);
float KOVERAT(float p1, float p2, float p3, float p4, float p5, float p6, float p7);
float KOVEJES(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
              float p9);
float KOVECM02(float p1, float p2, float p3, float p4, float p5, float p6, float p7);
float KOVECM20(float p1, float p2, float p3, float p4, float p5);
float KOVECM21(float p1, float p2, float p3, float p4, float p5);
float KOVECM22(float p1, float p2, float p3, float p4, float p5, float p6);
// p2 is a flag (its least significant byte, zero or not) and the fallback result at once.
float KOVECM27(float p1, float p2, float p3, float p4, float p5, float p6);
float KOVECM28(float p1, float p2, float p3, float p4, float p5, float p6);
float KOVECM111(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);
float KOVECM121(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8);

// Stop levels in double precision.
double BSTOP(double p1, double p2, double p3, double p4, double p5, double p6);
double SSTOP(double p1, double p2, double p3, double p4, double p5, double p6);

// Band tests: +1 inside the band (edges included) with the side conditions met, else -1.
int32_t KOVESIG101(float p1, float p2, float p3, float p4, float p5, float p6, float p7);
int32_t KOVESIG102(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10);
int32_t KOVESIG103(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10);
int32_t KOVESIG301(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10);
int32_t KOVESIG302(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10);

// Conditions: 1 when met, else 0.
int32_t KOVECM07(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                 float p9);
int32_t KOVECM08(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                 float p9);
int32_t KOVECON131(double p1, double p2, double p3, double p4, double p5, double p6);
int32_t KOVECON141(double p1, double p2, double p3, double p4, double p5, double p6);
int32_t KOVECON132(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10, float p11);
int32_t KOVECON142(float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8,
                   float p9, float p10, float p11);
int32_t KOVEMAS101(float p1, float p2, float p3, float p4, float p5, float p6, float p7);
int32_t KOVEMAS102(float p1, float p2, float p3, float p4, float p5, float p6, float p7);

// Other results.
int32_t KOVEMRO(int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                int32_t p8, int32_t p9);
bool TrueFalseEqua(double p1, double p2, double p3, double p4, double p5, double p6, double p7,
                   double p8);
int32_t WEP(int32_t p1);

}  // extern "C"
#pragma GCC visibility pop
