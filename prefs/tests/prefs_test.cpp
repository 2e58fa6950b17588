/*
 * Exercises every reader and writer of the preference files against a temporary home folder that
 * the PrefsTest fixture creates anew for each test. Tables and blocks are built with every stored
 * field moved off its factory value, then written or encoded, read or decoded into fresh factory
 * data, and compared field by field, so a field the codec drops or misplaces shows up as a
 * mismatch. Layout tests compare encoded images with bytes placed by hand at computed offsets.
 * Damage tests change a good image, repair its check byte where needed, and require both the
 * expected status and untouched data.
 */
#include "prefs/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/tests/tempdir.h"

namespace {

// ---- helpers ----

void PutLe32(std::string& image, size_t at, uint32_t value) {
  // Writes `value` little-endian into four bytes that already exist at `at`. The string is not
  // grown, so callers need at + 4 <= size, as with offset R7 + 388 inside a 138381-byte image.
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}
// Each byte goes through uint8_t before the shift, so a byte such as 0x81 is not sign-extended
// into the upper bits of the word.
uint32_t Le32(const std::string& image, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(image[at + i])) << (8 * i);
  return v;
}
// The stored bit pattern of `f`, copied with memcpy, so float fields can be checked as plain
// words; for example, FloatBits(1.5f) is what the current-parameter float field must hold.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
// Four bytes of `value`, low byte first, for building expected byte runs: Le32Bytes(303) gives
// 0x2F, 0x01, 0, 0.
std::string Le32Bytes(uint32_t value) {
  std::string s(4, '\0');
  PutLe32(s, 0, value);
  return s;
}
// Sets the last byte so that the exclusive-or of the whole image is zero again.
void FixCheckByte(std::string& image) {
  uint8_t x = 0;
  // The fold stops before the last byte, so the new last byte equals the exclusive-or of all the
  // others and the total becomes zero. The image must not be empty, since back() is used.
  for (size_t i = 0; i + 1 < image.size(); ++i) x ^= static_cast<uint8_t>(image[i]);
  image.back() = static_cast<char>(x);
}
// The zero-terminated text at `at`.
std::string TextAt(const std::string& image, size_t at) {
  // Reads up to the first zero byte at or after `at`, so it gives exactly the stored text only
  // when the field holds its terminator, which the cut-text test relies on.
  return std::string(image.c_str() + at);
}

// The table the application starts from. Every "left untouched" expectation compares against a
// second call to this function.
CIndicatorSettingsTable FactoryTable() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  return table;
}

// Zero-fills the whole array, then copies at most `size` bytes. A text of exactly `size`
// characters therefore leaves no terminator, as the cut-text test wants.
void SetArray(char* chars, size_t size, const std::string& text) {
  std::memset(chars, 0, size);
  std::memcpy(chars, text.data(), std::min(text.size(), size));
}

// The seed-dependent fields keep records of different kinds and layers apart: seed 3 gives buy
// slippage 3.125, position size 303, account "ACC-3" and short trades 1.
OrderExecSettings SampleOrderExec(int seed) {
  OrderExecSettings oe;
  oe.m_enabled = 1;
  oe.m_flags = static_cast<uint8_t>(0x80 | 0x01);
  oe.m_limit = 1;
  oe.m_buySlippage = 0.125f + seed;
  oe.m_sellSlippage = -0.5f;
  oe.m_positionKind = 2;
  oe.m_positionSize = 300 + seed;
  oe.m_separateShortSell = 1;
  SetArray(oe.m_clientName, sizeof oe.m_clientName, "odexpaper");
  SetArray(oe.m_account, sizeof oe.m_account, "ACC-" + std::to_string(seed));
  oe.m_otherSymbol = 1;
  SetArray(oe.m_tradingSymbol, sizeof oe.m_tradingSymbol, "ESZ6");
  oe.m_rtMode = 1;
  oe.m_damping = 1;
  oe.m_dampingSeconds = 45;
  oe.m_dampingPercent = 12.5f;
  oe.m_longTrades = 1;
  oe.m_shortTrades = seed % 2;
  return oe;
}

// A table a user has worked on: every stored field moved off its factory value.
CIndicatorSettingsTable UserTable() {
  // Starting from the factory table keeps names, keys and format blocks as the factory set them,
  // so only the stored fields differ.
  CIndicatorSettingsTable table = FactoryTable();
  for (int i = 0; i < 15; ++i) {
    CIndicatorSettings& r = table[i];
    // Flipping rather than setting moves the alert off its factory value whether that value was 0
    // or 1.
    r.m_alert = 1 - r.m_alert;
    r.m_alertCustom = 1;
    // Only kind 0 gets autoscan, so two records that swapped places would not compare equal.
    r.m_autoscan = i == 0;
    r.m_inserted = i % 2;
    // Panes cycle through 0..3, the range the reader accepts; the damage test shows that 4 is
    // rejected.
    r.m_subgraph = i % 4;
    r.m_subgraphCustom = (i + 1) % 4;
    for (int k = 0; k < 4; ++k) {
      CIndicatorPlot& p = r.m_plots[k];
      // Every plot colour is distinct, 0x102030 plus kind * 4 + plot; for example, kind 2 plot 1
      // gets 0x102039. A plot written to the wrong slot therefore fails the comparison.
      p.m_colour = 0x102030u + static_cast<uint32_t>(i * 4 + k);
      p.m_style = 4;
      p.m_weight = 3;
      p.m_colourCustom = 0xA0B0C0u;
      p.m_styleCustom = 1;
      p.m_weightCustom = 2;
    }
    // Only the used parameters change. The unused slots keep their factory values and must still
    // round-trip, because ExpectSameRecord compares all thirteen.
    for (int j = 0; j < r.m_paramCount; ++j) {
      r.m_params[j].m_int += 100 + i;
      r.m_params[j].m_float += 0.25f;
      r.m_params[j].m_bool = !r.m_params[j].m_bool;
      r.m_paramsCustom[j].m_int -= 7;
      r.m_paramsCustom[j].m_float = -1.75f;
    }
    r.m_orderExec = SampleOrderExec(i);
    r.m_orderExecCustom = SampleOrderExec(i + 20);
  }
  // A text parameter in every layer, and a kind's own key in the current layer.
  table[5].m_params[0].m_kind = INDPARAM_STRING;
  table[5].m_params[0].m_text = "close";
  table[5].m_paramsDefault[0].m_text = "open";
  table[5].m_paramsCustom[0].m_text = "high";
  return table;
}

