#include "chart/info/infotext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "chart/info/linecolours.h"
#include "data/barset.h"
#include "indicators/kinds.h"
#include "tradesignal/tradesignal.h"

namespace {

// How the numbers of one bar's text are written.
struct CNumberStyle {
  int decimals = 3;          // of prices and other figures: 4 when the bar's low is below 1
  bool treasury = false;     // prices in points and 32nds
  int treasuryDecimals = 2;  // 3 for the symbols quoted in halves of 32nds
};

CNumberStyle StyleFor(const CInfoBar& info) {
  CNumberStyle style;
  style.decimals = info.bar.low < 1 ? 4 : 3;
  style.treasury = IsTreasurySymbol(info.symbol);
  const std::string head = info.symbol.substr(0, 2);
  style.treasuryDecimals = head == "TY" || head == "ZN" ? 3 : 2;
  return style;
}

// Points and 32nds written as a decimal number: the whole points, then the 32nds as the first
// two decimals (101.5 is 101.16). The fraction is taken to the nearest hundredth, so that a
// price a hair below its 32nd in single precision still counts as that 32nd.
double ToThirtySeconds(double price) {
  const double magnitude = std::fabs(price);
  double whole = std::floor(magnitude);
  long hundredths = std::lround((magnitude - whole) * 100);
  if (hundredths >= 100) {
    whole += 1;
    hundredths = 0;
  }
  const double value = whole + static_cast<double>(hundredths) * 32 * 0.0001;
  return price < 0 ? -value : value;
}

// A treasury price: 32nds with the style's decimals and "^" for the decimal point.
std::string TreasuryPrice(double price, const CNumberStyle& style) {
  std::string text = StrPrintf("%.*f", style.treasuryDecimals, ToThirtySeconds(price));
  std::replace(text.begin(), text.end(), '.', '^');
  return text;
}

// A price of the bar or of a price indicator.
std::string Price(double price, const CNumberStyle& style) {
  if (style.treasury) return TreasuryPrice(price, style);
  return StrPrintf("%.*f", style.decimals, price);
}

// A figure that is not a price (an oscillator, a volume): plain decimals for every symbol.
std::string Figure(double value, const CNumberStyle& style) {
  return StrPrintf("%.*f", style.decimals, value);
}

// Free text (symbol, names) inside the RTF: the three characters RTF gives a meaning to are
// escaped, so a name can never end a group or start a control word.
std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

void AppendHeader(std::string& out) {
  out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\colortbl ;";
  for (const uint32_t colour : LineColours()) {
    int red = static_cast<int>(colour & 0xFF);
    int green = static_cast<int>((colour >> 8) & 0xFF);
    int blue = static_cast<int>((colour >> 16) & 0xFF);
    // White and yellow would vanish on the panel's pale yellow background.
    if (colour == RgbColour(255, 255, 255)) {
      red = green = blue = 128;
    } else if (colour == RgbColour(255, 255, 0)) {
      red = green = 204;
      blue = 0;
    }
    out += StrPrintf("\\red%d\\green%d\\blue%d;", red, green, blue);
  }
  out += "}";
}

// The symbol and the ten bar lines, each line padded with blanks to two more than the longest
// of the date, close, change, volume, high, low and open lines.
void AppendBarLines(const CInfoBar& info, const CNumberStyle& style, std::string& out) {
  const CBar& bar = info.bar;
  const std::string date = "Date " + FormatLocalTime(bar.time, "%m/%d/%Y %H:%M:%S");
  const std::string number = StrPrintf("Bar No. = %d", info.index);
  const std::string close = "\\b Close = " + Price(bar.close, style) + "\\b0 ";
  const std::string bid = "Bid = " + Price(bar.bid, style);
  const std::string ask = "Ask = " + Price(bar.ask, style);
  const std::string change =
      info.up
          ? StrPrintf("Change = \\cf%d +", info.upColour) + Price(info.change, style) + "\\cf0"
          : StrPrintf("Change = \\cf%d ", info.downColour) + Price(info.change, style) + "\\cf0";
  const std::string volume = StrPrintf("Volume = %d", bar.volume);
  const std::string high = "High = " + Price(bar.high, style);
  const std::string low = "Low = " + Price(bar.low, style);
  const std::string open = "Open = " + Price(bar.open, style);

  size_t width = 0;
  for (const std::string* line : {&date, &volume, &high, &low, &open, &close, &change}) {
    width = std::max(width, line->size());
  }
  width += 2;
  out += "\\b\\fs20 " + Escaped(info.symbol) + "\\b0\\fs16\\par\\par ";
  bool first = true;
  for (const std::string* line :
       {&date, &number, &close, &bid, &ask, &change, &volume, &high, &low, &open}) {
    if (!first) out += "\\par ";
    first = false;
    out += *line;
    if (line->size() < width) out.append(width - line->size(), ' ');
  }
}

// A level text of the trade signal ("101.2500+", "99.8000-ATE"): the number and what follows
// it. The sign right after the number tells the side: "+" is shown in the up colour.
struct CLevelText {
  double number = 0;
  std::string suffix;
};
CLevelText SplitLevelText(const std::string& text) {
  CLevelText level;
  const char* begin = text.c_str();
  char* end = nullptr;
  level.number = std::strtod(begin, &end);
  level.suffix = text.substr(static_cast<size_t>(end - begin));
  return level;
}

void AppendLevel(const CInfoBar& info, const CNumberStyle& style, const char* label,
                 const std::string& text, std::string& out) {
  if (text.empty()) return;
  const CLevelText level = SplitLevelText(text);
  const int colour = level.suffix.rfind('+', 0) == 0 ? info.upColour : info.downColour;
  const std::string shown =
      style.treasury ? TreasuryPrice(level.number, style) + Escaped(level.suffix) : Escaped(text);
  out += StrPrintf("\\par\\cf%d     %s= \\cf%d ", colour, label, colour) + shown + "\\cf0 ";
}

void AppendChangePrice(const CInfoBar& info, const CNumberStyle& style, const char* side,
                       int colour, float price, std::string& out) {
  if (price == 0) return;
  const std::string shown =
      style.treasury ? TreasuryPrice(price, style) : StrPrintf("%.4f", static_cast<double>(price));
  out += StrPrintf("\\par     Will change to \\cf%d %s\\cf0  at = ", colour, side) + shown;
}

void AppendSignal(const CInfoBar& info, const CNumberStyle& style, const CInfoSignal& signal,
                  std::string& out) {
  if (signal.tspc) {
    out += StrPrintf("\\par     TSPC = %d", *signal.tspc);
    out += StrPrintf("\\par     DEVIATION = %f", static_cast<double>(signal.deviation));
  }
  // The labels carry their padding so that the two "=" line up.
  AppendLevel(info, style, "TPLP\\cf0  ", signal.floorText, out);
  AppendLevel(info, style, "TEP\\cf0   ", signal.trailText, out);
  AppendChangePrice(info, style, "BUY", info.upColour, signal.buyChangePrice, out);
  AppendChangePrice(info, style, "SELL", info.downColour, signal.sellChangePrice, out);
}

void AppendIndicator(const CInfoBar& info, const CNumberStyle& style,
                     const CInfoIndicator& indicator, std::string& out) {
  out += "\\par\\b\\i " + Escaped(indicator.name) + "\\b0\\i0 ";
  for (const CInfoPlot& plot : indicator.plots) {
    const std::string value =
        indicator.prices ? Price(plot.value, style) : Figure(plot.value, style);
    out += StrPrintf("\\par     \\cf%d ", plot.colour) + Escaped(plot.name) +
           StrPrintf("\\cf0  = \\cf%d ", plot.colour) + value + "\\cf0 ";
  }
  if (indicator.signal) AppendSignal(info, style, *indicator.signal, out);
}

// The trade signal's additions at bar `index` of a set whose newest bar is `newest`.
CInfoSignal CollectSignal(const CTradeSignalIndicator& signal, int index, int newest) {
  CInfoSignal info;
  if (const CHistSnapshot* snapshot = signal.Snapshot(index)) {
    info.tspc = snapshot->m_tspc;
    info.deviation = snapshot->m_deviation;
  }
  if (index < signal.GetResultCount()) {
    const CTradeSignalBar& record = signal.Record(index);
    info.floorText = record.FloorText();
    info.trailText = record.TrailText();
  }
  if (index == newest) {
    info.buyChangePrice = signal.BuyChangePrice();
    info.sellChangePrice = signal.SellChangePrice();
  }
  return info;
}

}  // namespace

