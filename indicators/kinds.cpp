/*
 * Holds the table of indicator kinds, each row giving a display name, the name the made indicator
 * carries, a factory, parameter defaults and plot defaults, together with the functions that look
 * kinds up, list their default parameters and build indicators from saved settings. A row's
 * position in kKinds is its kind index; FindIndicatorKind returns it, and IndicatorKind and
 * CreateIndicator use it to reach the row. The support/resistance row sits outside the table, so
 * it has no index and is reached only by its exact name or by its factory. Building from settings
 * runs CreateIndicator, adds the saved parameters one by one, copies the format and order
 * settings, and only then moves ownership to the bar set.
 */
#include "indicators/kinds.h"

#include <cctype>

#include "base/prompts.h"
#include "data/barset.h"
#include "indicators/classic.h"
#include "indicators/settings.h"
#include "indicators/veltrix1.h"
#include "indicators/veltrix2.h"
#include "indicators/veltrix3.h"
#include "indicators/veltrixsig.h"

namespace {

// Short aliases for the parameter kinds, so each parameter row can state its kind in one letter.
constexpr int32_t B = INDPARAM_BOOL;
constexpr int32_t F = INDPARAM_FLOAT;
constexpr int32_t I = INDPARAM_INT;

constexpr uint32_t kCyan = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kGreen = 0x008000;

// Fills the plot slots a kind does not use: no name and every numeric field 0.
constexpr CPlotDefault kNoPlot = {nullptr, 0, 0, 0, 0};

// Indexed by kind index; the order is part of the stored settings.
const CIndicatorKind kKinds[kIndicatorKindCount] = {
    {.name = "VeltrixTS",
     .objectName = "VeltrixTS",
     .make = MakeTradeSignal,
     .paramCount = 13,
     .params = {{"RISK", I, 4},
                {"MONYRISK", F, 2.0},
                {"DEVIATION", F, 0.0},
                {"TSMODE", I, 2},
                {"ENTERBARCLOSE", B, 0},
                {"NthBar", I, 3},
                {"ProfitLevel", F, 5.0},
                {"Trailing", F, 50.0},
                {"ExitMA1", I, 5},
                {"ExitMA2", I, 9},
                {"ContractSize", I, 1},
                {"PointValues", F, 1.0},
                {"CostPerTrade", F, 0.0}},
     .plots =
         {{"Buy", kCyan, 1, 2, 2}, {"Sell", kMagenta, 1, 2, 2}, {"Exit", kWhite, 1, 1, 2}, kNoPlot},
     .hasAlert = true,
     .alertOn = true},
    {.name = "Veltrix1",
     .objectName = "Veltrix1",
     .make = MakeKind<CVeltrix1Indicator>,
     .paramCount = 2,
     .params = {Bind<&CTrendParams::risk>("RISK", 3), Bind<&CTrendParams::mode>("VLXMODE", 2)},
     .plots = {{"BarUp", kBlue, 3, 1, 1},
               {"BarDN", kRed, 3, 1, 1},
               {"STCBuy", kYellow, 1, 3, 2},
               {"STCSell", kWhite, 1, 3, 2}},
     .hasAlert = true},
    {.name = "Veltrix2",
     .objectName = "Veltrix2",
     .make = MakeKind<CVeltrix2Indicator>,
     .paramCount = 2,
     .params = {Bind<&CTrendParams::risk>("RISK", 3),
                Bind<&CTrendParams::moneyRisk>("MONYRISK", 2.0)},
     .plots = {{"BuyStop2", kCyan, 1, 1, 2}, {"SellStop2", kMagenta, 1, 1, 2}, kNoPlot, kNoPlot}},
    {.name = "Veltrix3",
     .objectName = "Veltrix3",
     .make = MakeKind<CVeltrix3Indicator>,
     .paramCount = 3,
     .params = {Bind<&CTrendParams::risk>("RISK", 3),
                Bind<&CTrendParams::moneyRisk>("MONYRISK", 1.5),
                Bind<&CTrendParams::mode>("VLXMODE", 1)},
     .plots = {{"BuyStop3", kBlue, 1, 0, 2},
               {"SellStop3", kRed, 1, 0, 2},
               {"BOBuy", kCyan, 1, 3, 2},
               {"BOSell", kMagenta, 1, 3, 2}},
     .hasAlert = true},
    {.name = "Veltrixsig",
     .objectName = "Veltrixsig",
     .make = MakeKind<CVeltrixSigIndicator>,
     .paramCount = 4,
     .params = {Bind<&CTrendParams::risk>("RISK", 3),
                Bind<&CTrendParams::moneyRisk>("MONYRISK", 1.5),
                Bind<&CTrendParams::offset>("OFFSET", 1.0),
                Bind<&CTrendParams::mode>("VLXMODE", 7)},
     .plots = {{"BuyStop", kBlue, 1, 2, 2}, {"SellStop", kRed, 1, 2, 2}, kNoPlot, kNoPlot},
     .hasAlert = true},
    {.name = "Moving Average",
     .objectName = "Moving Average",
     .make = MakeKind<CMovingAverage>,
     .paramCount = 8,
     .params = {BindAt<&CMovingAverageParams::length, 0>("Length1", 10),
                BindAt<&CMovingAverageParams::length, 1>("Length2", 0),
                BindAt<&CMovingAverageParams::length, 2>("Length3", 0),
                BindAt<&CMovingAverageParams::length, 3>("Length4", 0),
                BindAt<&CMovingAverageParams::type, 0>("Type1", 0),
                BindAt<&CMovingAverageParams::type, 1>("Type2", 0),
                BindAt<&CMovingAverageParams::type, 2>("Type3", 0),
                BindAt<&CMovingAverageParams::type, 3>("Type4", 0)},
     .plots = {{"MA1", kRed, 0, 1, 2},
               {"MA2", kBlue, 0, 1, 2},
               {"MA3", kGreen, 0, 1, 2},
               {"MA4", kYellow, 0, 1, 2}}},
    {.name = "Stochastic",
     .objectName = "Stochastic",
     .make = MakeKind<CStochastic>,
     .paramCount = 5,
     .params = {Bind<&CStochasticParams::fastKL>("FastKL", 8),
                Bind<&CStochasticParams::fastDL>("FastDL", 3),
                Bind<&CStochasticParams::slowKL>("SlowKL", 3),
                Bind<&CStochasticParams::buyZone>("BuyZone", 20),
                Bind<&CStochasticParams::sellZone>("SellZone", 80)},
     .plots = {{"SlowK", kRed, 0, 1, 3},
               {"SlowD", kBlue, 0, 1, 3},
               {"BuyZone", kBlue, 0, 1, 3},
               {"SellZone", kRed, 0, 1, 3}},
     .pane = 1},
    {.name = "Volume",
     .objectName = "Volume",
     .make = MakeKind<CVolumeIndicator>,
     .paramCount = 0,
     .plots = {{"Volume", kRed, 2, 1, 3}, kNoPlot, kNoPlot, kNoPlot},
     .pane = 1},
    {.name = "Exponential Average",
     .objectName = "Exponential Average",
     .make = MakeKind<CExponentialAverage>,
     .paramCount = 1,
     .params = {Bind<&CExponentialAverageParams::length>("Length", 10)},
     .plots = {{"XMA", kRed, 0, 1, 3}, kNoPlot, kNoPlot, kNoPlot}},
    {.name = "MACD",
     .objectName = "MACD",
     .make = MakeKind<CMacd>,
     .paramCount = 3,
     .params = {Bind<&CMacdParams::fastXA>("FastXA", 12), Bind<&CMacdParams::slowXA>("SlowXA", 26),
                Bind<&CMacdParams::macdMA>("MACDMA", 9)},
     .plots = {{"Zero Ref", kCyan, 0, 1, 3},
               {"MACD", kRed, 0, 1, 3},
               {"MACDAvg", kBlue, 0, 1, 3},
               kNoPlot},
     .pane = 1},
    {.name = "PercentR",
     .objectName = "PercentR",
     .make = MakeKind<CPercentR>,
     .paramCount = 3,
     .params = {Bind<&CZoneOscillatorParams::length>("Length", 14),
                Bind<&CZoneOscillatorParams::buyZone>("BuyZone", 20),
                Bind<&CZoneOscillatorParams::sellZone>("SellZone", 80)},
     .plots =
         {{"%R", kRed, 0, 1, 3}, {"BuyZone", kBlue, 0, 1, 3}, {"SellZone", kRed, 0, 1, 3}, kNoPlot},
     .pane = 1},
    {.name = "RSI",
     .objectName = "RSI",
     .make = MakeKind<CRsi>,
     .paramCount = 3,
     .params = {Bind<&CZoneOscillatorParams::length>("Length", 14),
                Bind<&CZoneOscillatorParams::buyZone>("BuyZone", 20),
                Bind<&CZoneOscillatorParams::sellZone>("SellZone", 80)},
     .plots = {{"RSI", kRed, 0, 1, 3},
               {"BuyZone", kBlue, 0, 1, 3},
               {"SellZone", kRed, 0, 1, 3},
               kNoPlot},
     .pane = 1},
    {.name = "Weighted Average",
     .objectName = "Weighted Average",
     .make = MakeKind<CWeightedAverage>,
     .paramCount = 1,
     .params = {Bind<&CWeightedAverageParams::length>("Length", 10)},
     .plots = {{"WMA", kRed, 0, 1, 3}, kNoPlot, kNoPlot, kNoPlot}},
    {.name = "Bollinger Bands",
     .objectName = "Bolinger Bands",
     .make = MakeKind<CBollingerBands>,
     .paramCount = 5,
     .params = {Bind<&CBollingerParams::priceType>("PriceType", 0),
                Bind<&CBollingerParams::length>("Length", 20),
                Bind<&CBollingerParams::numDevsUp>("NumDevsUp", 2.0),
                Bind<&CBollingerParams::numDevsDn>("NumDevsDn", -2.0),
                Bind<&CBollingerParams::displace>("Displace", 0)},
     .plots = {{"LowerBand", kRed, 0, 1, 3},
               {"UpperBand", kBlue, 0, 1, 3},
               {"MidLine", kGreen, 0, 1, 3},
               kNoPlot},
     .hasAlert = true},
    {.name = "Veltrix13",
     .objectName = "Veltrix13",
     .make = MakeTradeSignal13,
     .paramCount = 3,
     .params = {{"RISK", I, 4}, {"MONYRISK", F, 2.0}, {"DEVIATION", F, 0.0}},
     .plots = {{"BarUP", kBlue, 3, 1, 1},
               {"BarDN", kRed, 3, 1, 1},
               {"BuyStop", kBlue, 1, 0, 2},
               {"SellStop", kRed, 1, 0, 2}}},
};

// The kind without a settings record keeps its row here, outside the table: the band
// parameters and the price types of its two bands. It is made by name only.
using SR = CSupportResistanceParams;
// &SR::priceType and the other four inherited fields name members of CBollingerParams, so their
// member pointers carry that class; they pass SR explicitly, while PriceType1 and PriceType2 are
// declared in SR itself.
const CIndicatorKind kSupportResistanceKind = {
    .name = kSupportResistanceName,
    .objectName = kSupportResistanceName,
    .make = MakeKind<CSupportResistance>,
    .paramCount = 7,
    .params = {Bind<&SR::priceType, SR>("PriceType", 3), Bind<&SR::length, SR>("Length", 20),
               Bind<&SR::numDevsUp, SR>("NumDevsUp", 1.5),
               Bind<&SR::numDevsDn, SR>("NumDevsDn", -1.5), Bind<&SR::displace, SR>("Displace", 0),
               Bind<&SR::priceType1>("PriceType1", 0), Bind<&SR::priceType2>("PriceType2", 0)},
};

}  // namespace