// Order-execution settings as one comparable tuple. strnlen bounds each character array by its
// size (20, 50, 21), so an array filled to the end without a terminator is still read inside its
// bounds.
auto OrderExecFields(const OrderExecSettings& o) {
  return std::make_tuple(o.m_enabled, o.m_flags, o.m_limit, o.m_buySlippage, o.m_sellSlippage,
                         o.m_positionKind, o.m_positionSize, o.m_separateShortSell,
                         std::string(o.m_clientName, strnlen(o.m_clientName, 20)),
                         std::string(o.m_account, strnlen(o.m_account, 50)), o.m_otherSymbol,
                         std::string(o.m_tradingSymbol, strnlen(o.m_tradingSymbol, 21)), o.m_rtMode,
                         o.m_damping, o.m_dampingSeconds, o.m_dampingPercent, o.m_longTrades,
                         o.m_shortTrades);
}
// Includes the key, so a reader that took a key from the file in place of the factory one shows up
// as a mismatch.
auto ParamFields(const CIndicatorParam& p) {
  return std::make_tuple(p.m_kind, p.m_text, p.m_bool, p.m_float, p.m_int, p.m_name);
}
auto PlotFields(const CIndicatorPlot& p) {
  return std::make_tuple(p.m_name, p.m_colourDefault, p.m_styleDefault, p.m_weightDefault,
                         p.m_colourCustom, p.m_styleCustom, p.m_weightCustom, p.m_colour, p.m_style,
                         p.m_weight, p.m_paintKind);
}

// Covers the fields the reader must leave alone, such as the name and m_alertDefault, as well as
// the stored ones. On a mismatch gtest prints both tuples.
void ExpectSameRecord(const CIndicatorSettings& a, const CIndicatorSettings& b) {
  EXPECT_EQ(a.m_name, b.m_name);
  EXPECT_EQ(std::tie(a.m_alert, a.m_alertDefault, a.m_alertCustom, a.m_hasAlert, a.m_autoscan,
                     a.m_inserted, a.m_listed),
            std::tie(b.m_alert, b.m_alertDefault, b.m_alertCustom, b.m_hasAlert, b.m_autoscan,
                     b.m_inserted, b.m_listed));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a.m_plotUsed[k], b.m_plotUsed[k]) << "plot " << k;
    EXPECT_EQ(PlotFields(a.m_plots[k]), PlotFields(b.m_plots[k])) << "plot " << k;
  }
  EXPECT_EQ(std::tie(a.m_subgraphDefault, a.m_subgraphCustom, a.m_subgraph, a.m_paramCount),
            std::tie(b.m_subgraphDefault, b.m_subgraphCustom, b.m_subgraph, b.m_paramCount));
  // All thirteen slots of every layer are compared, not only m_paramCount of them.
  for (int j = 0; j < 13; ++j) {
    EXPECT_EQ(ParamFields(a.m_params[j]), ParamFields(b.m_params[j])) << "param " << j;
    EXPECT_EQ(ParamFields(a.m_paramsDefault[j]), ParamFields(b.m_paramsDefault[j])) << j;
    EXPECT_EQ(ParamFields(a.m_paramsCustom[j]), ParamFields(b.m_paramsCustom[j])) << j;
  }
  EXPECT_EQ(OrderExecFields(a.m_orderExec), OrderExecFields(b.m_orderExec));
  EXPECT_EQ(OrderExecFields(a.m_orderExecCustom), OrderExecFields(b.m_orderExecCustom));
}

void ExpectSameTable(const CIndicatorSettingsTable& a, const CIndicatorSettingsTable& b) {
  for (int i = 0; i < 15; ++i) {
    // Tags each failure with the kind index, 0 to 14.
    SCOPED_TRACE("kind " + std::to_string(i));
    ExpectSameRecord(a[i], b[i]);
  }
}

// Each test gets its own CTempDir as the home folder, so no file is carried from one test to the
// next.
class PrefsTest : public ::testing::Test {
 protected:
  CTempDir dir;
};

// ---- indformats.pref ----

