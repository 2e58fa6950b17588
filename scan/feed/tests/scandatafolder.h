// The data folder the autoscan feed tests serve with mdcd: the daily sample's dates under the
// symbols S00, S01, ..., each symbol's prices rotated by 3 bars, so the newest bars differ and
// some symbols alert; and the list text of symbols.
#pragma once

#include <string>
#include <vector>

#include "base/tests/tempdir.h"

// Writes SYMBOL.txt for `count` symbols into `dir`; returns the symbols in order.
std::vector<std::string> WriteScanDataFolder(const CTempDir& dir, int count);
// The lines of `text` split at LF.
std::vector<std::string> SplitLines(const std::string& text);
// The first `count` symbols as a list text, each followed by `lineEnd`.
std::string ScanListOf(const std::vector<std::string>& symbols, size_t count,
                       const char* lineEnd = "\r\n");
