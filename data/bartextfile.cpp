/*
 * Loads bar sets from text files or byte buffers, scans a file's date range, and writes a set back
 * out in the same line format. A load first fills a provisional tick set. Once a second in-range
 * line arrives, it infers the interval from the gap between the two lines and moves to the final
 * set. Every load ends in FinishLoad, which marks the set complete and posts it as ready. Export
 * builds lines with AppendBarLine and hands them to a sink in chunks of about 64 KiB.
 */
#include "data/bartextfile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/log.h"
#include "base/prompts.h"

namespace {

// The interval of a file whose first two counted lines are `delta` seconds apart, with its
// minutes for minute files.
BarInterval InferInterval(int64_t delta, int* minutes) {
  // Example gaps: 300 s gives 5-minute bars, 86400 gives Daily, and 604800 gives Weekly. A 30 s or
  // negative gap gives max(1, …) = 1 minute.
  if (delta <= 86399) {
    // Lines less than a minute apart (or out of order) still make a one-minute set: a set
    // of zero minutes per bar would leave every later division by its interval undefined.
    *minutes = static_cast<int>(std::max<int64_t>(1, delta / 60));
    return BarInterval::Minutes;
  }
  if (delta <= 604799) return BarInterval::Daily;
  if (delta <= 2332799) return BarInterval::Weekly;
  return BarInterval::Monthly;
}

void FinishLoad(CBarSet& set, int linesCounted) {
  LogPrintf("Getting from file: OK, Total bars: %d", linesCounted);
  set.SetLoadComplete(true);
  DataHost().PostBarSetReady(set.GetId());
}

// Loads `content`, or shows the open failure when there is none.
CBarFileLoad LoadWithProvisionalSet(const std::string_view* content, const CBarSetRequest& request,
                                    int sessionOpen, int sessionClose) {
  LogPrintf("Getting from file: %s", request.symbol.c_str());
  // The interval is unknown until two lines are seen, so bars first go into a tick set, whose
  // insert keeps them ordered.
  CBarSetRequest provisionalRequest = request;
  provisionalRequest.interval = BarInterval::Ticks;
  CBarFileLoad load;
  load.set = std::make_unique<CBarSet>(provisionalRequest);
  if (content == nullptr) {
    LogPrintf("Getting from file: Wrong File %s", request.symbol.c_str());
    UserPrompts().ShowMessage(kFileCannotBeOpenedText);
    load.status = BarFileStatus::CannotOpen;
    return load;
  }

  int counted = 0;
  bool inferred = false;
  int64_t firstTime = 0;
  const size_t lineCount =
      static_cast<size_t>(std::count(content->begin(), content->end(), '\n')) + 1;
  load.status = ForEachBarLine(*content, [&](int32_t t, const CBarLineFields& fields) {
    // firstTime follows each line until one is counted, so it ends up at the first line inside the
    // range.
    if (counted == 0) firstTime = t;
    if (counted == 1 && !inferred) {
      inferred = true;
      CBarSetRequest finalRequest = request;
      // The gap is measured to the current line, which is also read before the range check below.
      finalRequest.interval = InferInterval(t - firstTime, &finalRequest.minutes);
      auto final = std::make_unique<CBarSet>(finalRequest);
      // At most one bar per line: one allocation instead of a chain of copies as it grows.
      final->ReserveBars(lineCount);
      final->m_session_open = sessionOpen;
      final->m_session_close = sessionClose;
      // The first bar passed only the provisional set's filter; the chart's session decides.
      if (load.set->GetCount() > 0) {
        const CBar first = CopyBar(load.set->GetBar(0));
        if (final->AcceptsBarTime(first.time)) final->AddBar(first);
      }
      // Replacing the set destroys the provisional one. The final set is already registered under
      // the same symbol, so that destructor does not stop the symbol.
      load.set = std::move(final);
    }
    if (t < request.start || t > request.end) return;
    if (load.set->AcceptsBarTime(t)) load.set->AddBar(BarFromLine(t, fields));
    // counted covers lines inside the range, including ones AcceptsBarTime rejects.
    ++counted;
  });
  load.linesCounted = counted;
  // On a bad line the set is returned without FinishLoad, so it is not marked complete or posted.
  if (load.status == BarFileStatus::BadLine) {
    UserPrompts().ShowMessage(kReadingFailedText);
    return load;
  }
  FinishLoad(*load.set, counted);
  return load;
}

template <typename Sink>
void EmitExport(const CBarSet& set, std::string_view lineEnd, Sink&& sink) {
  std::string chunk;
  chunk.reserve(1 << 16);
  chunk += kBarFileHeader;
  chunk += lineEnd;
  for (const CBar& bar : set.GetBars()) {
    AppendBarLine(&chunk, bar);
    chunk += lineEnd;
    // Flushes once the chunk nears 64 KiB, leaving 128 bytes for one more line. The last sink call
    // always runs, even with an empty chunk.
    if (chunk.size() > (1 << 16) - 128) {
      sink(chunk);
      chunk.clear();
    }
  }
  sink(chunk);
}

void AppendPadded(std::string* out, const char* text, size_t length, size_t width) {
  // Right-aligns: a 6-character text in width 9 gets 3 leading spaces; longer text is not cut.
  if (length < width) out->append(width - length, ' ');
  out->append(text, length);
}

void AppendDigits(std::string* out, int value, int width) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  const size_t n = static_cast<size_t>(r.ptr - buf);
  // Zero-pads: month 3 at width 2 gives "03".
  if (n < static_cast<size_t>(width)) out->append(width - n, '0');
  out->append(buf, n);
}