TEST_F(PrefsTest, IndicatorFormatsSurviveARunAndOverlayTheFactoryTable) {
  const CIndicatorSettingsTable saved = UserTable();
  ASSERT_TRUE(WriteIndicatorFormats(dir.Path(), saved).Ok());
  // 10 header bytes + 15 * 9224 record bytes + 10 for "ENDOFFILE" + 1 check byte = 138381.
  EXPECT_EQ(FileText(dir.File("indformats.pref")).size(), 138381u);

  CIndicatorSettingsTable next = FactoryTable();
  int dummy = 0;
  // A non-null pointer that is never dereferenced. It only shows that the reader resets
  // m_indicator to null.
  next[3].m_indicator = reinterpret_cast<CIndicator*>(&dummy);
  ASSERT_EQ(ReadIndicatorFormats(dir.Path(), &next), PrefsReadStatus::kLoaded);
  // Fields the file does not hold were already equal in both tables, since UserTable starts from
  // the factory table, so equality here shows that every stored field came from the file.
  ExpectSameTable(next, saved);
  EXPECT_EQ(next[3].m_indicator, nullptr);
}

TEST_F(PrefsTest, IndicatorFormatsKeepWhatTheFileDoesNotHold) {
  CIndicatorSettingsTable saved = UserTable();
  // Each of these fields lies outside what the file stores, so after the read the factory values
  // must stand.
  saved[2].m_name = "Renamed";
  saved[2].m_alertDefault = 1;
  saved[6].m_paramsDefault[0].m_name = "Other";
  saved[6].m_paramsCustom[0].m_name = "Other";
  saved[6].m_format.mm.m_startBalance = 99999;
  ASSERT_TRUE(WriteIndicatorFormats(dir.Path(), saved).Ok());

  CIndicatorSettingsTable next = FactoryTable();
  const CIndicatorSettingsTable factory = FactoryTable();
  ASSERT_EQ(ReadIndicatorFormats(dir.Path(), &next), PrefsReadStatus::kLoaded);
  // The factory name of kind 2, not the "Renamed" that was in memory when the file was written.
  EXPECT_EQ(next[2].m_name, "Veltrix2");
  EXPECT_EQ(next[2].m_alertDefault, factory[2].m_alertDefault);
  EXPECT_EQ(next[6].m_paramsDefault[0].m_name, "FastKL");
  EXPECT_EQ(next[6].m_paramsCustom[0].m_name, "FastKL");
  EXPECT_EQ(next[6].m_format.mm.m_startBalance, factory[6].m_format.mm.m_startBalance);
}

// The layout checked against bytes placed by hand: one (offset, bytes) pair per field.
TEST_F(PrefsTest, IndicatorFormatsLayoutIsByteExact) {
  CIndicatorSettingsTable table = UserTable();
  CIndicatorSettings& r = table[1];  // record 1 starts at 10 + 9224
  r.m_alert = 0x11;
  r.m_hasAlert = 0x12;
  r.m_autoscan = 0x13;
  r.m_inserted = 0x14;
  r.m_listed = 0x15;
  r.m_plotUsed[3] = 0x16;
  r.m_plots[2].m_name = "STCBuy";
  r.m_plots[2].m_colourDefault = 0x00FFFF;
  r.m_plots[2].m_weightCustom = 0x21;
  r.m_plots[2].m_paintKind = 0x22;
  r.m_subgraphDefault = 1;
  r.m_subgraphCustom = 2;
  r.m_subgraph = 3;
  r.m_paramCount = 2;
  r.m_params[1] = CIndicatorParam("VLXMODE", int32_t{-2});
  r.m_params[1].m_text = "txt";
  r.m_params[1].m_bool = true;
  r.m_params[1].m_float = 1.5f;
  r.m_paramsDefault[1].m_text = "def";
  r.m_paramsDefault[1].m_int = 77;
  r.m_paramsCustom[12].m_kind = INDPARAM_FLOAT;
  r.m_paramsCustom[12].m_float = -0.02f;
  r.m_alertCustom = 0x31;
  r.m_orderExec = SampleOrderExec(3);
  r.m_orderExecCustom = SampleOrderExec(4);

  const std::string image = EncodeIndicatorFormats(table);
  ASSERT_EQ(image.size(), 138381u);
  // Record 1 starts after the 10-byte header and one 9224-byte record.
  const size_t R = 10 + 9224;
  // Current parameters start at 392 within a record and take 216 bytes each: text 100, key 100,
  // then the kind, flag, float and integer words at 200, 204, 208 and 212.
  const size_t P1 = R + 392 + 216;         // current parameter 1
  // The factory layer follows the thirteen current parameters at 392 + 13 * 216 = 3200. The custom
  // layer starts at 3200 + 2808 = 6008.
  const size_t F1 = R + 3200 + 216;        // factory parameter 1
  const size_t C12 = R + 6008 + 216 * 12;  // custom parameter 12
  // Order execution sits at 8832, and its custom copy 144 bytes later at 8976.
  const size_t OE = R + 8832;
  const size_t COE = R + 8976;
  // Plots start at 88 and take 72 bytes each: a 32-byte name, then default colour at +32, custom
  // weight at +52 and paint kind at +68. The four words at 376 are the default, custom and current
  // pane and the parameter count. In order execution, flags 0x81 and limit 1 share one word, and
  // 3.125 is 0.125 plus seed 3.
  const std::vector<std::pair<size_t, std::string>> cases = {
      {0, std::string("V.67\0\0\0\0\0\0", 10)},
      {10, std::string("VeltrixTS\0", 10)},
      {R, std::string("Veltrix1\0", 9)},
      {R + 52, Le32Bytes(0x11)},
      {R + 56, Le32Bytes(0x12)},
      {R + 60, Le32Bytes(0x13)},
      {R + 64, Le32Bytes(0x14)},
      {R + 68, Le32Bytes(0x15)},
      {R + 72 + 12, Le32Bytes(0x16)},
      {R + 88 + 72 * 2, std::string("STCBuy\0", 7)},
      {R + 120 + 72 * 2, Le32Bytes(0x00FFFF)},
      {R + 120 + 72 * 2 + 20, Le32Bytes(0x21)},
      {R + 120 + 72 * 2 + 36, Le32Bytes(0x22)},
      {R + 376, Le32Bytes(1) + Le32Bytes(2) + Le32Bytes(3) + Le32Bytes(2)},
      {P1, std::string("txt\0", 4)},
      {P1 + 100, std::string("VLXMODE\0", 8)},
      {P1 + 200, Le32Bytes(INDPARAM_INT) + std::string("\1\0\0\0", 4) + Le32Bytes(FloatBits(1.5f)) +
                     Le32Bytes(static_cast<uint32_t>(-2))},
      {F1, std::string("def\0", 4)},
      {F1 + 100, std::string(100, '\0')},  // no key in the factory layer
      {F1 + 212, Le32Bytes(77)},
      {C12 + 200, Le32Bytes(INDPARAM_FLOAT)},
      {C12 + 208, Le32Bytes(FloatBits(-0.02f))},
      {R + 8816, std::string(8, '\0')},
      {R + 8828, Le32Bytes(0x31)},
      {OE, Le32Bytes(1) + std::string("\x81\x01\0\0", 4) + Le32Bytes(FloatBits(3.125f)) +
               Le32Bytes(FloatBits(-0.5f)) + Le32Bytes(2) + Le32Bytes(303) + Le32Bytes(1)},
      {OE + 28, std::string("odexpaper\0", 10)},
      {OE + 48, std::string("ACC-3\0", 6)},
      {OE + 98, std::string("\1ESZ6\0", 6)},
      {OE + 120, Le32Bytes(1) + Le32Bytes(1) + Le32Bytes(45) + Le32Bytes(FloatBits(12.5f)) +
                     Le32Bytes(1) + Le32Bytes(1)},
      {COE + 20, Le32Bytes(304)},
      {COE + 48, std::string("ACC-4\0", 6)},
      {138370, std::string("ENDOFFILE\0", 10)},
  };
  // Cuts from the image as many bytes as each expected run holds, starting at its offset.
  for (const auto& [offset, bytes] : cases) {
    EXPECT_EQ(image.substr(offset, bytes.size()), bytes) << "at offset " << offset;
  }
  uint8_t x = 0;
  // The fold covers all 138381 bytes, check byte included.
  for (char c : image) x ^= static_cast<uint8_t>(c);
  EXPECT_EQ(x, 0) << "the whole file must add up to a zero exclusive-or";
}

