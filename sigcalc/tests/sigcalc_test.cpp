// The primitives library as the program meets it: loaded with dlopen from the build, each export
// looked up by name and called with tables of hand-computed cases. Values chosen as NaN sit in
// the places a function ignores.
#include "sigcalc/sigcalc.h"

#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/tests/tempdir.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaND = std::numeric_limits<double>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The built library, loaded once for the whole program and never unloaded.
void* Library() {
  // A function-local static is initialised once, thread-safely, on the first call, and a failed
  // dlopen leaves null cached so later calls do not retry. RTLD_NOW resolves every symbol the
  // library needs at load time, so an unresolved dependency fails here rather than inside a first
  // call. RTLD_LOCAL keeps the library's symbols out of the global scope. SIGCALC_LIBRARY_PATH
  // must be defined when this test is compiled.
  static void* const library = dlopen(SIGCALC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  return library;
}

// An export by name, typed with its declaration in the library's header.
template <typename Fn>
Fn Export(const char* name) {
  // EXPECT rather than ASSERT lets the helper still return a value. A missing library or name
  // yields a null pointer, and Check's ASSERT_NE then stops that table.
  void* library = Library();
  EXPECT_NE(library, nullptr) << dlerror();
  void* address = library ? dlsym(library, name) : nullptr;
  EXPECT_NE(address, nullptr) << name;
  // Fn comes from decltype(&NAME), and decltype does not evaluate its operand. So the header's
  // declaration fixes the signature without the test needing the symbol at link time. POSIX lets a
  // dlsym result be converted to a function pointer this way.
  return reinterpret_cast<Fn>(address);
}

// Results must match to the bit; not-a-number matches not-a-number.
template <typename T>
void ExpectSame(T actual, T expected) {
  if constexpr (std::is_floating_point_v<T>) {
    // NaN is checked before EXPECT_EQ because == is false for NaN against itself; any NaN payload
    // or sign is accepted. if constexpr keeps std::isnan out of the int32_t and bool
    // instantiations.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << actual;
      return;
    }
  }
  EXPECT_EQ(actual, expected);
}

// One row of a table. what becomes the SCOPED_TRACE label, p holds the N arguments in call order,
// all of type A, and expected is the result of type R. Giving every argument one type lets a plain
// brace list of numbers fill p.
template <typename R, typename A, size_t N>
struct CCase {
  const char* what;
  std::array<A, N> p;
  R expected;
};

// M is deduced from the array reference, so a table of any length works. ASSERT_NE returns only
// from Check, so the calling test still runs its later tables. std::apply spreads p over fn's
// parameters, and SCOPED_TRACE names the failing row in every message raised during its iteration.
template <typename Fn, typename R, typename A, size_t N, size_t M>
void Check(Fn fn, const CCase<R, A, N> (&cases)[M]) {
  ASSERT_NE(fn, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSame<R>(std::apply(fn, c.p), c.expected);
  }
}

template <size_t N>
using FloatCase = CCase<float, float, N>;
template <size_t N>
using BandCase = CCase<int32_t, float, N>;

