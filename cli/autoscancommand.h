// veltrix-cli autoscan LISTFILE [--weekly] [--days N] [--last-date YYYYMMDD] [--kinds NAME,...]
//                               [--auto-select] [--threads N] [--timeout SECONDS] [--data DIR]
//                               [--server HOST:PORT] [--user U] [--password-file F]
// Runs the autoscan over the symbols of a list file without windows: the history through the
// real feed (or, with --data, from the daily bar files of a folder), the chosen indicator kinds
// attached to each symbol's bars. Prints the results window's rows, with --auto-select each
// symbol's chosen TSPC, one "refused: SYMBOL reason" line per symbol that got no bars, and
// "Scanned: N symbols, M alerts".
//
// veltrix-cli portfolio LISTFILE [the same options]
// The same scan with Auto Select, then the portfolio profit test over the scanned symbols: one
// line per symbol with its chosen TSPC and report figures, then the portfolio totals.
// Main thread only.
#pragma once

class CCliProgram;

// Register the commands; builds without the feed have no such commands, and there these add
// nothing.
void AddAutoscanCommand(CCliProgram& program);
void AddPortfolioCommand(CCliProgram& program);