TEST_F(PrefsTest, IndicatorFormatsCutLongTextsToTheirFields) {
  CIndicatorSettingsTable table = FactoryTable();
  // Texts longer than their fields: a 100-byte parameter text keeps 99 characters, a 32-byte plot
  // name keeps 31, and a client name filling all 20 bytes keeps 19, each followed by a zero.
  table[5].m_params[0].m_text = std::string(120, 'p');
  table[5].m_plots[0].m_name = std::string(40, 'n');
  SetArray(table[0].m_orderExec.m_clientName, 20, std::string(20, 'c'));  // no terminator
  const std::string image = EncodeIndicatorFormats(table);
  const size_t R5 = 10 + 5 * 9224;
  EXPECT_EQ(TextAt(image, R5 + 392), std::string(99, 'p'));
  EXPECT_EQ(TextAt(image, R5 + 88), std::string(31, 'n'));
  // 10 + 8832 + 28 is the client name in the order execution of record 0.
  EXPECT_EQ(TextAt(image, 10 + 8832 + 28), std::string(19, 'c'));

  CIndicatorSettingsTable next = FactoryTable();
  // Decoding the cut image must give back the shortened texts, not the originals.
  ASSERT_EQ(DecodeIndicatorFormats(image, &next), PrefsReadStatus::kLoaded);
  EXPECT_EQ(next[5].m_params[0].m_text, std::string(99, 'p'));
  EXPECT_EQ(next[5].m_plots[0].m_name, std::string(31, 'n'));
  EXPECT_EQ(std::string(next[0].m_orderExec.m_clientName), std::string(19, 'c'));
}

