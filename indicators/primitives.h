// The numeric kernels of the proprietary indicators and the trade simulation, bound once at
// start-up from the primitives library (libsigcalc.so) and called through one read-only table.
//
// BindPrimitives runs on the main thread before any other thread exists; after it succeeded
// the table never changes, so any thread may call through Prims() without locking.
#pragma once

#include <cstdint>
#include <string>

// One entry per bound export, typed as the library exports it (arguments in call order).
struct CPrimitiveTable {
  float (*KOVERAT)(float, float, float, float, float, float, float);
  float (*KOVEJES)(float, float, float, float, float, float, float, float, float);
  int32_t (*KOVEMAS101)(float, float, float, float, float, float, float);
  int32_t (*KOVEMAS102)(float, float, float, float, float, float, float);
  int32_t (*KOVECON131)(double, double, double, double, double, double);
  int32_t (*KOVECON141)(double, double, double, double, double, double);
  int32_t (*KOVECON132)(float, float, float, float, float, float, float, float, float, float,
                        float);
  int32_t (*KOVECON142)(float, float, float, float, float, float, float, float, float, float,
                        float);
  double (*BSTOP)(double, double, double, double, double, double);
  double (*SSTOP)(double, double, double, double, double, double);
  float (*KOVEBS105)(float, float, float, float, float, float, float, float);
  float (*KOVESS105)(float, float, float, float, float, float, float, float);
  float (*KOVEBS0)(float, float, float, float, float, float, float, float, float);
  float (*KOVESS0)(float, float, float, float, float, float, float, float, float);
  int32_t (*KOVESIG101)(float, float, float, float, float, float, float);
  int32_t (*KOVESIG102)(float, float, float, float, float, float, float, float, float, float);
  int32_t (*KOVESIG103)(float, float, float, float, float, float, float, float, float, float);
  float (*KOVECM20)(float, float, float, float, float);
  float (*KOVECM21)(float, float, float, float, float);
  float (*KOVECM22)(float, float, float, float, float, float);
  float (*KOVECM02)(float, float, float, float, float, float, float);
  int32_t (*KOVECM07)(float, float, float, float, float, float, float, float, float);
  int32_t (*KOVECM08)(float, float, float, float, float, float, float, float, float);
  float (*KOVECM111)(float, float, float, float, float, float, float, float);
  float (*KOVECM121)(float, float, float, float, float, float, float, float);
  float (*KOVEBENTRY)(float, float, float, float, float, float, float, float);
  float (*KOVESENTRY)(float, float, float, float, float, float, float, float);
};

// The library's file name and the texts of a failed binding.
inline constexpr const char* kPrimitivesLibraryName = "libsigcalc.so";
inline constexpr const char* kInstallationProblemCaption = "Veltrix Installation Problem";
extern const char* const kInstallationProblemText;

// Loads the library (the program's own folder first, then the normal search) and binds the 27
// exports in their fixed order. On failure writes the log line, shows the installation problem
// message through the prompt interface and returns false; the program must then end.
// `libraryPath`, when not empty, is loaded instead (tests use libraries that lack an export).
// Once a binding succeeded, a call without a path returns true at once; a call with a path checks
// that library in full (log line and message on failure) but the first good table stays
// published, and a failed attempt never touches it. A bound library is never unloaded.
bool BindPrimitives(const std::string& libraryPath = std::string());

// True once BindPrimitives has succeeded.
bool PrimitivesBound();

// The bound table. Only valid after BindPrimitives returned true. Any thread; the trade
// signal's search copies are handed the table when they are made and do not call this.
const CPrimitiveTable& Prims();
