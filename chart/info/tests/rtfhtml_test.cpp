// The HTML form of the info panel's rich text: a table of RTF pieces and the HTML they give.
#include "chart/info/rtfhtml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kOpen = "<div style=\"white-space:pre\">";
const std::string kClose = "</div>";

// A document with a two-colour table (1 red, 2 grey) around `body`.
std::string Doc(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\colortbl ;\\red255\\green0\\blue0;"
         "\\red128\\green128\\blue128;}" +
         body + "}";
}

TEST(RtfToHtml, TableOfPieces) {
  const struct {
    std::string rtf;
    std::string html;
  } cases[] = {
      {Doc("plain"), "plain"},
      {Doc(""), ""},
      // A control word eats one blank after it; further blanks are text.
      {Doc("\\par x"), "<br>x"},
      {Doc("a\\par\\par b"), "a<br><br>b"},
      {Doc("Close  \\par"), "Close  <br>"},
      {Doc("\\b Close = 1.500\\b0  rest"),
       "<span style=\"font-weight:bold\">Close = 1.500</span> rest"},
      {Doc("\\b\\i Name\\b0\\i0 "),
       "<span style=\"font-weight:bold;font-style:italic\">Name</span>"},
      {Doc("Change = \\cf1 +0.500\\cf0"), "Change = <span style=\"color:#ff0000\">+0.500</span>"},
      {Doc("\\cf2 TEP\\cf0   = \\cf2 1.0-\\cf0 "),
       "<span style=\"color:#808080\">TEP</span>  = <span style=\"color:#808080\">1.0-</span>"},
      // Colour 0 and colours beyond the table are the default colour.
      {Doc("\\cf0 a\\cf7 b"), "ab"},
      {Doc("\\b\\fs20 ACME\\b0\\fs16\\par x"),
       "<span style=\"font-weight:bold;font-size:10pt\">ACME</span><br>"
       "<span style=\"font-size:8pt\">x</span>"},
      {Doc("\\fs17 x"), "<span style=\"font-size:8.5pt\">x</span>"},
      // A format ends with its group.
      {Doc("{\\b bold}plain"), "<span style=\"font-weight:bold\">bold</span>plain"},
      // Escapes and the characters HTML gives a meaning to.
      {Doc("\\\\ \\{ \\} <a & \"b\">"), "\\ { } &lt;a &amp; &quot;b&quot;&gt;"},
      {Doc("caf\\'e9 \\'80 \\'81"), "caf\xC3\xA9 \xE2\x82\xAC "},
      {Doc("a\\tab b\\line c"), "a\tb<br>c"},
      // Line ends of the file are not text.
      {Doc("a\r\nb"), "ab"},
      // Destinations that are not shown.
      {Doc("{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}shown"), "shown"},
      {Doc("\\unknown42 x\\plain"), "x"},
      // Nothing after the document's group; an unclosed group ends with the input.
      {Doc("a") + "after", "a"},
      {"{\\rtf1 open \\b bold", "open <span style=\"font-weight:bold\">bold</span>"},
      {"{\\rtf1 a}}b", "a"},
      {"{\\rtf1 trailing\\", "trailing"},
      {"{\\rtf1 \\'4", ""},
      {"{\\rtf1 \\'4x", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RtfToHtml(c.rtf), kOpen + c.html + kClose) << c.rtf;
  }
}

TEST(RtfToHtml, ColourTableEntriesWithoutComponentsAreTheDefault) {
  EXPECT_EQ(RtfToHtml("{\\rtf1{\\colortbl ;;\\red0\\green0\\blue255;}\\cf1 a\\cf2 b}"),
            kOpen + "a<span style=\"color:#0000ff\">b</span>" + kClose);
  // The last entry may lack its ";".
  EXPECT_EQ(RtfToHtml("{\\rtf1{\\colortbl ;\\red1\\green2\\blue3}\\cf1 a}"),
            kOpen + "<span style=\"color:#010203\">a</span>" + kClose);
}

}  // namespace