// std::bit_cast gives a float with an exact bit pattern. It is used where a test depends on the
// representation, such as a particular low byte, rather than on a decimal value.
float FromBits(uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// The names a shared object exports: defined global or weak symbols of its dynamic table.
std::set<std::string> DynamicExports(const std::string& path) {
  std::set<std::string> names;
  const std::string image = FileText(path);
  // An image too short for a header, without the ELF magic, or not 64-bit yields an empty set, so
  // the export test then fails against an empty list.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return names;
  // Copies the index-th section header out of the image. Headers lie e_shentsize bytes apart from
  // e_shoff, and memcpy avoids assuming the string's bytes are aligned for Elf64_Shdr.
  auto section = [&](size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  // The whole section header table must lie inside the image before any header is read; size_t{}
  // widens the count before the multiply.
  if (header.e_shoff + size_t{header.e_shnum} * header.e_shentsize > image.size()) return names;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    // Only the dynamic symbol table counts, since that is what dlsym searches; a .symtab section,
    // present or not, leaves the result unchanged.
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For SHT_DYNSYM, sh_link holds the section index of the string table that the st_name offsets
    // point into.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Steps through fixed-size entries, and a trailing partial entry is never read. Entry zero,
    // the reserved null symbol, has st_shndx SHN_UNDEF and is skipped below.
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Undefined entries are the library's imports, and local entries are not visible to dlsym,
      // so only defined global or weak symbols are kept.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      // st_name is an offset into the string table, and the name runs to its terminating NUL. The
      // set absorbs a name seen twice.
      names.insert(image.c_str() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

// Set equality fails both when a primitive is missing and when any extra symbol is exported.
TEST(SigcalcLibraryTest, ExportsExactlyTheFortyPrimitives) {
  const std::set<std::string> expected = {
      "SUMOF",      "DIFF",       "KOVEBS105",     "KOVESS105",  "KOVEBS0",    "KOVESS0",
      "KOVEBS201",  "KOVESS201",  "KOVEBS2",       "KOVEBENTRY", "KOVESENTRY", "KOVEVTD",
      "KOVERAT",    "KOVEJES",    "KOVECM02",      "KOVECM20",   "KOVECM21",   "KOVECM22",
      "KOVECM27",   "KOVECM28",   "KOVECM111",     "KOVECM121",  "BSTOP",      "SSTOP",
      "KOVESIG101", "KOVESIG102", "KOVESIG103",    "KOVESIG301", "KOVESIG302", "KOVECM07",
      "KOVECM08",   "KOVECON131", "KOVECON141",    "KOVECON132", "KOVECON142", "KOVEMAS101",
      "KOVEMAS102", "KOVEMRO",    "TrueFalseEqua", "WEP"};
  // A name written twice in the list above would collapse in the set, so the count checks the list
  // itself.
  ASSERT_EQ(expected.size(), 40u);
  EXPECT_EQ(DynamicExports(SIGCALC_LIBRARY_PATH), expected);
}

// 16777216 is 2^24. The exact sum 2^24 + 1 lies halfway between two floats and rounds to even,
// back to 2^24. Infinity minus infinity is NaN under IEEE rules.
TEST(SigcalcLibraryTest, SumAndDifference) {
  const FloatCase<2> sums[] = {
      {"plain", {1.5f, 2.25f}, 3.75f},
      {"rounded once to single precision", {16777216.0f, 1.0f}, 16777216.0f},
  };
  Check(Export<decltype(&SUMOF)>("SUMOF"), sums);
  const FloatCase<2> differences[] = {
      {"plain", {1.5f, 2.25f}, -0.75f},
      {"infinity minus infinity", {kInf, kInf}, kNaN},
  };
  Check(Export<decltype(&DIFF)>("DIFF"), differences);
}

// k = 2 (1 - p4) p5 = 1 in every case; the level moves only when the price is more than k away.
TEST(SigcalcLibraryTest, FixedDistanceStops) {
  // Only p1, p4, p5 and p7 carry values. In the first row the price 10 is 10 - 5 = 5 above the
  // stop 5, more than k = 1, so the stop becomes 10 - 1 = 9.
  const FloatCase<8> buy[] = {
      {"price far above the stop moves it", {10, kNaN, kNaN, 0.5f, 1, kNaN, 5, kNaN}, 9},
      {"exactly k away keeps the stop", {10, kNaN, kNaN, 0.5f, 1, kNaN, 9, kNaN}, 9},
      {"closer than k keeps the stop", {10, kNaN, kNaN, 0.5f, 1, kNaN, 9.5f, kNaN}, 9.5f},
      {"price below the stop keeps it", {10, kNaN, kNaN, 0.5f, 1, kNaN, 15, kNaN}, 15},
      // Equal finite distances give the same level either way; infinite ones show the test is
      // strict, since moving would give infinity minus infinity.
      {"infinitely far with an infinite k keeps the stop",
       {kInf, kNaN, kNaN, 0.5f, kInf, kNaN, 5, kNaN},
       5},
  };
  Check(Export<decltype(&KOVEBS105)>("KOVEBS105"), buy);
  // Mirror of the buy side: the stop 15 lies 15 - 10 = 5 above the price, so it moves down to 10 +
  // 1 = 11. In the infinite row, 5 - (-infinity) is infinite and not more than k = infinity.
  const FloatCase<8> sell[] = {
      {"price far below the stop moves it", {10, kNaN, kNaN, 0.5f, 1, kNaN, 15, kNaN}, 11},
      {"exactly k away keeps the stop", {10, kNaN, kNaN, 0.5f, 1, kNaN, 11, kNaN}, 11},
      {"price above the stop keeps it", {10, kNaN, kNaN, 0.5f, 1, kNaN, 5, kNaN}, 5},
      {"infinitely far with an infinite k keeps the stop",
       {-kInf, kNaN, kNaN, 0.5f, kInf, kNaN, 5, kNaN},
       5},
  };
  Check(Export<decltype(&KOVESS105)>("KOVESS105"), sell);
}

// m = p8 p9 and n = 10 p4 + p5, both rounded to single precision.
TEST(SigcalcLibraryTest, WeightedStops) {
  // a is exact in single precision. In the third buy row p1 - p6 is exactly 1 + 2^-11 + 2^-24, the
  // unrounded a x a, so it equals the exact product but lies above the rounded m.
  const float a = 1 + 0x1p-12f;  // a * a = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11
  // First row: m = 2 x 3 = 6 and n = 10 x 1 + 0 = 10. The stop 50 lies 50 below the price 100, so
  // it moves to 100 - 45 = 55. At 94 the distance is 6 = m, and the stop stays.
  const FloatCase<9> buy[] = {
      {"moves: 100 - (70 * 6 + 6 * 5) / 10", {100, kNaN, kNaN, 1, 0, 50, 5, 2, 3}, 55},
      {"exactly m away keeps the stop", {100, kNaN, kNaN, 1, 0, 94, 5, 2, 3}, 94},
      {"m rounds down to 1 + 2^-11, so the stop moves; the exact product would keep it",
       {1 + 0x1p-11f + 0x1p-23f, kNaN, kNaN, 1, 0, 0x1p-24f, 0, a, a},
       -6 - 6 * 0x1p-11f},
  };
  Check(Export<decltype(&KOVEBS0)>("KOVEBS0"), buy);
  // 100 - 50 = 50 exceeds m = 6, so the stop moves to 50 + 45 = 95. At 56 it is exactly 6 away and
  // stays.
  const FloatCase<9> sell[] = {
      {"moves: 50 + (70 * 6 + 6 * 5) / 10", {50, kNaN, kNaN, 1, 0, 100, 5, 2, 3}, 95},
      {"exactly m away keeps the stop", {50, kNaN, kNaN, 1, 0, 56, 5, 2, 3}, 56},
  };
  Check(Export<decltype(&KOVESS0)>("KOVESS0"), sell);
}

// In the zero-divisor row 2 x 2.5 - 5 x 1 = 0, so 10 / 0 is +infinity and 100 - infinity gives
// -infinity. The move test still uses the finite p5 p8 = 6.
TEST(SigcalcLibraryTest, VolatilityStops) {
  // p5 p8 = 6; the offset is p5 (p8 + p7 / (2 p4 - 5 p9)) = 2 (3 + 10 / 5) = 10.
  const FloatCase<9> buy[] = {
      {"moves", {kNaN, 100, kNaN, 5, 2, 50, 10, 3, 1}, 90},
      {"exactly p5 p8 away keeps the stop", {kNaN, 100, kNaN, 5, 2, 94, 10, 3, 1}, 94},
      {"a zero divisor gives an infinite offset", {kNaN, 100, kNaN, 2.5f, 2, 50, 10, 3, 1}, -kInf},
  };
  Check(Export<decltype(&KOVEBS201)>("KOVEBS201"), buy);
  const FloatCase<9> sell[] = {
      {"moves", {kNaN, 100, kNaN, 5, 2, 150, 10, 3, 1}, 110},
      {"exactly p5 p8 away keeps the stop", {kNaN, 100, kNaN, 5, 2, 106, 10, 3, 1}, 106},
  };
  Check(Export<decltype(&KOVESS201)>("KOVESS201"), sell);
}

// The rows set the direction by p5 against p8. p5 above p8 picks the larger of p1 and p4, below
// picks the smaller, and equal returns p1 whichever is larger. In the last row 2 x 4.5 + 1 = 10
// reaches p2 + p7 = 10, which gives 0.
TEST(SigcalcLibraryTest, TrailingChoice) {
  // 2 p3 + p6 = 3 stays below p2 + p7 = 10 except where stated.
  const FloatCase<8> cases[] = {
      {"rising: the larger", {3, 10, 1, 7, 2, 1, 0, 1}, 7},
      {"falling: the smaller", {3, 10, 1, 7, 1, 1, 0, 2}, 3},
      {"level, p4 larger: p1", {3, 10, 1, 7, 1, 1, 0, 1}, 3},
      {"level, p4 smaller: p1", {3, 10, 1, 1, 1, 1, 0, 1}, 3},
      {"2 p3 + p6 equal to p2 + p7 gives 0", {3, 10, 4.5f, 7, 2, 1, 0, 1}, 0},
  };
  Check(Export<decltype(&KOVEBS2)>("KOVEBS2"), cases);
}

// D = 10 + 4 - 2 - 3 = 9 and E = 12 / 9 * 2 + 2 = 14 / 3 where not stated.
TEST(SigcalcLibraryTest, EntryLevels) {
  // 14 / 3 is formed in double and rounded once to the nearest float.
  const float e = static_cast<float>(14.0 / 3.0);
  // p6 enters the buy result only as p6 / p6, so -7 leaves E unchanged, while 0 gives 0 / 0 = NaN.
  // That NaN is returned even though p3 = 1e9 is far larger.
  const FloatCase<8> buy[] = {
      {"E above p3", {14, 2, 0, 1, 1, 1, 1, 1}, e},
      {"p3 above E", {14, 2, 5, 1, 1, 1, 1, 1}, 5},
      {"p6 is only a ratio with itself", {14, 2, 0, 1, 1, -7, 1, 1}, e},
      {"zero p6 gives not-a-number, even below p3", {14, 2, 1e9f, 1, 1, 0, 1, 1}, kNaN},
  };
  Check(Export<decltype(&KOVEBENTRY)>("KOVEBENTRY"), buy);
  // On the sell side p2 takes the part p6 has for buys: zero makes E NaN, and NaN is returned even
  // against p7 = -1e9.
  const FloatCase<8> sell[] = {
      {"p7 below E", {1, 1, 1, 1, 14, 2, 3, 1}, 3},
      {"E below p7", {1, 1, 1, 1, 14, 2, 5, 1}, e},
      {"zero p2 gives not-a-number, even above p7", {1, 0, 1, 1, 14, 2, -1e9f, 1}, kNaN},
  };
  Check(Export<decltype(&KOVESENTRY)>("KOVESENTRY"), sell);
}

// p3 below p4 returns 0 before the band matters. p5 on U = 22 returns L = 8, and p5 = 21 inside
// returns U. Changing only p8 from 3 to 1 gives NaN instead of a band.
TEST(SigcalcLibraryTest, VolatilityBand) {
  // R = 2 ((3 - 1) (2 / 2) + 1) / 3 = 2: U = 22, L = 8.
  const FloatCase<9> cases[] = {
      {"p3 below p4 gives 0", {10, 20, 1, 2, 22, 1, 2, 3, 2}, 0},
      {"at the upper band: the lower", {10, 20, 1, 1, 22, 1, 2, 3, 2}, 8},
      {"inside: the upper", {10, 20, 1, 1, 21, 1, 2, 3, 2}, 22},
      {"p8 = 1: 0 x infinity is not-a-number", {10, 20, 1, 1, 21, 1, 2, 1, 2}, kNaN},
  };
  Check(Export<decltype(&KOVEVTD)>("KOVEVTD"), cases);
}

// The empty-range row has NaN and infinity in the other places and still expects exactly 0. The
// last row's range 1 - (-2^-30) is exactly 1 + 2^-30, but 1 in single precision, because the float
// spacing above 1 is 2^-23.
TEST(SigcalcLibraryTest, Ratio) {
  const FloatCase<7> cases[] = {
      {"p3 >= p4: b = 2 p7 + p6 = 5, 5 - (1 / 2) 5", {1, 3, 5, 4, 2, 1, 2}, 2.5f},
      {"p3 = p4 takes the same branch", {1, 3, 4, 4, 2, 1, 2}, 2.5f},
      {"p3 < p4: b = p3 = 4", {1, 3, 4, 5, 2, 1, 2}, 2},
      {"empty range gives 0 whatever else", {7, 7, kNaN, kNaN, kInf, kNaN, kNaN}, 0},
      {"empty range at zero", {0, 0, 1, 0, 5, 1, 1}, 0},
      {"the range is rounded to single precision: 1 + 2^-30 is 1",
       {-0x1p-30f, 1, 1, 2, 0, kNaN, kNaN},
       0},
  };
  Check(Export<decltype(&KOVERAT)>("KOVERAT"), cases);
}

TEST(SigcalcLibraryTest, ThirdOfRange) {
  // c = p7 / 3 = 9 / 3 in the first rows. p8 = 0 below q gives 2, while p8 equal to q gives 2.5,
  // so the comparison is inclusive at q.
  const FloatCase<9> cases[] = {
      {"c = 9 / 3 = 3, q = 1, p8 below q", {1, 2, 2, 1, 0.5f, 1, 9, 0, 0}, 2},
      {"p8 = q", {1, 2, 2, 1, 0.5f, 1, 9, 1, 0}, 2.5f},
      {"p3 >= p4 ignores p3", {1, 2, 100, 1, 0.5f, 1, 9, 0, 0}, 2},
      {"p3 < p4: c = p3 = 1.5, q = 2", {1, 2, 1.5f, 2, 0.5f, 1, kNaN, 2, kNaN}, 2.5f},
      {"p3 < p4, p8 below q", {1, 2, 1.5f, 2, 0.5f, 1, kNaN, 1, kNaN}, 2},
      // 5 x 0.33333334 rounds up to 1.6666667f, so q = 5 / c is just below 3; with an exact
      // third c would round down and q would exceed 3.
      {"the single-precision third", {2, 3, 1, 0, 0, 1, 5, 3, 0}, 5},
  };
  Check(Export<decltype(&KOVEJES)>("KOVEJES"), cases);
}

TEST(SigcalcLibraryTest, LinearCombinations) {
  // Each table feeds 1, 2, 3 and so on in order, so a label's terms show which place contributes.
  // (5 - 18 - 14) x 4 = -108, then + 4 - 4 + 6 gives -102, and a zero p4 leaves 6. KOVECM22 gives
  // 0 whenever p1 is not above p3.
  const FloatCase<7> cm02[] = {
      {"(5 - 18 - 14) 4 + 4 - 4 + 6", {1, 2, 3, 4, 5, 6, 7}, -102},
      {"zero weight", {1, 2, 3, 0, 5, 6, 7}, 6},
  };
  Check(Export<decltype(&KOVECM02)>("KOVECM02"), cm02);
  const FloatCase<5> cm20[] = {{"1 + 8 - 3 + 8 + 25", {1, 2, 3, 4, 5}, 39}};
  Check(Export<decltype(&KOVECM20)>("KOVECM20"), cm20);
  const FloatCase<5> cm21[] = {{"8 - 3 + 8 - 15 - 1", {1, 2, 3, 4, 5}, -3}};
  Check(Export<decltype(&KOVECM21)>("KOVECM21"), cm21);
  const FloatCase<6> cm22[] = {
      {"(9 - 7) 0.25 x 4 + (4 - 3)", {2, 4, 1, 1, 3, 1}, 3},
      {"p1 = p3 gives 0", {1, 4, 1, 1, 3, 1}, 0},
      {"p1 below p3 gives 0", {0, 4, 1, 1, 3, 1}, 0},
  };
  Check(Export<decltype(&KOVECM22)>("KOVECM22"), cm22);
}

// p2's least significant byte switches the test on; p2 is also the fallback result.
TEST(SigcalcLibraryTest, FlaggedLevels) {
  // 1.0f is a nonzero value yet reads as off, and the subnormal is almost zero yet reads as on, so
  // the flag comes from the bit pattern. A failed condition returns p2 itself.
  const float on = FromBits(0x3F800001);       // 1.0000001f, low byte 1
  const float off = 1.0f;                      // 0x3F800000, low byte 0
  const float offHigh = FromBits(0x3F800100);  // low byte 0, bits set above it
  const float tinyOn = FromBits(0x00000001);   // the smallest subnormal
  // Besides the flag, the up test needs p1 above zero and p1 not above p3, and p5 = p6 fails it.
  const FloatCase<6> up[] = {
      {"all met, p1 = p3", {5, on, 5, kNaN, 2, 1}, 5},
      {"flag off", {5, off, 5, kNaN, 2, 1}, off},
      {"only the low byte counts", {5, offHigh, 5, kNaN, 2, 1}, offHigh},
      {"a subnormal flag is on", {5, tinyOn, 5, kNaN, 2, 1}, 5},
      {"p1 not positive", {0, on, 5, kNaN, 2, 1}, on},
      {"p5 = p6", {5, on, 5, kNaN, 1, 1}, on},
      {"p1 above p3", {5, on, 4, kNaN, 2, 1}, on},
  };
  Check(Export<decltype(&KOVECM27)>("KOVECM27"), up);
  // The down test mirrors it: p1 must not be below p4, and p5 = p6 again fails.
  const FloatCase<6> down[] = {
      {"all met, p1 = p4", {5, on, kNaN, 5, 1, 2}, 5},
      {"flag off", {5, off, kNaN, 5, 1, 2}, off},
      {"p5 = p6", {5, on, kNaN, 5, 1, 1}, on},
      {"p1 below p4", {5, on, kNaN, 6, 1, 2}, on},
  };
  Check(Export<decltype(&KOVECM28)>("KOVECM28"), down);
}

// In these rows T comes from p3 and p7 (p4 is 0 throughout) and is rounded to single precision. 1
// - 2^-30 becomes 1 because the float spacing just below 1 is 2^-24. When p5 and p6 are both
// strictly above T the larger of p1 and p2 is returned, otherwise p1.
TEST(SigcalcLibraryTest, ThresholdChoices) {
  const FloatCase<8> up[] = {
      {"both above T = 0: the larger", {1, 2, 0, 0, 1, 1, 0, kNaN}, 2},
      {"both above, p1 larger", {2, 1, 0, 0, 1, 1, 0, kNaN}, 2},
      {"p6 on T", {1, 2, 0, 0, 1, 0, 0, kNaN}, 1},
      {"T = 1 - 2^-30 rounds to 1, so 1 is not above it", {1, 2, 1, 0, 1, 1, -0x1p-30f, kNaN}, 1},
  };
  Check(Export<decltype(&KOVECM111)>("KOVECM111"), up);
  // Mirror: p5 and p6 both strictly below T pick the smaller of p1 and p2. 1 + 2^-30 rounds to 1,
  // as the spacing above 1 is 2^-23.
  const FloatCase<8> down[] = {
      {"both below T = 0: the smaller", {2, 1, 0, 0, -1, -1, 0, kNaN}, 1},
      {"p5 on T", {2, 1, 0, 0, 0, -1, 0, kNaN}, 2},
      {"T = 1 + 2^-30 rounds to 1, so 1 is not below it", {2, 1, 1, 0, 1, 1, -0x1p-30f, kNaN}, 2},
  };
  Check(Export<decltype(&KOVECM121)>("KOVECM121"), down);
}

// 1 - 2^-40 and 1 + 2^-40 are exact doubles but round to 1 as floats, so these rows tell double
// arithmetic from single. The first row traces 100 - 2 x (1 + 0.5 x 4) = 94, and a zero p1 leaves
// p5.
TEST(SigcalcLibraryTest, DoublePrecisionStops) {
  using StopCase = CCase<double, double, 6>;
  const StopCase buy[] = {
      {"100 - 2 (1 + 0.5 x 4)", {2, kNaND, 1, 0.5, 100, 4}, 94},
      {"no width", {0, kNaND, 1, 0.5, 100, 4}, 100},
      {"full double precision", {1, kNaND, 0x1p-40, 0, 1, 0}, 1 - 0x1p-40},
  };
  Check(Export<decltype(&BSTOP)>("BSTOP"), buy);
  const StopCase sell[] = {
      {"100 + 2 (1 + 0.5 x 4)", {2, kNaND, 1, 0.5, 100, 4}, 106},
      {"full double precision", {1, kNaND, 0x1p-40, 0, 1, 0}, 1 + 0x1p-40},
  };
  Check(Export<decltype(&SSTOP)>("SSTOP"), sell);
}

TEST(SigcalcLibraryTest, BandTests) {
  // d = 3, w = 1, p3 = 2: the band is [4, 8].
  const BandCase<7> sig101[] = {
      {"lower edge", {4, 1, 2, 0, 1, 3, 0}, 1},  {"upper edge", {8, 1, 2, 0, 1, 3, 0}, 1},
      {"inside", {6, 1, 2, 0, 1, 3, 0}, 1},      {"below", {3.999f, 1, 2, 0, 1, 3, 0}, -1},
      {"above", {8.001f, 1, 2, 0, 1, 3, 0}, -1},
  };
  Check(Export<decltype(&KOVESIG101)>("KOVESIG101"), sig101);

  // d = 1, w = 1, p3 = 1: the band is [0, 2].
  const BandCase<10> sig102[] = {
      {"inside, p5 above p9", {1, 1, 1, 0, 2, 0, 1, 0, 1, 1}, 1},
      {"upper edge, p5 = p9", {2, 1, 1, 0, 1, 0, 1, 0, 1, 1}, 1},
      {"p5 below p9", {1, 1, 1, 0, 0, 0, 1, 0, 1, 1}, -1},
      {"p3 below p4", {1, 1, 1, 2, 2, 0, 1, 0, 1, 1}, -1},
      {"outside", {2.5f, 1, 1, 0, 2, 0, 1, 0, 1, 1}, -1},
  };
  Check(Export<decltype(&KOVESIG102)>("KOVESIG102"), sig102);
  // KOVESIG103 reverses KOVESIG102's side condition. 102 needs p5 at or above p9 and 103 at or
  // below it, so p5 = p9 passes both, and p3 below p4 fails either.
  const BandCase<10> sig103[] = {
      {"p5 above p9", {1, 1, 1, 0, 2, 0, 1, 0, 1, 1}, -1},
      {"p5 = p9", {1, 1, 1, 0, 1, 0, 1, 0, 1, 1}, 1},
      {"p5 below p9, lower edge", {0, 1, 1, 0, 0, 0, 1, 0, 1, 1}, 1},
      {"p3 below p4", {1, 1, 1, 2, 0, 0, 1, 0, 1, 1}, -1},
  };
  Check(Export<decltype(&KOVESIG103)>("KOVESIG103"), sig103);

  // t = 2 x 4 + 0 - 3 (1 + 1) = 2, w = 2 / 2 = 1: the band is [1, 3].
  const BandCase<10> sig301[] = {
      {"lower edge", {4, 1, 1, 0, 1, 2, 2, 2, 1, 0}, 1},
      {"upper edge", {4, 3, 1, 0, 1, 2, 2, 2, 1, 0}, 1},
      {"below", {4, 0.5f, 1, 0, 1, 2, 2, 2, 1, 0}, -1},
      {"p6 below p7", {4, 2, 1, 0, 1, 2, 3, 2, 1, 0}, -1},
      {"p3 below p4", {4, 2, 1, 2, 1, 2, 2, 2, 1, 0}, -1},
      // t = 0; w = 1 / 3 rounds up to 0.33333334f, which is then inside the band.
      {"the single-precision width", {3, 0.33333334f, 1, 0, 1, 3, 0, 1, 1, 0}, 1},
  };
  // KOVESIG301 tests p2 and needs p6 not below p7. In the width row t = 0 and the band is [-w, w]
  // with w the float 1 / 3, so p2 = 0.33333334f sits on its upper edge.
  Check(Export<decltype(&KOVESIG301)>("KOVESIG301"), sig301);
  // t = 2 x 4 + 0 - 3 (1 + 1) = 2, w = 1: the band is [1, 3].
  const BandCase<10> sig302[] = {
      {"lower edge, p6 = p7", {1, 1, 1, 0, 1, 2, 2, 2, 4, 0}, 1},
      {"upper edge", {3, 1, 1, 0, 1, 2, 3, 2, 4, 0}, 1},
      {"above", {3.5f, 1, 1, 0, 1, 2, 3, 2, 4, 0}, -1},
      {"p6 above p7", {2, 1, 1, 0, 1, 2, 1, 2, 4, 0}, -1},
      {"p3 below p4", {2, 1, 1, 2, 1, 2, 2, 2, 4, 0}, -1},
  };
  // KOVESIG302 tests p1 instead and needs p6 not above p7, the opposite of KOVESIG301.
  Check(Export<decltype(&KOVESIG302)>("KOVESIG302"), sig302);
}

// Only p1 to p4 and p6 carry values. The up test needs p6 above p2 and the down test below it,
// both strictly, as p6 = p2 gives 0.
TEST(SigcalcLibraryTest, TurnConditions) {
  using TurnCase = CCase<int32_t, float, 9>;
  const TurnCase up[] = {
      {"low at p2, p6 above it", {3, 1, 2, 0, kNaN, 2, kNaN, kNaN, kNaN}, 1},
      {"p6 = p2", {3, 1, 2, 0, kNaN, 1, kNaN, kNaN, kNaN}, 0},
      {"low at p3", {0, 3, 1, 2, kNaN, 4, kNaN, kNaN, kNaN}, 1},
      {"flat", {1, 1, 1, 1, kNaN, 5, kNaN, kNaN, kNaN}, 0},
  };
  Check(Export<decltype(&KOVECM07)>("KOVECM07"), up);
  const TurnCase down[] = {
      {"high at p2, p6 below it", {1, 3, 2, 5, kNaN, 2, kNaN, kNaN, kNaN}, 1},
      {"high at p3", {5, 1, 3, 2, kNaN, 0, kNaN, kNaN, kNaN}, 1},
      {"p6 = p2", {1, 3, 2, 5, kNaN, 3, kNaN, kNaN, kNaN}, 0},
      {"flat", {1, 1, 1, 1, kNaN, 0, kNaN, kNaN, kNaN}, 0},
  };
  Check(Export<decltype(&KOVECM08)>("KOVECM08"), down);
}

// Only p2, p3 and p6 carry values. For the up test the rows need p3 strictly below the level p6
// and p2 at or above it; the down test mirrors both.
TEST(SigcalcLibraryTest, LevelCrossings) {
  using CrossCase = CCase<int32_t, double, 6>;
  const CrossCase up[] = {
      {"from below to on the level", {kNaND, 5, 4, kNaND, kNaND, 5}, 1},
      {"from below to above", {kNaND, 6, 4, kNaND, kNaND, 5}, 1},
      {"from on the level", {kNaND, 6, 5, kNaND, kNaND, 5}, 0},
      {"stays below", {kNaND, 4.9, 4, kNaND, kNaND, 5}, 0},
  };
  Check(Export<decltype(&KOVECON131)>("KOVECON131"), up);
  const CrossCase down[] = {
      {"from above to on the level", {kNaND, 5, 6, kNaND, kNaND, 5}, 1},
      {"from on the level", {kNaND, 4, 5, kNaND, kNaND, 5}, 0},
      {"stays above", {kNaND, 5.1, 6, kNaND, kNaND, 5}, 0},
  };
  Check(Export<decltype(&KOVECON141)>("KOVECON141"), down);
}

TEST(SigcalcLibraryTest, SwingConditions) {
  using SwingCase = CCase<int32_t, float, 11>;
  // 1.618 x 500 is 809, and 808.99994f is the float just below 809, so the swing test is
  // inclusive. For the up test T = 2 p4 + p5 must lie in (p7, p6]; for the down test T = 2 p4 - p5
  // must lie in [p6, p7).
  const float n = kNaN;
  // |p1 - p2| = 5 against 1.618 x 1; T = 2 x 1 + 1 = 3.
  const SwingCase up[] = {
      {"T on p6", {5, 0, 1, 1, 1, 3, 2, n, n, n, n}, 1},
      {"p7 on T", {5, 0, 1, 1, 1, 4, 3, n, n, n, n}, 0},
      {"T above p6", {5, 0, 1, 1, 1, 2.9f, 2, n, n, n, n}, 0},
      {"swing exactly 1.618 x 500", {809, 0, 500, 1, 1, 3, 2, n, n, n, n}, 1},
      {"swing just short of it", {808.99994f, 0, 500, 1, 1, 3, 2, n, n, n, n}, 0},
      {"swing measured either way", {0, 809, 500, 1, 1, 3, 2, n, n, n, n}, 1},
      {"T = 1 + 2^-30 rounds to 1, which is on p6", {5, 0, 1, 0.5f, 0x1p-30f, 1, 0, n, n, n, n}, 1},
  };
  Check(Export<decltype(&KOVECON132)>("KOVECON132"), up);
  // T = 2 x 1 - 1 = 1.
  const SwingCase down[] = {
      {"T on p6", {5, 0, 1, 1, 1, 1, 2, n, n, n, n}, 1},
      {"p7 on T", {5, 0, 1, 1, 1, 0, 1, n, n, n, n}, 0},
      {"T below p6", {5, 0, 1, 1, 1, 1.5f, 2, n, n, n, n}, 0},
      {"swing too small", {1, 0, 1, 1, 1, 1, 2, n, n, n, n}, 0},
  };
  Check(Export<decltype(&KOVECON142)>("KOVECON142"), down);
}

// Outside the stated p6, p7 ordering X is just p6. In every row p1 must be strictly beyond X, as
// p1 on X gives 0.
TEST(SigcalcLibraryTest, MovingAverageConditions) {
  using MasCase = CCase<int32_t, float, 7>;
  // With p6 >= p7 (p6 <= p7 for the down test) X = 2 p4 + p2 + p3 = 4 (2 p4 - p3 - p2 = 4).
  const MasCase up[] = {
      {"p1 on X", {4, 1, 1, 1, kNaN, 2, 1}, 0},
      {"p1 above X", {4.5f, 1, 1, 1, kNaN, 2, 1}, 1},
      {"p6 = p7 uses the formula", {3, 1, 1, 1, kNaN, 1, 1}, 0},
      {"p6 below p7: X = p6", {1, 1, 1, 1, kNaN, 0.5f, 1}, 1},
      {"p6 below p7, p1 on p6", {0.5f, 1, 1, 1, kNaN, 0.5f, 1}, 0},
  };
  Check(Export<decltype(&KOVEMAS101)>("KOVEMAS101"), up);
  const MasCase down[] = {
      {"p1 on X", {4, 1, 1, 3, kNaN, 1, 2}, 0},
      {"p1 below X", {3.5f, 1, 1, 3, kNaN, 1, 2}, 1},
      {"p6 above p7: X = p6", {1, 1, 1, 3, kNaN, 2, 1}, 1},
      {"p6 above p7, p1 on p6", {2, 1, 1, 3, kNaN, 2, 1}, 0},
  };
  Check(Export<decltype(&KOVEMAS102)>("KOVEMAS102"), down);
}

TEST(SigcalcLibraryTest, Count) {
  using CountCase = CCase<int32_t, int32_t, 9>;
  // Integers have no NaN, so a distinctive value marks the ignored places instead.
  const int32_t x = -12345;  // ignored places
  // p2 must be positive and not below p6. Then the result is p4 + p7 - p9 - 1 = 10 + 3 - 2 - 1 =
  // 10, and otherwise -1.
  const CountCase cases[] = {
      {"p2 = p6 > 0: 10 + 3 - 2 - 1", {x, 5, x, 10, x, 5, 3, x, 2}, 10},
      {"p2 above p6", {x, 6, x, 10, x, 5, 3, x, 2}, 10},
      {"p2 below p6", {x, 4, x, 10, x, 5, 3, x, 2}, -1},
      {"p2 = 0", {x, 0, x, 10, x, 0, 3, x, 2}, -1},
      {"p2 negative though above p6", {x, -1, x, 10, x, -5, 3, x, 2}, -1},
  };
  Check(Export<decltype(&KOVEMRO)>("KOVEMRO"), cases);
}

TEST(SigcalcLibraryTest, TrueFalse) {
  using TruthCase = CCase<bool, double, 8>;
  // p1, p2, p3, p4, p5, p6, p7, p8
  const TruthCase cases[] = {
      {"p5 + p6 = p2 is false whatever else", {0, 2, 100, 0, 1, 1, 0, 0}, false},
      {"crossed 50 upwards", {0, 3, 100, 0, 1, 1, 100, 0}, true},
      {"p3 on 50 counts", {49.9, 3, 50, 0, 1, 1, 100, 0}, true},
      {"p1 on 50 does not", {50, 3, 100, 0, 1, 1, 100, 0}, false},
      {"weighted sum exactly 50", {50, 3, 0, 0, 1, 1, 25, 0}, false},
      {"weighted sum below 50", {50, 3, 0, 0, 1, 1, 25, 0.1}, true},
      {"weighted sum with p4", {50, 3, 0, -1, 1, 1, 25, 0}, true},
  };
  auto fn = Export<decltype(&TrueFalseEqua)>("TrueFalseEqua");
  Check(fn, cases);
}

TEST(SigcalcLibraryTest, WepIsAlwaysOne) {
  using WepCase = CCase<int32_t, int32_t, 1>;
  // The rows span zero, a negative value and the lowest int32_t, and each expects 1.
  const WepCase cases[] = {
      {"zero", {0}, 1},
      {"negative", {-5}, 1},
      {"lowest", {std::numeric_limits<int32_t>::min()}, 1},
  };
  Check(Export<decltype(&WEP)>("WEP"), cases);
}

}  // namespace
