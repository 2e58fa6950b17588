// Chart records for tests: a new chart's record and one with every stored field set to a value
// of its own, so a round trip that drops or swaps any field shows.
#pragma once

#include <cstdio>
#include <string>

#include "chart/record/chartrecord.h"

// ---- bytes written by hand ----

inline std::string Pad(const std::string& text, size_t size) {
  // The result is always exactly `size` bytes: shorter text is filled with NUL bytes and longer
  // text is cut off, e.g. Pad("ab", 4) gives "ab\0\0".
  std::string out = text;
  out.resize(size, '\0');
  return out;
}
// Writes the least significant byte first and goes through the unsigned form, so a negative value
// keeps its two's-complement bits: 0x01020304 gives 04 03 02 01, and -1 gives four 0xFF bytes.
inline std::string Le32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

// A chart record with the given splitter map lines and one view map for all four panes.
inline std::string HandRecord(
    const std::string& splitterLines, const std::string& viewLines,
    const std::string& splitterLine = "#Splitter 4 300 20 120 20 0 0 0 0 1\n") {
  // The splitter header fills a fixed 255-byte block, followed by the caller's map lines and the
  // end marker.
  std::string out = Pad(splitterLine, 255);
  out += splitterLines + "ENDOFMAPPARALIST";
  // Eight binary pane values follow the splitter map. They are fixed and match the numbers after
  // "4" in the default header line; they do not follow a caller-given `splitterLine`.
  for (int32_t v : {300, 20, 120, 20, 0, 0, 0, 0}) out += Le32(v);
  for (int pane = 0; pane < 4; ++pane) {
    // Each pane's map opens with its own ROW line, so the four maps differ even when `viewLines`
    // is shared.
    const std::string map = "ROW=" + std::to_string(pane) + "\n" + viewLines + "ENDOFMAPPARALIST";
    // The Length in each view header is the map's size including the end marker; with empty
    // `viewLines`, pane 0's map is "ROW=0\n" plus the 16-byte marker, so Length is 22.
    out += Pad("#View " + std::to_string(pane) + " Version 1\n Length " +
                   std::to_string(map.size()) + " TYPE 1",
               255);
    out += map;
  }
  return out;
}

// The table gets its defaults from empty format blocks, and the record is built from that table
// and a default request.
inline CChartRecord BlankChartRecord() {
  CIndicatorSettingsTable table;
  InitIndicatorDefaults(table, CFormatBlocks{});
  return NewChartRecord(table, CFormatBlocks{}, CChartRequest{});
}

// snprintf copies at most size - 1 characters and always ends with a NUL, so a text longer than
// the array is cut instead of overrunning it; `size` must be the whole array size.
inline void SetChars(char* chars, size_t size, const std::string& text) {
  std::snprintf(chars, size, "%s", text.c_str());
}