bool IsTreasurySymbol(const std::string& symbol) {
  if (symbol.size() < 2) return false;
  const std::string head = symbol.substr(0, 2);
  for (const char* prefix : {"US", "TY", "FV", "TV", "ZB", "ZN", "ZF", "ZU"}) {
    if (head == prefix) return true;
  }
  return false;
}

std::optional<CInfoBar> CollectInfoBar(const CInfoChart& chart, int index) {
  if (chart.barSet == nullptr || index < 0 || index >= chart.barSet->GetCount()) {
    return std::nullopt;
  }
  const CBarSet& set = *chart.barSet;
  CInfoBar info;
  info.symbol = chart.symbol;
  info.index = index;
  info.bar = set.GetBar(index);
  if (index > 0) {
    const float previous = set.GetBar(index - 1).close;
    info.change = info.bar.close - previous;
    info.up = info.bar.close > previous;
  }
  if (chart.settings == nullptr) return info;

  const CIndicatorSettingsTable& settings = *chart.settings;
  const CIndicatorSettings& second = settings[kTradeSignal13KindIndex];
  info.upColour = LineColourNumber(second.m_plots[0].m_colour);
  info.downColour = LineColourNumber(second.m_plots[1].m_colour);
  for (int kind = 0; kind < kIndicatorKindCount; ++kind) {
    const CIndicatorSettings& record = settings[kind];
    if (!record.m_inserted || record.m_indicator == nullptr) continue;
    const CIndicator& indicator = *record.m_indicator;
    CInfoIndicator section;
    section.name = indicator.GetName();
    section.prices = IndicatorKind(kind).pane == 0;
    if (const CIndicatorBar* result = indicator.GetBar(index)) {
      for (int p = 0; p < kMaxIndicatorPlots; ++p) {
        if (!record.m_plotUsed[p] || !result->m_draw[p]) continue;
        section.plots.push_back({record.m_plots[p].m_name,
                                 LineColourNumber(record.m_plots[p].m_colour), result->m_value[p]});
      }
    }
    if (kind == kTradeSignalKindIndex) {
      if (const auto* signal = dynamic_cast<const CTradeSignalIndicator*>(&indicator)) {
        section.signal = CollectSignal(*signal, index, set.GetCount() - 1);
      }
    }
    info.indicators.push_back(std::move(section));
  }
  return info;
}

std::string FormatInfoText(const CInfoBar& info) {
  const CNumberStyle style = StyleFor(info);
  std::string out;
  out.reserve(1024);
  AppendHeader(out);
  AppendBarLines(info, style, out);
  for (const CInfoIndicator& indicator : info.indicators) {
    AppendIndicator(info, style, indicator, out);
  }
  out += "}";
  return out;
}

std::string BuildInfoText(const CInfoChart& chart, int index) {
  const std::optional<CInfoBar> info = CollectInfoBar(chart, index);
  return info ? FormatInfoText(*info) : std::string();
}