// No bounds check: index must lie in 0 ... kIndicatorKindCount - 1, as returned by
// FindIndicatorKind or kept as a stored kind index.
const CIndicatorKind& IndicatorKind(int index) {
  return kKinds[index];
}

// Matches by factory pointer, trying every table row before the outside row, so when two rows
// share a factory the earlier row is returned; an unknown factory gets a static, value-initialized
// row.
const CIndicatorKind& KindRowOf(IndicatorMaker make) {
  for (const CIndicatorKind& kind : kKinds) {
    if (kind.make == make) return kind;
  }
  if (make == kSupportResistanceKind.make) return kSupportResistanceKind;
  static const CIndicatorKind kNoRow{};
  return kNoRow;
}

void ReadBoundParameters(const std::vector<CIndicatorParam>& params, const CIndicatorKind& row,
                         void* block, const void* blockTag) {
  // Every entry of the row is tested against every parameter, so a later parameter with the same
  // key overwrites the value of an earlier one. Entries whose read is null, and entries bound to a
  // block other than blockTag, are skipped; this lets one row hold the fields of more than one
  // block, each block read in its own call. The cost is the parameter count times paramCount.
  for (const CIndicatorParam& param : params) {
    for (int i = 0; i < row.paramCount; ++i) {
      const CParamDefault& def = row.params[i];
      if (def.read != nullptr && def.block == blockTag && param.m_name == def.key) {
        def.read(param, block);
      }
    }
  }
}