// Every field the record stores, each with a distinct value derived from `seed`. Floats are
// multiples of 1/4 so that six decimals carry them exactly.
inline CChartRecord EveryFieldRecord(int seed) {
  // The counter starts at seed * 100000, and each call to next() returns the incremented value:
  // seed 1 gives 100001, 100002 and so on. Two seeds therefore give disjoint values as long as one
  // record draws fewer than 100000.
  CChartRecord r = BlankChartRecord();
  int n = seed * 100000;
  const auto next = [&] { return ++n; };
  // A quarter of the next counter value, so it always has a fractional part of .0, .25, .5 or .75;
  // for example 100005 gives 25001.25.
  const auto nextFloat = [&] { return float(next()) / 4.0f; };
  for (int u = 0; u < 15; ++u) {
    CIndicatorSettings& s = r.m_indicatorSettings[u];
    s.m_name = "Kind=" + std::to_string(next());  // an "=" travels escaped
    s.m_alert = next();
    s.m_hasAlert = next();
    s.m_inserted = next();
    s.m_listed = next();
    for (int k = 0; k < 4; ++k) {
      s.m_plotUsed[k] = next();
      CIndicatorPlot& p = s.m_plots[k];
      p.m_name = "Plot" + std::to_string(next());
      p.m_colourDefault = uint32_t(next()) | 0x800000u;
      p.m_styleDefault = next();
      p.m_weightDefault = next();
      p.m_colourCustom = uint32_t(next());
      p.m_styleCustom = next();
      p.m_weightCustom = next();
      p.m_colour = uint32_t(next());
      p.m_style = next();
      p.m_weight = next();
      p.m_paintKind = next();
    }
    // The modulo keeps each subgraph in 0..3 and the parameter count in 0..13, one more than the
    // highest index of the 13 parameter slots below.
    s.m_subgraphDefault = next() % 4;
    s.m_subgraphCustom = next() % 4;
    s.m_subgraph = next() % 4;
    s.m_paramCount = next() % 14;
    for (int j = 0; j < 13; ++j) {
      // All three copies of each slot get these four fields in the order factory, custom, current,
      // each copy with its own values. The int is negated so negative values are covered, and the
      // bool follows the counter's parity.
      for (CIndicatorParam* p : {&s.m_paramsDefault[j], &s.m_paramsCustom[j], &s.m_params[j]}) {
        p->m_kind = next();
        p->m_bool = next() % 2 == 0;
        p->m_float = nextFloat();
        p->m_int = -next();
      }
      // Text goes only on the factory and custom copies and the key only on the current copy,
      // matching what DumpRecord says the record stores.
      s.m_paramsDefault[j].m_text = "D" + std::to_string(next());
      s.m_paramsCustom[j].m_text = "C" + std::to_string(next());
      s.m_params[j].m_name = "KEY" + std::to_string(next());
    }
    CMoneyManagementBlock& mm = s.m_format.mm;
    for (int32_t* w :
         {&mm.m_mmEnabled, &mm.m_startBalance, &mm.m_sharesPerUnit, &mm.m_rriMode, &mm.m_rrdMode,
          &mm.m_rriAmount, &mm.m_rrdAmount, &mm.m_reserved7, &mm.m_equityUsage}) {
      *w = next();
    }
    // Both order-execution copies get the leading fields; the fixed-size text fields go through
    // SetChars so long values are cut and not overrun.
    for (OrderExecSettings* oe : {&s.m_orderExec, &s.m_orderExecCustom}) {
      oe->m_enabled = next();
      oe->m_flags = uint8_t(next());
      oe->m_limit = uint8_t(next());
      oe->m_buySlippage = nextFloat();
      oe->m_sellSlippage = nextFloat();
      oe->m_positionKind = next();
      oe->m_positionSize = next();
      oe->m_separateShortSell = next();
      SetChars(oe->m_clientName, sizeof oe->m_clientName, "client" + std::to_string(next()));
      SetChars(oe->m_account, sizeof oe->m_account, "acct" + std::to_string(next()));
      oe->m_otherSymbol = uint8_t(next());
      SetChars(oe->m_tradingSymbol, sizeof oe->m_tradingSymbol, "TS" + std::to_string(next()));
    }
    // The custom copy keeps only the fields before the real-time execution ones.
    OrderExecSettings& oe = s.m_orderExec;
    oe.m_rtMode = next();
    oe.m_damping = next();
    oe.m_dampingSeconds = next();
    oe.m_dampingPercent = nextFloat();
    oe.m_longTrades = next();
    oe.m_shortTrades = next();
  }
  // A record naming the second trade signal kind ends the list; only slot 14 may name it.
  r.m_indicatorSettings[14].m_name = kSecondTradeSignalName;
  r.m_lastVisiblePane = next() % 4;
  // A braced list evaluates its elements left to right, so each pane's first member gets the
  // smaller of its two consecutive values.
  for (CPaneHeight& h : r.m_paneHeights) h = {next(), next()};
  r.m_contractSize = next();
  r.m_calcValue = next();
  for (int pane = 0; pane < 4; ++pane) {
    CChartRequest& q = r.m_views[pane];
    // The row is the pane index and not a counter value, because CSplit forces each view's row to
    // its pane when it builds the views.
    q.m_row = pane;
    q.m_column = next();
    q.m_symbol = "SYM" + std::to_string(next());
    q.m_minutes = next();
    q.m_ticks = next();
    q.m_lastDate = next();
    q.m_dateMode = next();
    // The modulo keeps the interval in 0..4.
    q.m_interval = next() % 5;
    q.m_openHour = next();
    q.m_openMinute = next();
    q.m_closeHour = next();
    q.m_closeMinute = next();
    q.m_style = next();
    q.m_firstDate = -next();
    q.m_barColour = uint32_t(next());
    q.m_barWeight = next();
    q.m_weightIndex = next();
    q.m_daysBackIndex = next();
    q.m_daysBack = next();
    q.m_scrollPosition = next();
    // Kept at 0 because the record does not store the autoscan flag: a record read back has 0
    // here, and DumpRecord still prints the field.
    q.m_autoscan = 0;
    q.m_chartId = next();
    q.m_filterChart = next();
    q.m_filterType = next();
    // The "=" in the directory name is there to exercise the same escaping as the indicator names.
    q.m_filePath = "/data/a=b/file" + std::to_string(next()) + ".txt";
  }
  return r;
}

