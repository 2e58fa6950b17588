// The one table of indicator kinds: name, object name, factory, parameters with their factory
// values and the members they are bound to, plots with their factory formats, pane and alert.
// It drives CreateIndicator, the kinds' reading of their parameters, the application's settings
// records and the dialogs. Read-only; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "indicators/indicator.h"

class CBarSet;
struct CIndicatorSettings;

using IndicatorMaker = std::unique_ptr<CIndicator> (*)(std::string name, CBarSet* barSet);

// Copies one parameter into the member of a kind's parameter struct (`block`) that its key is
// bound to, as TakeParam does.
using ParamReader = void (*)(const CIndicatorParam& param, void* block);

struct CParamDefault {
  const char* key;
  int32_t kind;  // IndParamKind
  double value;  // the number, or 0/1 for a flag
  // The member the key is bound to, and the struct it belongs to; null for the kinds that read
  // their parameters themselves (the trade signal kinds).
  ParamReader read = nullptr;
  const void* block = nullptr;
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
  int32_t paramCount = 0;
  CParamDefault params[13] = {};
  CPlotDefault plots[4] = {};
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
// The kind name (a table name, or "Support/Resistance" when `withSupportResistance`) that
// `name` spells without regard to case; empty when it names none.
std::string KindNameIgnoringCase(const std::string& name, bool withSupportResistance);
// The kind names of the table in order, "Support/Resistance" last when
// `withSupportResistance`, separated by ", ", for a message that lists what may be chosen.
std::string KnownKindNames(bool withSupportResistance);

// The least value a whole-number parameter of the classic kinds takes, by its key: 1 for a
// window length (a window of no bars averages nothing), 0 for the further lengths of Moving
// Average (0 leaves that average out). No least value for any other key.
std::optional<int32_t> LeastParamValue(const std::string& key);

// Makes the indicator of a kind name (a table name or "Support/Resistance") over `barSet`, not
// yet attached. An unknown name shows the internal-error message and gives null.
std::unique_ptr<CIndicator> CreateIndicator(const std::string& kindName, CBarSet* barSet,
                                            bool alertEnabled);

// Makes the indicator of a settings record, adds its parameters and blocks, attaches it to
// `barSet` (which computes it) and records it in `record.m_indicator`. Null when the kind is
// unknown.
CIndicator* MakeIndicatorFromSettings(CIndicatorSettings& record, int kindIndex, CBarSet* barSet);

// The factory of a kind class.
template <class Kind>
std::unique_ptr<CIndicator> MakeKind(std::string name, CBarSet* barSet) {
  return std::make_unique<Kind>(std::move(name), barSet);
}
// The row whose factory is `make`: one of the table, or Support/Resistance's (kept outside the
// table); an empty row for any other factory.
const CIndicatorKind& KindRowOf(IndicatorMaker make);

// --- binding keys to members ---

namespace kindsdetail {
template <class T>
struct MemberTraits;
template <class C, class M>
struct MemberTraits<M C::*> {
  using Class = C;
  using Type = M;
};
// The parameter kind of a member type.
template <class T>
constexpr int32_t ParamKindOf() {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool>,
                "a bound member is an int32_t, a float or a bool");
  if constexpr (std::is_same_v<T, int32_t>) {
    return INDPARAM_INT;
  } else if constexpr (std::is_same_v<T, float>) {
    return INDPARAM_FLOAT;
  } else {
    return INDPARAM_BOOL;
  }
}
// Its address names a parameter struct.
template <class Block>
inline constexpr char kBlockTag = 0;

template <auto Member, class Block>
void ReadMember(const CIndicatorParam& param, void* block) {
  TakeParam(param, &(static_cast<Block*>(block)->*Member));
}
template <auto Member, int Index, class Block>
void ReadMemberAt(const CIndicatorParam& param, void* block) {
  TakeParam(param, &(static_cast<Block*>(block)->*Member)[Index]);
}
}  // namespace kindsdetail

// A table parameter whose key is bound to `Member` of the parameter struct `Block` (by default
// the struct that declares the member); the parameter kind follows from the member's type.
template <auto Member, class Block = typename kindsdetail::MemberTraits<decltype(Member)>::Class>
constexpr CParamDefault Bind(const char* key, double value) {
  using Type = typename kindsdetail::MemberTraits<decltype(Member)>::Type;
  return {key, kindsdetail::ParamKindOf<Type>(), value, &kindsdetail::ReadMember<Member, Block>,
          &kindsdetail::kBlockTag<Block>};
}
// The same for element `Index` of an array member.
template <auto Member, int Index,
          class Block = typename kindsdetail::MemberTraits<decltype(Member)>::Class>
constexpr CParamDefault BindAt(const char* key, double value) {
  using Type = std::remove_extent_t<typename kindsdetail::MemberTraits<decltype(Member)>::Type>;
  return {key, kindsdetail::ParamKindOf<Type>(), value,
          &kindsdetail::ReadMemberAt<Member, Index, Block>, &kindsdetail::kBlockTag<Block>};
}

// Copies `params` into `*block` through the bindings of `row`, parameter by parameter in order:
// each one sets the member its key is bound to (ReadParam's rules); other keys are ignored.
void ReadBoundParameters(const std::vector<CIndicatorParam>& params, const CIndicatorKind& row,
                         void* block, const void* blockTag);
template <class Block>
void ReadBoundParameters(const std::vector<CIndicatorParam>& params, const CIndicatorKind& row,
                         Block* block) {
  ReadBoundParameters(params, row, block, &kindsdetail::kBlockTag<Block>);
}

// A kind whose parameters are one struct, read through the bindings of the kind's row (found by
// the kind's factory, so a kind made directly reads the same keys). `Self` is the kind class.
template <class Bar, class P, class Self>
class CBoundIndicatorOf : public CIndicatorOf<Bar> {
 public:
  using CIndicatorOf<Bar>::CIndicatorOf;

  void ReadParameters() final {
    ReadBoundParameters(this->m_params, Row(), &m_p);
    AfterParametersRead();
  }
  const P& Params() const { return m_p; }

  static const CIndicatorKind& Row() {
    static const CIndicatorKind& row = KindRowOf(&MakeKind<Self>);
    return row;
  }

 protected:
  // Checks or derives what the parameters leave open.
  virtual void AfterParametersRead() {}

  P m_p;
};

// The trade signal kinds (tradesignal/).
std::unique_ptr<CIndicator> MakeTradeSignal(std::string name, CBarSet* barSet);
std::unique_ptr<CIndicator> MakeTradeSignal13(std::string name, CBarSet* barSet);
