// The HTML form of the info panel's rich text, for a text box that shows HTML. It reads the
// RTF subset the panel writes: groups, the colour table, \b \i (with 0 to end them), \cfN, \fsN
// (half points), \par, \line, \tab, the escapes \\ \{ \} and \'hh (code page 1252); other
// destinations (\fonttbl, \stylesheet, \info, \pict and any {\* ...}) are skipped, other control
// words ignored. Never fails: text after an unbalanced "}" is dropped, an unclosed group ends
// with the input. Pure function; any thread.
//
// The HTML is one <div> with white-space:pre (the panel lines up its columns with blanks) that
// holds the text with "<br>" for each paragraph end; each run of text that is not plain is a
// <span> whose style gives its weight, slant, colour and size.
#pragma once

#include <string>
#include <string_view>

std::string RtfToHtml(std::string_view rtf);
