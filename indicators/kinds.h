// The one table of indicator kinds: name, object name, factory, parameters with their factory
// values, plots with their factory formats, pane and alert. It drives CreateIndicator, the
// application's settings records and the dialogs. Read-only; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "indicators/indicator.h"

class CBarSet;
struct CIndicatorSettings;

using IndicatorMaker = std::unique_ptr<CIndicator> (*)(std::string name, CBarSet* barSet);

struct CParamDefault {
  const char* key;
  int32_t kind;  // IndParamKind
  double value;  // the number, or 0/1 for a flag
};

struct CPlotDefault {
  const char* name;  // null for a plot the kind does not have
  uint32_t colour;   // 24-bit RGB, red in the low byte
  int32_t style;     // 0 Line, 1 Point, 2 Histogram, 3 Bar, 4 Cross
  int32_t weight;
  int32_t paintKind;  // 1 bar paint only; 2 and 3 never a bar paint
};

struct CIndicatorKind {
  const char* name;        // the kind name, as settings and dialogs show it
  const char* objectName;  // the name the indicator object is given
  IndicatorMaker make;
  int32_t paramCount;
  CParamDefault params[13];
  CPlotDefault plots[4];
  int32_t pane = 0;  // 0 is the price pane
  bool hasAlert = false;
  bool alertOn = false;  // the factory setting of the alert
};

inline constexpr int kIndicatorKindCount = 15;
inline constexpr int kTradeSignalKindIndex = 0;     // "VeltrixTS"
inline constexpr int kTradeSignal13KindIndex = 14;  // "Veltrix13"
inline constexpr int kListedKindCount = 14;         // kinds offered in lists: 0 to 13
inline constexpr int kTsModeParamIndex = 3;         // position of TSMODE in VeltrixTS's list

inline constexpr const char* kSupportResistanceName = "Support/Resistance";
inline constexpr const char* kUnhandledIndicatorText = "Internal error:\nUnhandled indicator ";

const CIndicatorKind& IndicatorKind(int index);
// A factory parameter as a typed parameter.
CIndicatorParam ParamFromDefault(const CParamDefault& def);
// The factory parameters of a kind name (a table name or "Support/Resistance"), in order;
// empty for an unknown name.
std::vector<CIndicatorParam> FactoryParameters(const std::string& kindName);
// The table index of a kind name (exact, case-sensitive), or -1.
int FindIndicatorKind(const std::string& name);

// Makes the indicator of a kind name (a table name or "Support/Resistance") over `barSet`, not
// yet attached. An unknown name shows the internal-error message and gives null.
std::unique_ptr<CIndicator> CreateIndicator(const std::string& kindName, CBarSet* barSet,
                                            bool alertEnabled);

// Makes the indicator of a settings record, adds its parameters and blocks, attaches it to
// `barSet` (which computes it) and records it in `record.m_indicator`. Null when the kind is
// unknown.
CIndicator* MakeIndicatorFromSettings(CIndicatorSettings& record, int kindIndex, CBarSet* barSet);

// The factories of the kinds (one per kind file).
std::unique_ptr<CIndicator> MakeMovingAverage(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeStochastic(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeVolume(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeExponentialAverage(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeMacd(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakePercentR(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeRsi(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeWeightedAverage(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeBollingerBands(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeSupportResistance(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeVeltrix1(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeVeltrix2(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeVeltrix3(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeVeltrixSig(std::string name, CBarSet* barSet);
// The trade signal kinds (tradesignal/).
std::unique_ptr<CIndicator> MakeTradeSignal(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeTradeSignal13(std::string name, CBarSet* barSet);