// One numeric default serves every kind: a flag is true when the value is nonzero, a float row is
// cast to float and an integer row to int32_t, so {"RISK", I, 4} gives m_int 4 and {"MONYRISK", F,
// 2.0} gives m_float 2.0. A string or unknown kind keeps its default-constructed fields.
CIndicatorParam ParamFromDefault(const CParamDefault& def) {
  CIndicatorParam param;
  param.m_kind = def.kind;
  param.m_name = def.key;
  switch (def.kind) {
    case INDPARAM_BOOL:
      param.m_bool = def.value != 0;
      break;
    case INDPARAM_FLOAT:
      param.m_float = static_cast<float>(def.value);
      break;
    case INDPARAM_INT:
      param.m_int = static_cast<int32_t>(def.value);
      break;
    default:
      break;
  }
  return param;
}

// The lookup is by exact display name; the support/resistance name is tried only after the table
// misses, and any other name yields an empty list. Parameters come out in row order, with the same
// count as the row's paramCount.
std::vector<CIndicatorParam> FactoryParameters(const std::string& kindName) {
  std::vector<CIndicatorParam> params;
  const int index = FindIndicatorKind(kindName);
  if (index >= 0) {
    const CIndicatorKind& kind = kKinds[index];
    for (int i = 0; i < kind.paramCount; ++i) params.push_back(ParamFromDefault(kind.params[i]));
  } else if (kindName == kSupportResistanceName) {
    for (int i = 0; i < kSupportResistanceKind.paramCount; ++i) {
      params.push_back(ParamFromDefault(kSupportResistanceKind.params[i]));
    }
  }
  return params;
}

