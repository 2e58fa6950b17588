/*
 * Converts the panel's RTF to HTML in one pass. Step reads a character at a time, copies and
 * restores the character format at braces, sends control words through ControlWord and Apply, and
 * sends text through Text. The colour table is read as an ordinary group in which each ';' adds an
 * entry that later \cf numbers index. Text reuses or opens a styled span through OpenRun, which
 * caches the style of the last format it saw. CloseRun ends that span at line breaks and at the
 * end. A converter keeps its state, so each one is used only once.
 */
#include "chart/info/rtfhtml.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "base/strprintf.h"

namespace {

// The character format of a group; a nested group starts with its parent's.
struct CRtfFormat {
  bool bold = false;
  bool italic = false;
  int colour = 0;      // \cf: 0 the default colour
  int halfPoints = 0;  // \fs: 0 the default size
  bool skip = false;   // inside a destination whose text is not shown
  // Set by \colortbl. While it is on, text only counts ';' and control words go to TableWord.
  bool colourTable = false;

  bool operator==(const CRtfFormat&) const = default;
};

// Code page 1252's characters 0x80 to 0x9F (0 where it has none), as Unicode.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes. Codes that reach it are bytes or table values below 0x10000, so no
// four-byte form is needed. For example, 0xE9 gives C3 A9.
void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Returns -1 for anything that is not a hex digit, so callers stop at the first such character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class CRtfToHtml {
 public:
  explicit CRtfToHtml(std::string_view rtf) : m_rtf(rtf) {}

  std::string Convert() {
    m_out = "<div style=\"white-space:pre\">";
    while (m_at < m_rtf.size() && !m_ended) Step();
    // An unclosed group can leave a span open, so it is closed here before the div ends.
    CloseRun();
    m_out += "</div>";
    return m_out;
  }

 private:
  void Step() {
    const char c = m_rtf[m_at++];
    switch (c) {
      case '{':
        // The nested group starts with a copy of the current format, and EndGroup restores this
        // copy.
        m_stack.push_back(m_format);
        // Lets a \* that comes straight after this brace mark the group as a skipped destination.
        m_groupStart = true;
        return;
      case '}':
        EndGroup();
        return;
      case '\\':
        ControlWord();
        return;
      case '\r':
      // Raw line ends in the file are not text. Breaks come only from \par and \line.
      case '\n':
        return;
      default:
        m_groupStart = false;
        Text(static_cast<unsigned char>(c));
    }
  }

  void EndGroup() {
    m_groupStart = false;
    if (m_stack.empty()) {
      m_ended = true;  // an unbalanced "}": what follows belongs to no group
      return;
    }
    // Leaving the colour table group itself: a last entry that has components but no ';' is still
    // added, so '\red1\green2\blue3}' gives #010203.
    if (m_format.colourTable && !m_stack.back().colourTable && m_pending) AddTableColour();
    m_format = m_stack.back();
    m_stack.pop_back();
    if (m_stack.empty()) m_ended = true;  // the document's group is closed
  }

  void ControlWord() {
    // A backslash at the very end of the input is dropped.
    if (m_at >= m_rtf.size()) return;
    const char c = m_rtf[m_at];
    // Read before it is cleared, because only '{\*' marks a skipped destination.
    const bool atGroupStart = m_groupStart;
    m_groupStart = false;
    if (!IsLetter(c)) {
      ++m_at;
      ControlSymbol(c, atGroupStart);
      return;
    }
    const size_t start = m_at;
    while (m_at < m_rtf.size() && IsLetter(m_rtf[m_at])) ++m_at;
    const std::string_view word = m_rtf.substr(start, m_at - start);
    std::optional<int> param;
    bool negative = false;
    if (m_at < m_rtf.size() && m_rtf[m_at] == '-') {
      negative = true;
      ++m_at;
    }
    if (m_at < m_rtf.size() && IsDigit(m_rtf[m_at])) {
      long value = 0;
      while (m_at < m_rtf.size() && IsDigit(m_rtf[m_at])) {
        // Digits after the value reaches a million are read but not added. For example,
        // \fs99999999 gives 9999999, which fits in an int.
        if (value < 1000000) value = value * 10 + (m_rtf[m_at] - '0');
        ++m_at;
      }
      param = static_cast<int>(negative ? -value : value);
    }
    if (m_at < m_rtf.size() && m_rtf[m_at] == ' ') ++m_at;  // the delimiter belongs to the word
    Apply(word, param, atGroupStart);
  }

  void ControlSymbol(char c, bool atGroupStart) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Text(static_cast<unsigned char>(c));
        return;
      case '~':
        // \~ is a non-breaking space, written as U+00A0.
        Text(0xA0);
        return;
      case '\'': {
        // Two hex digits; a cut-off escape is dropped with the digits it has.
        unsigned code = 0;
        int digits = 0;
        for (; digits < 2 && m_at < m_rtf.size() && HexDigit(m_rtf[m_at]) >= 0; ++digits) {
          code = code * 16 + static_cast<unsigned>(HexDigit(m_rtf[m_at++]));
        }
        // Only a full two-digit escape gives a character, so '\'4x' drops the 4 and keeps the x as
        // text.
        if (digits == 2) Text(code);
        return;
      }
      case '*':
        if (atGroupStart) m_format.skip = true;  // a destination the reader may ignore
        return;
      default:
        return;  // \- \_ and line ends: nothing shown
    }
  }

  void Apply(std::string_view word, std::optional<int> param, bool atGroupStart) {
    // A word without a number counts as 1, so \b turns bold on and \b0 turns it off.
    const int value = param.value_or(1);
    if (word == "colortbl") {
      m_format.colourTable = true;
      m_format.skip = true;
      // Components start clear for the table's first entry.
      m_pending = false;
      m_red = m_green = m_blue = 0;
    } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" ||
               word == "header" || word == "footer") {
      m_format.skip = true;
    } else if (m_format.colourTable) {
      TableWord(word, value);
    } else if (word == "b") {
      m_format.bold = value != 0;
    } else if (word == "i") {
      m_format.italic = value != 0;
    } else if (word == "cf") {
      m_format.colour = value;
    } else if (word == "fs") {
      // The value is in half points. Zero or a negative number means the default size.
      m_format.halfPoints = value > 0 ? value : 0;
    } else if (word == "plain") {
      m_format.bold = m_format.italic = false;
      m_format.colour = m_format.halfPoints = 0;
    } else if (word == "par" || word == "line") {
      LineBreak();
    } else if (word == "tab") {
      Text('\t');
    }
  }

  void TableWord(std::string_view word, int value) {
    // Clamped to 0..255 so each component prints as two hex digits; \red300 gives ff.
    const int component = value < 0 ? 0 : value > 255 ? 255 : value;
    if (word == "red") {
      m_red = component;
    } else if (word == "green") {
      m_green = component;
    } else if (word == "blue") {
      m_blue = component;
    } else {
      return;
    }
    // Only a component word marks the entry as having a colour.
    m_pending = true;
  }

  // A ";" of the colour table ends one entry; an entry without components is the default.
  void AddTableColour() {
    // An entry without components is stored as nullopt, so a \cf that points at it keeps the
    // default colour. For example, ';;' makes entries 0 and 1 both default.
    m_colours.push_back(
        m_pending ? std::optional<std::string>(StrPrintf("#%02x%02x%02x", m_red, m_green, m_blue))
                  : std::nullopt);
    m_pending = false;
    m_red = m_green = m_blue = 0;
    // A new entry can change what the current \cf resolves to, so the cached style must be built
    // again.
    m_styleKnown = false;
  }

  void Text(unsigned code) {
    if (m_format.colourTable) {
      // Inside the table, ';' ends an entry and all other text is ignored.
      if (code == ';') AddTableColour();
      return;
    }
    if (m_format.skip) return;
    // The run is opened before escaping, so escaped characters land in the right span too.
    OpenRun();
    switch (code) {
      case '&':
        m_out += "&amp;";
        return;
      case '<':
        m_out += "&lt;";
        return;
      case '>':
        m_out += "&gt;";
        return;
      case '"':
        m_out += "&quot;";
        return;
      default:
        break;
    }
    // Bytes 0x80 to 0x9F are read as code page 1252, and one with no character there is dropped
    // (\'81 gives nothing). Every other code is already its Unicode value.
    if (code >= 0x80 && code < 0xA0) {
      if (kCp1252High[code - 0x80] == 0) return;
      code = kCp1252High[code - 0x80];
    }
    AppendUtf8(code, m_out);
  }

  void LineBreak() {
    if (m_format.skip) return;
    // A break ends the span, and the next character opens it again.
    CloseRun();
    m_out += "<br>";
  }

  // The style of the current format; empty for plain text.
  std::string Style() const {
    std::string style;
    if (m_format.bold) style += "font-weight:bold;";
    if (m_format.italic) style += "font-style:italic;";
    const int colour = m_format.colour;
    // Entry 0, numbers past the table and entries stored without components all keep the default
    // colour.
    if (colour > 0 && colour < static_cast<int>(m_colours.size()) && m_colours[colour]) {
      style += "color:" + *m_colours[colour] + ";";
    }
    if (m_format.halfPoints > 0) {
      // Converts half points to points: 17 gives 8.5pt and 16 gives 8pt.
      style += m_format.halfPoints % 2 ? StrPrintf("font-size:%d.5pt;", m_format.halfPoints / 2)
                                       : StrPrintf("font-size:%dpt;", m_format.halfPoints / 2);
    }
    return style;
  }

  void OpenRun() {
    // Most characters continue the run before them: the style is made again only when the
    // format changed.
    if (!m_styleKnown || !(m_format == m_styleFormat)) {
      m_style = Style();
      m_styleFormat = m_format;
      m_styleKnown = true;
    }
    const std::string& style = m_style;
    // Neighbouring characters with the same style stay in one span.
    if (m_runOpen && style == m_runStyle) return;
    CloseRun();
    // Plain text is written without a span.
    if (style.empty()) return;
    // The last ';' is cut, so 'font-weight:bold;' becomes style="font-weight:bold".
    m_out += "<span style=\"" + style.substr(0, style.size() - 1) + "\">";
    m_runOpen = true;
    m_runStyle = style;
  }

  void CloseRun() {
    if (!m_runOpen) return;
    m_out += "</span>";
    m_runOpen = false;
    m_runStyle.clear();
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view m_rtf;
  size_t m_at = 0;
  bool m_ended = false;
  bool m_groupStart = false;
  std::string m_out;
  CRtfFormat m_format;
  // Formats of the enclosing groups. Its size is the nesting depth, and emptying it ends the
  // document.
  std::vector<CRtfFormat> m_stack;
  // The colour table: entry 0 (and any entry without components) is the default colour.
  std::vector<std::optional<std::string>> m_colours;
  // Whether the colour table entry being read has seen a component yet.
  bool m_pending = false;
  int m_red = 0;
  int m_green = 0;
  int m_blue = 0;
  // Whether m_out ends inside a span, and that span's style.
  bool m_runOpen = false;
  std::string m_runStyle;
  // Whether m_style is still the style of m_styleFormat. AddTableColour clears it.
  bool m_styleKnown = false;
  CRtfFormat m_styleFormat;
  std::string m_style;
};

}  // namespace

std::string RtfToHtml(std::string_view rtf) {
  // Builds a new converter for each call, because a converter's position and output are never
  // reset.
  return CRtfToHtml(rtf).Convert();
}
