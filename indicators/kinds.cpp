#include "indicators/kinds.h"

#include "base/prompts.h"
#include "data/barset.h"
#include "indicators/settings.h"

namespace {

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

constexpr CPlotDefault kNoPlot = {nullptr, 0, 0, 0, 0};

// Indexed by kind index; the order is part of the stored settings.
const CIndicatorKind kKinds[kIndicatorKindCount] = {
    {"VeltrixTS",
     "VeltrixTS",
     MakeTradeSignal,
     13,
     {{"RISK", I, 4},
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
     {{"Buy", kCyan, 1, 2, 2}, {"Sell", kMagenta, 1, 2, 2}, {"Exit", kWhite, 1, 1, 2}, kNoPlot},
     0,
     true,
     true},
    {"Veltrix1",
     "Veltrix1",
     MakeVeltrix1,
     2,
     {{"RISK", I, 3}, {"VLXMODE", I, 2}},
     {{"BarUp", kBlue, 3, 1, 1},
      {"BarDN", kRed, 3, 1, 1},
      {"STCBuy", kYellow, 1, 3, 2},
      {"STCSell", kWhite, 1, 3, 2}},
     0,
     true,
     false},
    {"Veltrix2",
     "Veltrix2",
     MakeVeltrix2,
     2,
     {{"RISK", I, 3}, {"MONYRISK", F, 2.0}},
     {{"BuyStop2", kCyan, 1, 1, 2}, {"SellStop2", kMagenta, 1, 1, 2}, kNoPlot, kNoPlot},
     0,
     false,
     false},
    {"Veltrix3",
     "Veltrix3",
     MakeVeltrix3,
     3,
     {{"RISK", I, 3}, {"MONYRISK", F, 1.5}, {"VLXMODE", I, 1}},
     {{"BuyStop3", kBlue, 1, 0, 2},
      {"SellStop3", kRed, 1, 0, 2},
      {"BOBuy", kCyan, 1, 3, 2},
      {"BOSell", kMagenta, 1, 3, 2}},
     0,
     true,
     false},
    {"Veltrixsig",
     "Veltrixsig",
     MakeVeltrixSig,
     4,
     {{"RISK", I, 3}, {"MONYRISK", F, 1.5}, {"OFFSET", F, 1.0}, {"VLXMODE", I, 7}},
     {{"BuyStop", kBlue, 1, 2, 2}, {"SellStop", kRed, 1, 2, 2}, kNoPlot, kNoPlot},
     0,
     true,
     false},
    {"Moving Average",
     "Moving Average",
     MakeMovingAverage,
     8,
     {{"Length1", I, 10},
      {"Length2", I, 0},
      {"Length3", I, 0},
      {"Length4", I, 0},
      {"Type1", I, 0},
      {"Type2", I, 0},
      {"Type3", I, 0},
      {"Type4", I, 0}},
     {{"MA1", kRed, 0, 1, 2},
      {"MA2", kBlue, 0, 1, 2},
      {"MA3", kGreen, 0, 1, 2},
      {"MA4", kYellow, 0, 1, 2}},
     0,
     false,
     false},
    {"Stochastic",
     "Stochastic",
     MakeStochastic,
     5,
     {{"FastKL", I, 8},
      {"FastDL", I, 3},
      {"SlowKL", I, 3},
      {"BuyZone", I, 20},
      {"SellZone", I, 80}},
     {{"SlowK", kRed, 0, 1, 3},
      {"SlowD", kBlue, 0, 1, 3},
      {"BuyZone", kBlue, 0, 1, 3},
      {"SellZone", kRed, 0, 1, 3}},
     1,
     false,
     false},
    {"Volume",
     "Volume",
     MakeVolume,
     0,
     {},
     {{"Volume", kRed, 2, 1, 3}, kNoPlot, kNoPlot, kNoPlot},
     1,
     false,
     false},
    {"Exponential Average",
     "Exponential Average",
     MakeExponentialAverage,
     1,
     {{"Length", I, 10}},
     {{"XMA", kRed, 0, 1, 3}, kNoPlot, kNoPlot, kNoPlot},
     0,
     false,
     false},
    {"MACD",
     "MACD",
     MakeMacd,
     3,
     {{"FastXA", I, 12}, {"SlowXA", I, 26}, {"MACDMA", I, 9}},
     {{"Zero Ref", kCyan, 0, 1, 3}, {"MACD", kRed, 0, 1, 3}, {"MACDAvg", kBlue, 0, 1, 3}, kNoPlot},
     1,
     false,
     false},
    {"PercentR",
     "PercentR",
     MakePercentR,
     3,
     {{"Length", I, 14}, {"BuyZone", I, 20}, {"SellZone", I, 80}},
     {{"%R", kRed, 0, 1, 3}, {"BuyZone", kBlue, 0, 1, 3}, {"SellZone", kRed, 0, 1, 3}, kNoPlot},
     1,
     false,
     false},
    {"RSI",
     "RSI",
     MakeRsi,
     3,
     {{"Length", I, 14}, {"BuyZone", I, 20}, {"SellZone", I, 80}},
     {{"RSI", kRed, 0, 1, 3}, {"BuyZone", kBlue, 0, 1, 3}, {"SellZone", kRed, 0, 1, 3}, kNoPlot},
     1,
     false,
     false},
    {"Weighted Average",
     "Weighted Average",
     MakeWeightedAverage,
     1,
     {{"Length", I, 10}},
     {{"WMA", kRed, 0, 1, 3}, kNoPlot, kNoPlot, kNoPlot},
     0,
     false,
     false},
    {"Bollinger Bands",
     "Bolinger Bands",
     MakeBollingerBands,
     5,
     {{"PriceType", I, 0},
      {"Length", I, 20},
      {"NumDevsUp", F, 2.0},
      {"NumDevsDn", F, -2.0},
      {"Displace", I, 0}},
     {{"LowerBand", kRed, 0, 1, 3},
      {"UpperBand", kBlue, 0, 1, 3},
      {"MidLine", kGreen, 0, 1, 3},
      kNoPlot},
     0,
     true,
     false},
    {"Veltrix13",
     "Veltrix13",
     MakeTradeSignal13,
     3,
     {{"RISK", I, 4}, {"MONYRISK", F, 2.0}, {"DEVIATION", F, 0.0}},
     {{"BarUP", kBlue, 3, 1, 1},
      {"BarDN", kRed, 3, 1, 1},
      {"BuyStop", kBlue, 1, 0, 2},
      {"SellStop", kRed, 1, 0, 2}},
     0,
     false,
     false},
};

// The kind without a settings record keeps its parameters here: the band parameters and the
// price types of its two bands.
const CParamDefault kSupportResistanceParams[] = {
    {"PriceType", I, 3}, {"Length", I, 20},    {"NumDevsUp", F, 1.5}, {"NumDevsDn", F, -1.5},
    {"Displace", I, 0},  {"PriceType1", I, 0}, {"PriceType2", I, 0},
};

}  // namespace

const CIndicatorKind& IndicatorKind(int index) {
  return kKinds[index];
}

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

std::vector<CIndicatorParam> FactoryParameters(const std::string& kindName) {
  std::vector<CIndicatorParam> params;
  const int index = FindIndicatorKind(kindName);
  if (index >= 0) {
    const CIndicatorKind& kind = kKinds[index];
    for (int i = 0; i < kind.paramCount; ++i) params.push_back(ParamFromDefault(kind.params[i]));
  } else if (kindName == kSupportResistanceName) {
    for (const CParamDefault& def : kSupportResistanceParams) {
      params.push_back(ParamFromDefault(def));
    }
  }
  return params;
}

int FindIndicatorKind(const std::string& name) {
  for (int i = 0; i < kIndicatorKindCount; ++i) {
    if (name == kKinds[i].name) return i;
  }
  return -1;
}

std::unique_ptr<CIndicator> CreateIndicator(const std::string& kindName, CBarSet* barSet,
                                            bool alertEnabled) {
  std::unique_ptr<CIndicator> indicator;
  int index = FindIndicatorKind(kindName);
  if (index >= 0) {
    indicator = kKinds[index].make(kKinds[index].objectName, barSet);
  } else if (kindName == kSupportResistanceName) {
    indicator = MakeSupportResistance(kSupportResistanceName, barSet);
  }
  if (!indicator) {
    UserPrompts().ShowMessage(kUnhandledIndicatorText + kindName);
    return nullptr;
  }
  indicator->SetAlertEnabled(alertEnabled);
  return indicator;
}

CIndicator* MakeIndicatorFromSettings(CIndicatorSettings& record, int kindIndex, CBarSet* barSet) {
  std::unique_ptr<CIndicator> made = CreateIndicator(record.m_name, barSet, record.m_alert != 0);
  if (!made) return nullptr;
  CIndicator* indicator = made.get();
  record.m_indicator = indicator;
  for (int i = 0; i < record.m_paramCount && i < kMaxIndicatorParams; ++i) {
    indicator->AddParameter(record.m_params[i]);
  }
  indicator->m_orderExec = record.m_orderExec;
  indicator->m_format = record.m_format;
  barSet->AttachIndicator(std::move(made));
  indicator->SetKindIndex(kindIndex);
  return indicator;
}