// Compares against name, not objectName, exactly and case-sensitively, and returns the first match
// or -1. The indicator CreateIndicator makes is named with objectName, which need not equal name,
// as the Bollinger row shows.
int FindIndicatorKind(const std::string& name) {
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    if (name == kKinds[i].name) return i;
  }
  return -1;
}

namespace {

// Unequal lengths return false before any character is compared; the bytes are passed to tolower
// as unsigned char, since passing a negative char value other than EOF is undefined behavior.
bool SameIgnoringCase(const std::string& a, const char* b) {
  const std::string other = b;
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(other[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns the table's own spelling, so "moving average" becomes "Moving Average"; the
// support/resistance name is accepted only when withSupportResistance is set, and no match gives
// an empty string.
std::string KindNameIgnoringCase(const std::string& name, bool withSupportResistance) {
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    if (SameIgnoringCase(name, kKinds[i].name)) return kKinds[i].name;
  }
  if (withSupportResistance && SameIgnoringCase(name, kSupportResistanceName)) {
    return kSupportResistanceName;
  }
  return std::string();
}

// Names are joined in kind-index order with ", " between them and nothing after the last; the
// support/resistance name is added at the end only when asked for.
std::string KnownKindNames(bool withSupportResistance) {
  std::string names;
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    if (i > 0) names += ", ";
    names += kKinds[i].name;
  }
  if (withSupportResistance) names += std::string(", ") + kSupportResistanceName;
  return names;
}

// Lower bounds for integer length keys. Length2 ... Length4 may be 0 because a moving-average line
// of length 0 is off, while Length1 and the remaining keys need at least 1. A key that is not
// listed, including every float and flag key, has no bound and gives nullopt. "Length" is shared
// by several kinds and gets the same bound in all of them.
std::optional<int32_t> LeastParamValue(const std::string& key) {
  static constexpr struct {
    const char* key;
    int32_t least;
  } kLeast[] = {
      {"Length", 1}, {"Length1", 1}, {"Length2", 0}, {"Length3", 0}, {"Length4", 0}, {"FastKL", 1},
      {"FastDL", 1}, {"SlowKL", 1},  {"FastXA", 1},  {"SlowXA", 1},  {"MACDMA", 1},
  };
  for (const auto& entry : kLeast) {
    if (key == entry.key) return entry.least;
  }
  return std::nullopt;
}

std::unique_ptr<CIndicator> CreateIndicator(const std::string& kindName, CBarSet* barSet,
                                            bool alertEnabled) {
  std::unique_ptr<CIndicator> indicator;
  // Table kinds are tried first, and the support/resistance kind only under its exact name. An
  // unknown name, or a factory that returns null, shows the unhandled-kind message with the name
  // appended and returns null; alerts are set only on an indicator that was made.
  int index = FindIndicatorKind(kindName);
  if (index >= 0) {
    indicator = kKinds[index].make(kKinds[index].objectName, barSet);
  } else if (kindName == kSupportResistanceName) {
    indicator = kSupportResistanceKind.make(kSupportResistanceKind.objectName, barSet);
  }
  if (!indicator) {
    UserPrompts().ShowMessage(kUnhandledIndicatorText + kindName);
    return nullptr;
  }
  indicator->SetAlertEnabled(alertEnabled);
  return indicator;
}

CIndicator* MakeIndicatorFromSettings(CIndicatorSettings& record, int kindIndex, CBarSet* barSet) {
  // record.m_name is looked up as a kind name, exactly as CreateIndicator looks up any name, and
  // the record's nonzero m_alert turns alerts on.
  std::unique_ptr<CIndicator> made = CreateIndicator(record.m_name, barSet, record.m_alert != 0);
  if (!made) return nullptr;
  CIndicator* indicator = made.get();
  // The record keeps a plain pointer. Moving the unique_ptr to the bar set below does not move the
  // object itself, so this pointer and `indicator` stay valid after the transfer.
  record.m_indicator = indicator;
  // The loop stops at kMaxIndicatorParams as well as at m_paramCount, so a stored count larger
  // than the array is never followed. Each AddParameter reads all parameters again, so n
  // parameters cost n full reads.
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    indicator->AddParameter(record.m_params[i]);
  }
  indicator->m_orderExec = record.m_orderExec;
  indicator->m_format = record.m_format;
  // Attaching comes after the parameters, format and order settings are in place, so the bars the
  // set feeds on attach reach an indicator that is already configured; the kind index is set after
  // ownership has moved.
  barSet->AttachIndicator(std::move(made));
  indicator->SetKindIndex(kindIndex);
  return indicator;
}