BarFileStatus ScanContent(std::string_view content, bool replace, CDateRangeFields* fields) {
  bool any = false;
  int32_t first = 0;
  int32_t last = 0;
  const BarFileStatus status = ForEachBarLine(content, [&](int32_t t, const CBarLineFields&) {
    if (!any) first = t;
    any = true;
    last = t;
  });
  if (status == BarFileStatus::BadLine) {
    UserPrompts().ShowMessage(kReadingFailedText);
    return status;
  }
  // A file without a single bar line has no range to offer.
  if (!any) return status;
  if (replace) {
    fields->firstDate = first;
    fields->lastDate = last;
    fields->daysBack = 0;
  } else {
    // Without replace the range only narrows. A stored first date before the file's first bar
    // moves up to it, and a last date after the file's last bar moves down.
    if (fields->firstDate < first) fields->firstDate = first;
    if (fields->lastDate > last) fields->lastDate = last;
  }
  return status;
}

}  // namespace

CBarFileLoad LoadBarTextFile(const CBarSetRequest& request, int sessionOpen, int sessionClose) {
  CMappedFile file;
  const bool opened = file.Open(request.symbol);
  const std::string_view content = file.Content();
  // The mapped view lives in `file`, which stays open for the whole load.
  return LoadWithProvisionalSet(opened ? &content : nullptr, request, sessionOpen, sessionClose);
}

CBarFileLoad LoadBarTextBytes(std::string_view bytes, const CBarSetRequest& request,
                              int sessionOpen, int sessionClose) {
  return LoadWithProvisionalSet(&bytes, request, sessionOpen, sessionClose);
}

BarFileStatus ReloadBarTextFile(CBarSet& set) {
  LogPrintf("Getting from file: %s", set.GetSymbol().c_str());
  CMappedFile file;
  if (!file.Open(set.GetSymbol())) {
    LogPrintf("Getting from file: Wrong File %s", set.GetSymbol().c_str());
    UserPrompts().ShowMessage(kFileCannotBeOpenedText);
    return BarFileStatus::CannotOpen;
  }
  int counted = 0;
  const BarFileStatus status =
      ForEachBarLine(file.Content(), [&](int32_t t, const CBarLineFields& fields) {
        // Uses the set's own range and session, so a Reset reread follows the current settings.
        if (t < set.m_start || t > set.m_end) return;
        if (set.AcceptsBarTime(t)) set.AddBar(BarFromLine(t, fields));
        ++counted;
      });
  if (status == BarFileStatus::BadLine) {
    UserPrompts().ShowMessage(kReadingFailedText);
    return status;
  }
  FinishLoad(set, counted);
  return status;
}

BarFileStatus ScanBarFileDateRange(const std::string& path, bool replace,
                                   CDateRangeFields* fields) {
  CMappedFile file;
  if (!file.Open(path)) {
    UserPrompts().ShowMessage(kScanCannotOpenText);
    return BarFileStatus::CannotOpen;
  }
  return ScanContent(file.Content(), replace, fields);
}

BarFileStatus ScanBarBytesDateRange(std::string_view bytes, bool replace,
                                    CDateRangeFields* fields) {
  return ScanContent(bytes, replace, fields);
}

bool ImportFileNameFits(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Counts only the part after the last '/'. A path without '/' counts whole.
  const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  return nameLength <= 40;
}

void AppendBarLine(std::string* out, const CBar& bar) {
  const LocalFields f = LocalTimeFields(bar.time);
  AppendDigits(out, f.year, 4);
  AppendDigits(out, f.month, 2);
  AppendDigits(out, f.day, 2);
  out->push_back(' ');
  AppendDigits(out, f.hour, 2);
  AppendDigits(out, f.minute, 2);
  char buf[64];
  // Prices are written in the order open, high, low, close with three decimals, so 12.5 becomes "
  // 12.500".
  for (const float price : {bar.open, bar.high, bar.low, bar.close}) {
    const auto r = std::to_chars(buf, buf + sizeof buf, price, std::chars_format::fixed, 3);
    out->push_back(' ');
    AppendPadded(out, buf, static_cast<size_t>(r.ptr - buf), 9);
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, bar.volume);
  out->push_back(' ');
  AppendPadded(out, buf, static_cast<size_t>(r.ptr - buf), 9);
}

std::string FormatBarExport(const CBarSet& set, std::string_view lineEnd) {
  std::string out;
  EmitExport(set, lineEnd, [&out](const std::string& chunk) { out += chunk; });
  return out;
}

bool WriteBarExport(const std::string& path, const CBarSet& set) {
  CAtomicFile file;
  if (!file.Open(path)) return false;
  bool ok = true;
  // After the first failed write, later chunks are skipped; Commit runs only when every write
  // succeeded.
  EmitExport(set, "\r\n", [&](const std::string& chunk) { ok = ok && file.Write(chunk); });
  return ok && file.Commit();
}
