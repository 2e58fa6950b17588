// Bar text files: one bar per line (date, time, open, high, low, close, volume). A chart reads
// a file into a bar set with the interval inferred from the data, and any chart's bars can be
// written back out in the same format, header line included. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/barfilebars.h"
#include "data/barset.h"

inline constexpr const char* kBarFileHeader =
    "Date     Time     Open      High      Low       Close      Volume";
inline constexpr const char* kFileCannotBeOpenedText = "File can not be opened!";
inline constexpr const char* kScanCannotOpenText = "This file can not be opened!";
inline constexpr const char* kReadingFailedText =
    "Reading file failed. This file may have wrong format.";
inline constexpr const char* kWrittenOkFormat = "%s written ok";
inline constexpr const char* kNeedChartWindowText = "Please create a chart window first.";
inline constexpr const char* kFileNameTooLongText =
    "The file name is too long, please rename it to shorter one.";

struct CBarFileLoad {
  std::unique_ptr<CBarSet> set;
  BarFileStatus status = BarFileStatus::Ok;
  int linesCounted = 0;
};

// Reads the bar text file `request.symbol` into a new bar set whose interval is inferred from
// the spacing of the first two lines inside the requested range; `sessionOpen`/`sessionClose`
// (minutes after local midnight) are the chart's trading session. On a bad line the message is
// shown and the set keeps the bars read before it, not marked complete. A file that cannot be
// opened shows its message and gives an empty set.
CBarFileLoad LoadBarTextFile(const CBarSetRequest& request, int sessionOpen, int sessionClose);
// The same over bytes already in memory (`request.symbol` names them in the log).
CBarFileLoad LoadBarTextBytes(std::string_view bytes, const CBarSetRequest& request,
                              int sessionOpen, int sessionClose);

// Empties nothing: reads the set's file again into it, keeping its interval, range and session.
// Marks it complete and posts the bar-set-ready notice when the whole file was read.
BarFileStatus ReloadBarTextFile(CBarSet& set);

// The first and last dates a chart settings dialog offers for a file.
struct CDateRangeFields {
  int32_t firstDate = 0;
  int32_t lastDate = 0;
  int32_t daysBack = 0;
};
// Reads every line of the file for its first and last times. With `replace` the dialog's dates
// become the file's and days back 0; otherwise they are only clamped into the file's range.
// On failure the message is shown and `fields` are left unchanged.
BarFileStatus ScanBarFileDateRange(const std::string& path, bool replace, CDateRangeFields* fields);
BarFileStatus ScanBarBytesDateRange(std::string_view bytes, bool replace, CDateRangeFields* fields);

// The import command takes files whose name (without the folder) is at most 40 characters,
// which is what a chart's symbol field holds.
bool ImportFileNameFits(const std::string& path);

// One export line, "%Y%m%d %H%M" then " %9.3f" four times and " %9d", without a line end.
void AppendBarLine(std::string* out, const CBar& bar);
// Header line and one line per bar, oldest first, each ending in `lineEnd`.
std::string FormatBarExport(const CBarSet& set, std::string_view lineEnd);
// Writes the export file (CR LF line ends) atomically; false when it cannot be written, and an
// existing file is then left as it was.
bool WriteBarExport(const std::string& path, const CBarSet& set);