// Every field a record stores, one per line, for comparing two records with a readable diff.
// Leaves out what the record does not store: the current parameters' text values, the keys
// of the factory and custom parameters, the alert layers, the autoscan flag, the historical
// simulation block and the indicator pointer.
inline std::string DumpRecord(const CChartRecord& r) {
  // Each line is formatted into a 512-byte buffer; snprintf cuts a longer line to fit, so very
  // long text fields appear truncated in the dump.
  std::string out;
  char line[512];
  // A generic variadic lambda, so every call can pass its own mix of ints, doubles and C strings
  // to match its format.
  const auto add = [&](const char* fmt, auto... args) {
    std::snprintf(line, sizeof line, fmt, args...);
    out += line;
    out += '\n';
  };
  for (int u = 0; u < 15; ++u) {
    const CIndicatorSettings& s = r.m_indicatorSettings[u];
    add("%d name=%s alert=%d has=%d ins=%d listed=%d sb=%d/%d/%d np=%d", u, s.m_name.c_str(),
        s.m_alert, s.m_hasAlert, s.m_inserted, s.m_listed, s.m_subgraphDefault, s.m_subgraphCustom,
        s.m_subgraph, s.m_paramCount);
    for (int k = 0; k < 4; ++k) {
      const CIndicatorPlot& p = s.m_plots[k];
      add("%d plot%d used=%d %s %u/%d/%d %u/%d/%d %u/%d/%d pk=%d", u, k, s.m_plotUsed[k],
          p.m_name.c_str(), p.m_colourDefault, p.m_styleDefault, p.m_weightDefault,
          p.m_colourCustom, p.m_styleCustom, p.m_weightCustom, p.m_colour, p.m_style, p.m_weight,
          p.m_paintKind);
    }
    for (int j = 0; j < 13; ++j) {
      const CIndicatorParam& d = s.m_paramsDefault[j];
      const CIndicatorParam& c = s.m_paramsCustom[j];
      const CIndicatorParam& p = s.m_params[j];
      // The factory and custom copies print their text, while the current copy prints its key,
      // because that is what the record stores. Floats print with six decimals, which carry
      // quarters exactly.
      add("%d param%d D %d %s %d %f %d C %d %s %d %f %d P %d %s %d %f %d", u, j, d.m_kind,
          d.m_text.c_str(), int(d.m_bool), double(d.m_float), d.m_int, c.m_kind, c.m_text.c_str(),
          int(c.m_bool), double(c.m_float), c.m_int, p.m_kind, p.m_name.c_str(), int(p.m_bool),
          double(p.m_float), p.m_int);
    }
    const CMoneyManagementBlock& mm = s.m_format.mm;
    add("%d mm %d %d %d %d %d %d %d %d %d", u, mm.m_mmEnabled, mm.m_startBalance,
        mm.m_sharesPerUnit, mm.m_rriMode, mm.m_rrdMode, mm.m_rriAmount, mm.m_rrdAmount,
        mm.m_reserved7, mm.m_equityUsage);
    // Both copies print every field, including the real-time ones that EveryFieldRecord sets only
    // on the first copy, so a stray value in the custom copy would show in the diff.
    for (const OrderExecSettings* oe : {&s.m_orderExec, &s.m_orderExecCustom}) {
      add("%d oe %d %d %d %f %f %d %d %d %s %s %d %s %d %d %d %f %d %d", u, oe->m_enabled,
          oe->m_flags, oe->m_limit, double(oe->m_buySlippage), double(oe->m_sellSlippage),
          oe->m_positionKind, oe->m_positionSize, oe->m_separateShortSell, oe->m_clientName,
          oe->m_account, oe->m_otherSymbol, oe->m_tradingSymbol, oe->m_rtMode, oe->m_damping,
          oe->m_dampingSeconds, double(oe->m_dampingPercent), oe->m_longTrades, oe->m_shortTrades);
    }
  }
  add("mvr=%d nts=%d ltp=%d", r.m_lastVisiblePane, r.m_contractSize, r.m_calcValue);
  for (const CPaneHeight& h : r.m_paneHeights) add("pane %d/%d", h.current, h.minimum);
  for (const CChartRequest& q : r.m_views) {
    add("view row=%d col=%d %s im=%d tbc=%d ld=%d fdr=%d mr=%d %d:%d-%d:%d hr=%d fd=%d cs=%u "
        "ls=%d lsi=%d dbi=%d db=%d cp=%d as=%d id=%d ift=%d ftp=%d fp=%s",
        q.m_row, q.m_column, q.m_symbol.c_str(), q.m_minutes, q.m_ticks, q.m_lastDate, q.m_dateMode,
        q.m_interval, q.m_openHour, q.m_openMinute, q.m_closeHour, q.m_closeMinute, q.m_style,
        q.m_firstDate, q.m_barColour, q.m_barWeight, q.m_weightIndex, q.m_daysBackIndex,
        q.m_daysBack, q.m_scrollPosition, q.m_autoscan, q.m_chartId, q.m_filterChart,
        q.m_filterType, q.m_filePath.c_str());
  }
  return out;
}