// Each way a file can be damaged; every one leaves the table exactly as the factory built it.
TEST_F(PrefsTest, DamagedIndicatorFormatsAreIgnoredWhole) {
  const std::string good = EncodeIndicatorFormats(UserTable());
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    PrefsReadStatus status;
  };
  // Record 7 starts here. Its current pane word is at +384 and its parameter count at +388.
  const size_t R7 = 10 + 7 * 9224;
  const std::vector<Case> cases = {
      {"one byte changed inside the records", [](std::string& f) { f[5000] ^= 0x01; },
       PrefsReadStatus::kBadCheckByte},
      {"check byte wrong", [](std::string& f) { f.back() ^= 0x40; },
       PrefsReadStatus::kBadCheckByte},
      {"writing stopped before the header was put in",
       [](std::string& f) {
         // "Temporary" with its zero byte fills exactly the ten header bytes.
         f.replace(0, 10, std::string("Temporary\0", 10));
         // Repairing the exclusive-or after each change means only the damage under test can make
         // the file fail.
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadHeader},
      {"older version",
       [](std::string& f) {
         f.replace(0, 10, std::string("V.66\0\0\0\0\0\0", 10));
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadHeader},
      {"tag with text after it",
       [](std::string& f) {
         f.replace(0, 10, std::string("V.678\0\0\0\0\0", 10));
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadHeader},
      {"empty file", [](std::string& f) { f.clear(); }, PrefsReadStatus::kBadHeader},
      {"header only",
       [](std::string& f) {
         // Eleven bytes: the header plus one byte that FixCheckByte turns into a valid check byte.
         // The file passes the header and check and is then reported as short.
         f.resize(11);
         FixCheckByte(f);
       },
       PrefsReadStatus::kShort},
      {"cut inside the records",
       [](std::string& f) {
         // 60001 ends inside record 6, which spans 55354 to 64578.
         f.resize(60001);
         FixCheckByte(f);
       },
       PrefsReadStatus::kShort},
      {"end marker missing",
       [](std::string& f) {
         // One letter of the marker at 138370 is changed.
         f.replace(138370, 10, std::string("ENDOFFILX\0", 10));
         FixCheckByte(f);
       },
       PrefsReadStatus::kNoEndMarker},
      {"parameter count above thirteen",
       [R7](std::string& f) {
         // Fourteen is more than the thirteen parameter slots.
         PutLe32(f, R7 + 388, 14);
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadValue},
      {"negative parameter count",
       [R7](std::string& f) {
         // Stored as 0xFFFFFFFF; it is rejected just as 14 is.
         PutLe32(f, R7 + 388, static_cast<uint32_t>(-1));
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadValue},
      {"pane number four",
       [R7](std::string& f) {
         // Pane 4 is one above the range 0..3 that UserTable uses.
         PutLe32(f, R7 + 384, 4);
         FixCheckByte(f);
       },
       PrefsReadStatus::kBadValue},
  };
  const CIndicatorSettingsTable factory = FactoryTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.damage(file);
    // Every case overwrites the same file in the fixture folder before reading.
    PutFile(dir.File("indformats.pref"), file);
    CIndicatorSettingsTable table = FactoryTable();
    EXPECT_EQ(ReadIndicatorFormats(dir.Path(), &table), c.status);
    // Compared against a fresh factory table, so a reader that applied even part of the records
    // before failing would not pass.
    ExpectSameTable(table, factory);
  }
}

TEST_F(PrefsTest, MissingPreferenceFilesLeaveEverythingAsItWas) {
  CIndicatorSettingsTable table = FactoryTable();
  EXPECT_EQ(ReadIndicatorFormats(dir.Path(), &table), PrefsReadStatus::kMissing);
  ExpectSameTable(table, FactoryTable());

  CAppFormatBlocks blocks;
  // A value off its initial one; reading a missing file must not reset it.
  blocks.m_default.mm.m_startBalance = 5;
  EXPECT_EQ(ReadMoneyManagementFormats(dir.Path(), &blocks), PrefsReadStatus::kMissing);
  EXPECT_EQ(ReadHistSimFormats(dir.Path(), &blocks), PrefsReadStatus::kMissing);
  EXPECT_EQ(blocks.m_default.mm.m_startBalance, 5);
  EXPECT_TRUE(ReadRecentFiles(dir.Path()).empty());
  for (const std::string& slot : ReadLastSession(dir.Path())) EXPECT_EQ(slot, "");
}

// ---- mmgmt.pref and hft.pref ----

CAppFormatBlocks NumberedBlocks() {
  CAppFormatBlocks b;
  int32_t n = 1;
  // The custom words get the numbers 1..9 and the default words 10..18, so word n of mmgmt.pref
  // sits at 10 + 4 * (n - 1).
  for (CFormatBlocks* layer : {&b.m_custom, &b.m_default}) {
    CMoneyManagementBlock& m = layer->mm;
    for (int32_t* w :
         {&m.m_mmEnabled, &m.m_startBalance, &m.m_sharesPerUnit, &m.m_rriMode, &m.m_rrdMode,
          &m.m_rriAmount, &m.m_rrdAmount, &m.m_reserved7, &m.m_equityUsage}) {
      *w = n++;
    }
  }
  CHistSimBlock& c = b.m_custom.hist;
  CHistSimBlock& d = b.m_default.hist;
  // The hundreds digit gives the block (1 for custom, 2 for default) and the units give the field
  // position; the floats follow the same pattern. The switch is 1 in both blocks, although the
  // file stores 0.
  c = {1, 102, 103, 104, 105, 106, 1.07f, 108, 109, 1.10f, 111, 112};
  d = {1, 202, 203, 204, 205, 206, 2.07f, 208, 209, 2.10f, 211, 212};
  return b;
}

TEST_F(PrefsTest, MoneyManagementLayoutIsByteExact) {
  const std::string image = EncodeMoneyManagementFormats(NumberedBlocks());
  std::string expected("V.67\0\0\0\0\0\0", 10);
  // Header plus eighteen words, custom block then default block, makes 82 bytes.
  for (uint32_t n = 1; n <= 18; ++n) expected += Le32Bytes(n);
  EXPECT_EQ(image, expected);
}

TEST_F(PrefsTest, HistSimLayoutIsByteExact) {
  const std::string image = EncodeHistSimFormats(NumberedBlocks());
  // 10 header bytes plus 21 words make 94. Eight integer words come from the custom block (switch,
  // fields 2 to 5, 8, 9, then 6), nine from the default block (the same plus scan mode 211), then
  // four floats alternating custom and default. The values 112 and 212 are not stored.
  ASSERT_EQ(image.size(), 94u);
  EXPECT_EQ(image.substr(0, 10), std::string("V.67\0\0\0\0\0\0", 10));
  // Offset and the value stored there; word 1 of both blocks is always 0.
  const std::vector<std::pair<size_t, uint32_t>> cases = {
      {10, 0},
      {14, 102},
      {18, 103},
      {22, 104},
      {26, 105},
      {30, 108},
      {34, 109},
      {38, 106},
      {42, 0},
      {46, 202},
      {50, 203},
      {54, 204},
      {58, 205},
      {62, 208},
      {66, 209},
      {70, 206},
      {74, 211},
      {78, FloatBits(1.07f)},
      {82, FloatBits(2.07f)},
      {86, FloatBits(1.10f)},
      {90, FloatBits(2.10f)},
  };
  for (const auto& [offset, value] : cases) EXPECT_EQ(Le32(image, offset), value) << offset;
}

TEST_F(PrefsTest, BlocksSurviveARunWithTheSimulationSwitchedOff) {
  const CAppFormatBlocks saved = NumberedBlocks();
  ASSERT_TRUE(WriteMoneyManagementFormats(dir.Path(), saved).Ok());
  ASSERT_TRUE(WriteHistSimFormats(dir.Path(), saved).Ok());
  EXPECT_EQ(FileText(dir.File("mmgmt.pref")).size(), 82u);
  EXPECT_EQ(FileText(dir.File("hft.pref")).size(), 94u);

  CAppFormatBlocks next;
  // The custom scan mode is not in the file, so it must stay 7.
  next.m_custom.hist.m_scanMode = 7;  // not stored: keeps its value
  ASSERT_EQ(ReadMoneyManagementFormats(dir.Path(), &next), PrefsReadStatus::kLoaded);
  ASSERT_EQ(ReadHistSimFormats(dir.Path(), &next), PrefsReadStatus::kLoaded);

  // Custom words 1..9 and default words 10..18 come back in place.
  EXPECT_EQ(next.m_custom.mm.m_mmEnabled, 1);
  EXPECT_EQ(next.m_custom.mm.m_equityUsage, 9);
  EXPECT_EQ(next.m_default.mm.m_mmEnabled, 10);
  EXPECT_EQ(next.m_default.mm.m_equityUsage, 18);
  // Factory blocks are never read.
  EXPECT_EQ(next.m_factory.mm.m_sharesPerUnit, 1);
  EXPECT_EQ(next.m_factory.hist.m_sampleDays, 5);

  const CHistSimBlock& c = next.m_custom.hist;
  const CHistSimBlock& d = next.m_default.hist;
  // Both switches were 1 when written and read back as 0.
  EXPECT_EQ(c.m_histEnabled, 0);
  EXPECT_EQ(d.m_histEnabled, 0);
  EXPECT_EQ(std::tie(c.m_sampleDays, c.m_reselectDays, c.m_word4, c.m_firstTspc, c.m_algorithm,
                     c.m_word8, c.m_word9),
            std::make_tuple(102, 103, 104, 105, 106, 108, 109));
  EXPECT_EQ(std::tie(d.m_sampleDays, d.m_reselectDays, d.m_word4, d.m_firstTspc, d.m_algorithm,
                     d.m_word8, d.m_word9, d.m_scanMode),
            std::make_tuple(202, 203, 204, 205, 206, 208, 209, 211));
  EXPECT_EQ(std::tie(c.m_firstDeviation, c.m_word10, d.m_firstDeviation, d.m_word10),
            std::make_tuple(1.07f, 1.10f, 2.07f, 2.10f));
  EXPECT_EQ(c.m_scanMode, 7);
  EXPECT_EQ(c.m_autoDeviation, 0);  // words past 11 are not in the file
}

TEST_F(PrefsTest, DamagedBlockFilesAreIgnoredWhole) {
  const std::string mm = EncodeMoneyManagementFormats(NumberedBlocks());
  const std::string hft = EncodeHistSimFormats(NumberedBlocks());
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    PrefsReadStatus status;
  };
  // mmgmt.pref cut at 46 bytes holds the header and the custom block only. At 80 bytes it stops
  // two bytes into the last word. With just its 10 header bytes the file is short, but 9 bytes
  // give a bad header.
  const std::vector<Case> cases = {
      {"mmgmt cut after the custom block", "mmgmt.pref", mm.substr(0, 46), PrefsReadStatus::kShort},
      {"mmgmt cut inside a word", "mmgmt.pref", mm.substr(0, 80), PrefsReadStatus::kShort},
      {"mmgmt header only", "mmgmt.pref", mm.substr(0, 10), PrefsReadStatus::kShort},
      {"mmgmt shorter than its header", "mmgmt.pref", mm.substr(0, 9), PrefsReadStatus::kBadHeader},
      {"mmgmt older version", "mmgmt.pref", "V.55" + mm.substr(4), PrefsReadStatus::kBadHeader},
      {"mmgmt cut short while written", "mmgmt.pref",
       std::string("Temporary\0", 10) + mm.substr(10), PrefsReadStatus::kBadHeader},
      {"hft cut", "hft.pref", hft.substr(0, 93), PrefsReadStatus::kShort},
      {"hft foreign", "hft.pref", std::string(94, 'x'), PrefsReadStatus::kBadHeader},
      {"hft empty", "hft.pref", "", PrefsReadStatus::kBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate home folder per case, so each reader sees only the one file under test.
    CTempDir home;
    PutFile(home.File(c.file), c.bytes);
    CAppFormatBlocks blocks;
    const PrefsReadStatus status = std::string(c.file) == "mmgmt.pref"
                                       ? ReadMoneyManagementFormats(home.Path(), &blocks)
                                       : ReadHistSimFormats(home.Path(), &blocks);
    EXPECT_EQ(status, c.status);
    const CAppFormatBlocks factory;
    EXPECT_EQ(blocks.m_custom.mm.m_sharesPerUnit, factory.m_custom.mm.m_sharesPerUnit);
    EXPECT_EQ(blocks.m_default.mm.m_sharesPerUnit, factory.m_default.mm.m_sharesPerUnit);
    // The values a fresh CAppFormatBlocks holds, as asserted here. The first case would change the
    // custom block if a reader applied the part it had before finding the file short.
    EXPECT_EQ(blocks.m_default.mm.m_reserved7, 50);
    EXPECT_EQ(blocks.m_default.hist.m_sampleDays, 5);
    EXPECT_EQ(blocks.m_default.hist.m_word10, -0.02f);
  }
}

TEST_F(PrefsTest, BlockFilesWithTrailingBytesAreTaken) {
  CAppFormatBlocks blocks;
  // Only a minimum length is required: three bytes after the 82 do not get the file rejected, and
  // the default block still decodes, with equity usage 18.
  ASSERT_EQ(
      DecodeMoneyManagementFormats(EncodeMoneyManagementFormats(NumberedBlocks()) + "xyz", &blocks),
      PrefsReadStatus::kLoaded);
  EXPECT_EQ(blocks.m_default.mm.m_equityUsage, 18);
}

// ---- writers that cannot write ----

TEST_F(PrefsTest, EachWriterReportsItsOwnTextAndKeepsTheOldFile) {
  const CAppFormatBlocks blocks;
  const CIndicatorSettingsTable table = FactoryTable();
  struct Case {
    const char* file;
    std::function<CPrefsWriteResult(const std::string&)> write;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"indformats.pref", [&](const std::string& h) { return WriteIndicatorFormats(h, table); },
       "System error. Cannot write indicator formats preference file."},
      {"mmgmt.pref", [&](const std::string& h) { return WriteMoneyManagementFormats(h, blocks); },
       "System error. Cannot write money management formats preference file."},
      {"hft.pref", [&](const std::string& h) { return WriteHistSimFormats(h, blocks); },
       "System error. Cannot write HFT formats preference file."},
      {"mru.pref", [](const std::string& h) { return WriteRecentFiles(h, {"/a.aws"}); },
       "System error. Cannot write recent workspace file."},
      {"files.pref", [](const std::string& h) { return WriteLastSession(h, {"/a.aws"}); },
       "System error. Cannot write files preferences."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A home folder that does not exist.
    CPrefsWriteResult missing = c.write(dir.File("gone"));
    ASSERT_FALSE(missing.Ok());
    EXPECT_STREQ(missing.m_message, c.text);
    // A folder standing where the file goes: it cannot be replaced and stays.
    CTempDir home;
    // An empty directory with the file's own name. The writer must fail, and the directory must
    // still stand afterwards.
    ASSERT_EQ(::mkdir(home.File(c.file).c_str(), 0755), 0);
    CPrefsWriteResult blocked = c.write(home.Path());
    ASSERT_FALSE(blocked.Ok());
    EXPECT_STREQ(blocked.m_message, c.text);
    struct stat st {};
    ASSERT_EQ(::stat(home.File(c.file).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
}

// ---- mru.pref and files.pref ----

std::string Mru(uint32_t count, const std::string& lines) {
  // An mru.pref image: the count word, then the lines exactly as given.
  return Le32Bytes(count) + lines;
}

TEST_F(PrefsTest, RecentFilesReadTheFirstFourOfTheLinesThatArePresent) {
  using V = std::vector<std::string>;
  // The number of entries is the smallest of the count, four and the lines present. A count of
  // zero or below gives none, and a carriage return before the line feed is dropped.
  const std::vector<std::tuple<const char*, std::string, V>> cases = {
      {"two", Mru(2, "/w/a.aws\n/w/b.aws\n"), V{"/w/a.aws", "/w/b.aws"}},
      {"count above four", Mru(6, "1\n2\n3\n4\n5\n6\n"), V{"1", "2", "3", "4"}},
      {"huge count", Mru(0x7FFFFFFF, "1\n2\n"), V{"1", "2"}},
      {"count below the lines", Mru(1, "1\n2\n3\n"), V{"1"}},
      {"count above the lines", Mru(3, "1\n2\n"), V{"1", "2"}},
      {"last line without a line feed", Mru(2, "1\n2"), V{"1", "2"}},
      {"carriage returns", Mru(2, "a\r\nb\r\n"), V{"a", "b"}},
      {"empty line kept in place", Mru(3, "a\n\nc\n"), V{"a", "", "c"}},
      {"zero", Mru(0, "a\n"), V{}},
      {"negative count", Mru(static_cast<uint32_t>(-3), "a\n"), V{}},
      {"short count word", std::string("\2\0", 2), V{}},
      {"empty file", "", V{}},
  };
  for (const auto& [what, bytes, expected] : cases) {
    SCOPED_TRACE(what);
    PutFile(dir.File("mru.pref"), bytes);
    EXPECT_EQ(ReadRecentFiles(dir.Path()), expected);
  }
}

TEST_F(PrefsTest, RecentFilesAreWrittenAsCountAndLines) {
  ASSERT_TRUE(WriteRecentFiles(dir.Path(), {"/w/a.aws", "/w/b c.aws"}).Ok());
  // 4 count bytes + "/w/a.aws\n" (9) + "/w/b c.aws\n" (11) = 24. The space is written as it is.
  EXPECT_EQ(FileText(dir.File("mru.pref")), std::string("\2\0\0\0/w/a.aws\n/w/b c.aws\n", 24));
  EXPECT_EQ(ReadRecentFiles(dir.Path()), (std::vector<std::string>{"/w/a.aws", "/w/b c.aws"}));

  // An empty list writes only a zero count.
  ASSERT_TRUE(WriteRecentFiles(dir.Path(), {}).Ok());
  EXPECT_EQ(FileText(dir.File("mru.pref")), std::string(4, '\0'));

  // A path holding a line feed would split into two entries: it is left out, and at most four
  // are kept.
  ASSERT_TRUE(WriteRecentFiles(dir.Path(), {"1", "bad\nname", "2", "3", "4", "5"}).Ok());
  // The bad path is removed before the limit of four applies. If the limit came first, the first
  // four would include it and only three would be stored.
  EXPECT_EQ(ReadRecentFiles(dir.Path()), (std::vector<std::string>{"1", "2", "3", "4"}));
  // The count word holds the number of entries written, 4 of the six given.
  EXPECT_EQ(Le32(FileText(dir.File("mru.pref")), 0), 4u);
}

TEST_F(PrefsTest, LastSessionHasEightSlots) {
  using A = std::array<std::string, 8>;
  // Lines past the eighth are dropped, and slots without a line stay empty strings. A{} means
  // eight empty slots.
  const std::vector<std::tuple<const char*, std::string, A>> cases = {
      {"three lines", "/a\n/b\n/c\n", A{"/a", "/b", "/c"}},
      {"nine lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", A{"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"a gap", "1\n\n3\n", A{"1", "", "3"}},
      {"no final line feed", "1\n2", A{"1", "2"}},
      {"carriage returns", "1\r\n2\r\n", A{"1", "2"}},
      {"empty", "", A{}},
  };
  for (const auto& [what, bytes, expected] : cases) {
    SCOPED_TRACE(what);
    PutFile(dir.File("files.pref"), bytes);
    EXPECT_EQ(ReadLastSession(dir.Path()), expected);
  }
}

TEST_F(PrefsTest, LastSessionIsWrittenOneLinePerWorkspace) {
  // A carriage return also counts as a line break for the writer, so the second path is left out
  // and the third moves up to slot 1.
  ASSERT_TRUE(WriteLastSession(dir.Path(), {"/w/one.aws", "bad\rname", "/w/three.aws"}).Ok());
  EXPECT_EQ(FileText(dir.File("files.pref")), "/w/one.aws\n/w/three.aws\n");
  EXPECT_EQ(ReadLastSession(dir.Path()),
            (std::array<std::string, 8>{"/w/one.aws", "/w/three.aws"}));
  // An empty list writes an empty file, which reads back as eight empty slots.
  ASSERT_TRUE(WriteLastSession(dir.Path(), {}).Ok());
  EXPECT_EQ(FileText(dir.File("files.pref")), "");
}

TEST_F(PrefsTest, OverlongListLinesAreCutAndTheRestSkipped) {
  // A line of 5001 characters, longer than kMaxListPathLength.
  const std::string longPath = "/" + std::string(5000, 'x');
  PutFile(dir.File("files.pref"), longPath + "\n/next\n");
  const auto slots = ReadLastSession(dir.Path());
  // The first 4095 characters are kept. The rest of that line is skipped rather than filling slot
  // 1.
  EXPECT_EQ(slots[0], longPath.substr(0, kMaxListPathLength));
  EXPECT_EQ(slots[1], "/next");
}

// The files as an earlier build of the program wrote them for the same tables, kept in
// golden/: a change to how the bytes are produced must leave every byte of every file as it
// was. PREFS_UPDATE_KEPT_FILES=1 rewrites them, for a change meant to alter the layout.
TEST_F(PrefsTest, WrittenFilesEqualTheKeptOnesByteForByte) {
  ASSERT_TRUE(WriteIndicatorFormats(dir.Path(), UserTable()).Ok());
  ASSERT_TRUE(WriteMoneyManagementFormats(dir.Path(), NumberedBlocks()).Ok());
  ASSERT_TRUE(WriteHistSimFormats(dir.Path(), NumberedBlocks()).Ok());
  ASSERT_TRUE(WriteRecentFiles(dir.Path(), {"/w/a.aws", "/w/b.aws"}).Ok());
  ASSERT_TRUE(WriteLastSession(dir.Path(), {"/w/a.aws", "/w/c.aws"}).Ok());
  // Only the presence of the variable is tested, so any value turns update mode on.
  const bool update = std::getenv("PREFS_UPDATE_KEPT_FILES") != nullptr;
  for (const char* name : {kIndicatorFormatsFileName, kMoneyManagementFormatsFileName,
                           kHistSimFormatsFileName, kRecentFilesFileName, kLastSessionFileName}) {
    SCOPED_TRACE(name);
    const std::string kept = std::string(PREFS_TEST_DATA) + "/golden/" + name;
    const std::string written = FileText(dir.File(name));
    // In update mode the kept file is replaced before it is read, so the comparison then passes by
    // construction.
    if (update) PutFile(kept, written);
    const std::string expected = FileText(kept);
    // The size is asserted first, so a change in length stops the test with just two numbers.
    // Comparing with == inside EXPECT_TRUE avoids printing both images, which is 138381 bytes for
    // indformats.pref.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

}  // namespace
