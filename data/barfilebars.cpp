/*
 * Turns bar file lines into plain bars. Each line that ForEachBarLine yields is converted by
 * BarFromLine and appended in file order.
 */
#include "data/barfilebars.h"

#include <climits>

#include "base/fileio.h"

CBar BarFromLine(int32_t t, const CBarLineFields& f) {
  // The volume is parsed as a long and clamped, so 5000000000 becomes INT32_MAX rather than
  // wrapping.
  const auto volume = static_cast<int32_t>(std::clamp<long>(f.volume, INT32_MIN, INT32_MAX));
  return MakeBar(f.open, f.low, f.high, f.close, volume, t);
}

CBarFileBars ReadBarBytesBars(std::string_view bytes) {
  CBarFileBars out;
  out.status = ForEachBarLine(bytes, [&](int32_t t, const CBarLineFields& fields) {
    out.bars.push_back(BarFromLine(t, fields));
  });
  return out;
}

CBarFileBars ReadBarFileBars(const std::string& path) {
  CMappedFile file;
  // A file that cannot be opened gives no bars and the status CannotOpen.
  if (!file.Open(path)) {
    CBarFileBars out;
    out.status = BarFileStatus::CannotOpen;
    return out;
  }
  return ReadBarBytesBars(file.Content());
}
