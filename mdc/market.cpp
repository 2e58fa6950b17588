/*
 * Supplies trades, daily bars, minute bars and ticks for any symbol and day. Each day's trades
 * come from the symbol's minute file, then its daily file, and otherwise from a deterministic
 * price model joined onto the files' first or last price. Files are read once per symbol into
 * m_files, and MeasureFiles summarises them for the model. DayTrades is the single source for the
 * other three queries: they aggregate its trades, clip them to the asked range and to now, and cap
 * the answer at kMaxAnswerRecords, keeping the newest. Random draws are seeded from the symbol and
 * the date, so repeated calls give the same numbers.
 */
#include "mdc/market.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/localtime.h"
#include "data/barfilebars.h"

namespace mdc {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A 64-bit FNV-1a hash of the symbol, the root of every seed below.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// splitmix64: small, fast and the same on every machine.
struct CRandom {
  uint64_t state;
  explicit CRandom(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits divided by 2^53 give a value in [0, 1).
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Roughly standard normal: the sum of four uniforms, scaled.
  double Normal() {
    // Four uniforms sum to mean 2 and variance 4/12; subtracting 2 and scaling by the square root
    // of 3 gives mean 0 and variance 1, bounded to about plus or minus 3.46.
    return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772;
  }
  // N must be nonzero.
  uint32_t Below(uint32_t n) { return uint32_t(Next() % n); }
};

uint64_t DaySeed(uint64_t symbolHash, int dateKey, uint64_t salt) {
  // Mixes the symbol hash, the integer date key and a salt, so each symbol and day gets its own
  // stream.
  CRandom r(symbolHash ^ (uint64_t(dateKey) * 0xD1B54A32D192ED03ull) ^ salt);
  return r.Next();
}

// The model's log price of a symbol at the close of civil day `n`: slow cycles of a few
// lengths plus a day's own noise.
double ModelLogClose(uint64_t symbolHash, int64_t n) {
  // Seeded by the symbol alone, so the base price and the cycle phases are fixed per symbol; the
  // order of the draws below must not change.
  CRandom base(symbolHash);
  // Below(29000) yields 0 to 28999, so the base price runs from 10.00 to 299.99.
  const double p0 = 10.0 + double(base.Below(29000)) / 100.0;
  static constexpr double kPeriods[] = {1500, 400, 90, 20};
  static constexpr double kAmplitudes[] = {0.35, 0.20, 0.08, 0.03};
  double l = std::log(p0);
  for (int k = 0; k < 4; ++k) {
    const double phase = base.Uniform() * kTwoPi;
    l += kAmplitudes[k] * std::sin(kTwoPi * double(n) / kPeriods[k] + phase);
  }
  // The noise depends only on the symbol and the day number, so a day's model close is the same
  // whichever day asks for it.
  CRandom day(symbolHash ^ (uint64_t(n) * 0x9E3779B97F4A7C15ull));
  return l + 0.012 * day.Normal();
}

float RoundCents(double price) {
  // For example, 12.344 gives floor(1234.9) / 100 = 12.34, and 0.004 rounds to 0, which is raised
  // to 0.01.
  const double r = std::floor(price * 100.0 + 0.5) / 100.0;
  return float(std::max(0.01, r));
}

struct DayInfo {
  int32_t midnight = 0;
  int32_t nominalMidnight = 0;  // noon minus 12 hours: the base of the day's clock times
  int year = 0, month = 0, day = 0, weekday = 0;
  // Year * 10000 + month * 100 + day, one distinct integer per calendar day.
  int DateKey() const { return year * 10000 + month * 100 + day; }
};

DayInfo InfoOf(int32_t midnight) {
  DayInfo d;
  d.midnight = midnight;
  // The fields are read at midnight plus 12 hours, so a clock change near midnight cannot move the
  // reading into a neighbouring day.
  const LocalFields f = LocalTimeFields(int64_t(midnight) + 43200);
  d.year = f.year;
  d.month = f.month;
  d.day = f.day;
  d.weekday = f.weekday;
  const auto noon = MakeLocalTime(f.year, f.month, f.day, 12, 0, 0);
  // Falls back to the given midnight when the local noon cannot be made.
  d.nominalMidnight = int32_t((noon ? *noon : int64_t(midnight) + 43200) - 43200);
  return d;
}

// Splits `volume` over `n` trades, the remainder one each to the first ones.
void SplitVolume(std::vector<CTrade>& trades, size_t from, size_t n, int32_t volume) {
  if (n == 0) return;
  // For example, a volume of 10 over 3 trades gives 4, 3, 3; a negative volume counts as 0.
  const int32_t each = std::max(0, volume) / int32_t(n);
  const int32_t rest = std::max(0, volume) % int32_t(n);
  for (size_t i = 0; i < n; ++i) trades[from + i].volume = each + (int32_t(i) < rest ? 1 : 0);
}

// Prices for trades [from, from + n) that start at the open, touch the high and the low (in
// an order the random source picks) and end at the close, staying between low and high.
void FillPath(std::vector<CTrade>& trades, size_t from, size_t n, float open, float high, float low,
              float close, CRandom& rng) {
  // The range is widened to contain the open and close, even if the file bar's high and low do
  // not.
  const float hi = std::max({high, open, close, low});
  const float lo = std::min({low, open, close, high});
  if (n == 1) {
    trades[from].price = close;
    return;
  }
  const bool highFirst = rng.Next() & 1;
  std::vector<std::pair<size_t, float>> anchors;
  anchors.push_back({0, open});
  // From 4 trades up, the extremes sit at n / 3 and 2n / 3 (n = 10 gives anchors at 0, 3, 6 and
  // 9); with 3 trades the middle goes to whichever extreme is farther from the open; with 2, only
  // open and close.
  if (n >= 4) {
    anchors.push_back({n / 3, highFirst ? hi : lo});
    anchors.push_back({(2 * n) / 3, highFirst ? lo : hi});
  } else if (n == 3) {
    anchors.push_back({1, std::fabs(hi - open) > std::fabs(open - lo) ? hi : lo});
  }
  anchors.push_back({n - 1, close});
  // Between anchors, prices follow the straight line plus noise of up to 7.5% of the range either
  // way, rounded to three decimals and kept within low and high.
  const double wiggle = double(hi - lo) * 0.15;
  for (size_t a = 0; a + 1 < anchors.size(); ++a) {
    const auto [i0, p0] = anchors[a];
    const auto [i1, p1] = anchors[a + 1];
    for (size_t i = i0; i <= i1; ++i) {
      float p;
      if (i == i0) {
        p = p0;
      } else if (i == i1) {
        p = p1;
      } else {
        const double f = double(i - i0) / double(i1 - i0);
        const double v = p0 + (p1 - p0) * f + wiggle * (rng.Uniform() - 0.5);
        p = float(std::floor(std::clamp(v, double(lo), double(hi)) * 1000.0 + 0.5) / 1000.0);
        p = std::clamp(p, lo, hi);
      }
      trades[from + i].price = p;
    }
  }
}

// Trade times of a model session day: from 09:30 to 16:00, 1 to 29 seconds apart.
std::vector<CTrade> SessionTimes(const DayInfo& day, CRandom& rng) {
  std::vector<CTrade> trades;
  const int32_t open = day.nominalMidnight + kSessionOpenMinute * 60;
  const int32_t close = day.nominalMidnight + kSessionCloseMinute * 60;
  // Gaps average 15 seconds, so dividing the session length by 14 reserves roughly enough.
  trades.reserve(size_t(close - open) / 14);
  // The first trade falls 0 to 4 seconds after the open.
  for (int32_t t = open + int32_t(rng.Below(5)); t < close; t += 1 + int32_t(rng.Below(29))) {
    trades.push_back(CTrade{t, 0, 0});
  }
  return trades;
}

template <typename T>
void KeepNewest(std::vector<std::vector<T>>& newestFirst, std::vector<T>* out) {
  // Takes days newest first and outputs oldest first, dropping the oldest records until at most
  // kMaxAnswerRecords remain. For example, with a limit of 100 and days of 60 (newest) and 70
  // records, 30 are skipped from the older day, leaving 40 plus 60.
  size_t total = 0;
  for (auto& v : newestFirst) total += v.size();
  out->clear();
  out->reserve(std::min(total, kMaxAnswerRecords));
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    size_t skip = 0;
    if (total > kMaxAnswerRecords) {
      skip = std::min(it->size(), total - kMaxAnswerRecords);
      total -= skip;
    }
    out->insert(out->end(), it->begin() + std::ptrdiff_t(skip), it->end());
  }
}

}  // namespace

CMarketData::CMarketData(std::string folder) : m_folder(std::move(folder)) {}

std::string CMarketData::Normalise(const std::string& symbol) {
  std::string s = symbol;
  // Symbols are matched in upper case, so files and seeds do not depend on the caller's case.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool CMarketData::FileSafe(const std::string& symbol) {
  // No '/' or other path characters, no leading dot and no "..", so the name stays a single file
  // name inside the folder.
  if (symbol.empty() || symbol.size() > 64 || symbol[0] == '.') return false;
  for (unsigned char c : symbol) {
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-' && c != '^' && c != '$' && c != '#' &&
        c != '@') {
      return false;
    }
  }
  return symbol.find("..") == std::string::npos;
}

CMarketData::SymbolFiles& CMarketData::Files(const std::string& symbol) {
  SymbolFiles& files = m_files[symbol];
  // The entry is marked loaded even when no file is found, so each symbol's folder is searched
  // only once.
  if (files.loaded) return files;
  files.loaded = true;
  if (m_folder.empty() || !FileSafe(symbol)) return files;

  // A file's bars in time order, one per time (a later line for the same time replaces an
  // earlier one). Bars read before a bad line are kept.
  auto load = [&](const std::string& path, std::vector<FileBar>* bars) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    CBarFileBars file = ReadBarFileBars(path);
    // A file that opened but had a bad line keeps the bars read before it.
    if (file.status == BarFileStatus::CannotOpen) return false;
    std::stable_sort(file.bars.begin(), file.bars.end(),
                     [](const CBar& a, const CBar& b) { return a.time < b.time; });
    for (const CBar& b : file.bars) {
      const FileBar bar{b.open, b.high, b.low, b.close, b.volume, b.time};
      if (!bars->empty() && bars->back().time == b.time) {
        bars->back() = bar;
      } else {
        bars->push_back(bar);
      }
    }
    return true;
  };

  std::vector<FileBar> daily;
  if (load(m_folder + "/" + symbol + ".txt", &daily)) {
    // Daily bars are keyed by local midnight; two bars on the same day leave the later one.
    for (const FileBar& b : daily) files.daily[int32_t(LocalMidnight(b.time))] = b;
  }
  // The finest minute file of the symbol: SYMBOL.Nmin.txt.
  std::error_code ec;
  int best = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string prefix = symbol + ".";
    const std::string suffix = "min.txt";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix)) {
      continue;
    }
    const std::string digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(digits);
    // Only 1 to 1439 minutes count, and the smallest N wins.
    if (n > 0 && n < 1440 && (best == 0 || n < best)) best = n;
  }
  if (best > 0) {
    std::vector<FileBar> bars;
    if (load(m_folder + "/" + symbol + "." + std::to_string(best) + "min.txt", &bars)) {
      files.minutes = best;
      for (const FileBar& b : bars) files.minute[int32_t(LocalMidnight(b.time))].push_back(b);
    }
  }
  MeasureFiles(files);
  return files;
}

void CMarketData::MeasureFiles(SymbolFiles& files) {
  // Each day's open, close and volume, from the daily file and, where finer, the minute file.
  struct Day {
    float open, close;
    int64_t volume;
  };
  std::map<int32_t, Day> days;
  for (const auto& [midnight, b] : files.daily) days[midnight] = Day{b.open, b.close, b.volume};
  for (const auto& [midnight, bars] : files.minute) {
    if (bars.empty()) continue;
    int64_t volume = 0;
    for (const FileBar& b : bars) volume += b.volume;
    // Days covered by the minute file take their values from it, over the daily file.
    days[midnight] = Day{bars.front().open, bars.back().close, volume};
  }
  if (days.empty()) return;
  files.firstDay = days.begin()->first;
  files.lastDay = days.rbegin()->first;
  files.firstOpen = days.begin()->second.open;
  files.lastClose = days.rbegin()->second.close;
  std::vector<int64_t> recent;
  // Usual volume is the median of up to the last 20 days; with an even count, nth_element at size
  // / 2 takes the upper of the two middle values.
  for (auto it = days.rbegin(); it != days.rend() && recent.size() < 20; ++it) {
    recent.push_back(it->second.volume);
  }
  std::nth_element(recent.begin(), recent.begin() + std::ptrdiff_t(recent.size() / 2),
                   recent.end());
  files.usualVolume = std::max<int64_t>(0, recent[recent.size() / 2]);
}

std::vector<int32_t> CMarketData::Days(int32_t start, int32_t end) {
  std::vector<int32_t> days;
  if (end < start) return days;
  int64_t d = LocalMidnight(start);
  while (d <= end) {
    days.push_back(int32_t(d));
    const LocalFields f = LocalTimeFields(d + 43200);
    // Day + 1 is normalised by MakeLocalTime into the next local midnight; the loop stops if that
    // fails, does not advance or leaves the int32 range.
    const auto next = MakeLocalTime(f.year, f.month, f.day + 1, 0, 0, 0);
    if (!next || *next <= d || *next > INT32_MAX) break;
    d = *next;
  }
  return days;
}

std::vector<CTrade> CMarketData::DayTrades(const std::string& rawSymbol, int32_t midnight,
                                           int32_t now) {
  const std::string symbol = Normalise(rawSymbol);
  const DayInfo day = InfoOf(midnight);
  const uint64_t hash = Fnv1a(symbol);
  // Salt 0 keeps one stream per symbol and day, so the same day gives the same trades on every
  // call.
  CRandom rng(DaySeed(hash, day.DateKey(), 0));
  std::vector<CTrade> trades;
  SymbolFiles& files = Files(symbol);

  if (auto it = files.minute.find(midnight); it != files.minute.end()) {
    const int32_t slot = files.minutes * 60;
    // Each file bar becomes 4 + 2N trades spread evenly over its slot; a 5-minute bar gives 14
    // trades, 300 * j / 14 seconds apart: 0, 21, 42 and so on.
    const size_t perBar = size_t(4 + 2 * files.minutes);
    for (const FileBar& b : it->second) {
      const size_t from = trades.size();
      for (size_t j = 0; j < perBar; ++j) {
        trades.push_back(CTrade{b.time + int32_t(int64_t(j) * slot / int64_t(perBar)), 0, 0});
      }
      FillPath(trades, from, perBar, b.open, b.high, b.low, b.close, rng);
      SplitVolume(trades, from, perBar, b.volume);
    }
  } else if (auto d = files.daily.find(midnight); d != files.daily.end()) {
    trades = SessionTimes(day, rng);
    const FileBar& b = d->second;
    FillPath(trades, 0, trades.size(), b.open, b.high, b.low, b.close, rng);
    SplitVolume(trades, 0, trades.size(), b.volume);
  } else if (files.HasRange() && midnight >= files.firstDay && midnight <= files.lastDay) {
    // A day missing inside the files' range is a holiday: no trades.
  } else if (day.year >= kModelFirstYear && day.weekday >= 1 && day.weekday <= 5) {
    trades = SessionTimes(day, rng);
    const int64_t n = DaysFromCivil(day.year, day.month, day.day);
    // Where files exist the model is shifted to meet them: after the last day it starts from
    // the last close, before the first day it leads into the first open.
    // (A file whose price there is not positive gets no join.)
    double shift = 0;
    // Without files, HasRange is false and shift stays 0 whichever way this goes.
    const bool after = midnight > files.lastDay;
    const double joinPrice = after ? files.lastClose : files.firstOpen;
    if (files.HasRange() && joinPrice > 0) {
      const DayInfo join = InfoOf(after ? files.lastDay : files.firstDay);
      const int64_t joinDay = DaysFromCivil(join.year, join.month, join.day);
      // After the files, the model's close on the last file day is moved onto the last close.
      // Before them, the model's close on the day before the first file day is moved onto the
      // first open, which becomes the model's next open apart from its noise.
      shift = std::log(joinPrice) - ModelLogClose(hash, after ? joinDay : joinDay - 1);
    }
    // The open is the previous day's model close with about 0.3% noise.
    const double open = std::exp(ModelLogClose(hash, n - 1) + shift) * (1.0 + 0.003 * rng.Normal());
    const double close = std::exp(ModelLogClose(hash, n) + shift);
    const size_t count = trades.size();
    // Dividing by the square root of the trade count keeps the walk's end spread near 1.2% of the
    // open.
    const double sigma = open * 0.012 / std::sqrt(double(std::max<size_t>(count, 1)));
    std::vector<double> walk(count);
    double w = 0;
    for (size_t i = 0; i < count; ++i) {
      walk[i] = w;
      w += sigma * rng.Normal();
    }
    // The drift is removed linearly, so the first price is the open (walk[0] is 0) and the last is
    // open + walk[last] - walk[last] + close - open, the close.
    const double drift = count > 1 ? walk[count - 1] - (close - open) : 0;
    for (size_t i = 0; i < count; ++i) {
      const double f = count > 1 ? double(i) / double(count - 1) : 1.0;
      trades[i].price = RoundCents(open + walk[i] - f * drift);
      // Raw volumes run from 100 to 3000 in steps of 100.
      trades[i].volume = 100 * int32_t(1 + rng.Below(30));
    }
    if (files.usualVolume > 0) {
      // The day's volume is the files' usual one, give or take a quarter, spread over the
      // trades in the proportions drawn above.
      const double target = double(files.usualVolume) * (0.75 + 0.5 * rng.Uniform());
      int64_t total = 0;
      for (const CTrade& t : trades) total += t.volume;
      int64_t before = 0;
      int64_t given = 0;
      for (CTrade& t : trades) {
        before += t.volume;
        // Each trade gets the step between floored cumulative targets, so the day sums to the
        // floored target. For example, a target of 1000 over volumes 100 and 200 gives 333 and
        // 667.
        const auto upTo = int64_t(target * double(before) / double(std::max<int64_t>(total, 1)));
        t.volume = int32_t(std::min<int64_t>(upTo - given, INT32_MAX));
        given = upTo;
      }
    }
  }
  while (!trades.empty() && trades.back().time > now) trades.pop_back();
  return trades;
}

std::vector<CHistRecord> CMarketData::DailyBars(const std::string& symbol, int32_t start,
                                                int32_t end, int32_t now) {
  constexpr size_t kCachedSymbols = 64;
  const std::string key = Normalise(symbol);
  // When 64 symbols are cached and a new one arrives, the whole cache is dropped.
  if (m_dailyCache.size() >= kCachedSymbols && !m_dailyCache.count(key)) m_dailyCache.clear();
  std::unordered_map<int32_t, CHistRecord>& cache = m_dailyCache[key];
  std::vector<CHistRecord> out;
  for (int32_t midnight : Days(start, std::min(end, now))) {
    // A day is over once the next one has begun, with an hour to spare for clock changes.
    const bool over = int64_t(midnight) + 90000 <= int64_t(now);
    // Only finished days are read from or written to the cache; a day still running is rebuilt on
    // each call.
    if (over) {
      auto hit = cache.find(midnight);
      if (hit != cache.end()) {
        if (hit->second.volume >= 0) out.push_back(hit->second);
        continue;
      }
    }
    const std::vector<CTrade> trades = DayTrades(key, midnight, now);
    CHistRecord r;
    r.time = midnight;
    // A volume of -1 marks a day without trades; it is cached but left out of the answer.
    r.volume = -1;
    if (!trades.empty()) {
      r.open = trades.front().price;
      r.close = trades.back().price;
      r.high = r.low = r.open;
      int64_t volume = 0;
      for (const CTrade& t : trades) {
        r.high = std::max(r.high, t.price);
        r.low = std::min(r.low, t.price);
        volume += t.volume;
      }
      r.volume = int32_t(std::min<int64_t>(volume, INT32_MAX));
    }
    if (over) cache[midnight] = r;
    if (r.volume >= 0) out.push_back(r);
  }
  return out;
}

std::vector<CBarRecord> CMarketData::MinuteBars(const std::string& symbol, int32_t start,
                                                int32_t end, int minutes, int32_t now) {
  std::vector<CBarRecord> out;
  if (minutes <= 0 || minutes > 1440) return out;
  const int32_t slot = minutes * 60;
  std::vector<std::vector<CBarRecord>> newestFirst;
  size_t total = 0;
  const std::vector<int32_t> days = Days(start, std::min(end, now));
  // Days are walked newest first, stopping once the limit is reached; KeepNewest trims the excess
  // from the oldest day taken.
  for (auto it = days.rbegin(); it != days.rend() && total < kMaxAnswerRecords; ++it) {
    const DayInfo day = InfoOf(*it);
    std::vector<CBarRecord> bars;
    for (const CTrade& t : DayTrades(symbol, *it, now)) {
      const int32_t sod = t.time - day.nominalMidnight;
      // Rounds the seconds since the nominal midnight down to the slot; the double modulo keeps
      // the offset non-negative. For example, slot 300 and sod 34205 give a bar 5 seconds earlier.
      const int32_t barTime = t.time - ((sod % slot) + slot) % slot;
      // Trades are kept only when their bar's start lies in [start, end].
      if (barTime < start || barTime > end) continue;
      if (bars.empty() || bars.back().time != barTime) {
        bars.push_back(CBarRecord{barTime, t.price, t.price, t.price, t.price, 0});
      }
      CBarRecord& b = bars.back();
      b.high = std::max(b.high, double(t.price));
      b.low = std::min(b.low, double(t.price));
      b.close = t.price;
      b.volume += t.volume;
    }
    total += bars.size();
    newestFirst.push_back(std::move(bars));
  }
  KeepNewest(newestFirst, &out);
  return out;
}

std::vector<CTickRecord> CMarketData::Ticks(const std::string& symbol, int32_t start, int32_t end,
                                            int32_t now) {
  std::vector<CTickRecord> out;
  std::vector<std::vector<CTickRecord>> newestFirst;
  size_t total = 0;
  const std::vector<int32_t> days = Days(start, std::min(end, now));
  for (auto it = days.rbegin(); it != days.rend() && total < kMaxAnswerRecords; ++it) {
    std::vector<CTickRecord> ticks;
    int n = 0;
    for (const CTrade& t : DayTrades(symbol, *it, now)) {
      if (t.time < start || t.time > end) continue;
      // The quote is a cent either side of the trade, with the bid at least 0.01.
      const double bid = std::max(0.01, double(t.price) - 0.01);
      const double ask = double(t.price) + 0.01;
      ticks.push_back(CTickRecord{t.time, kTickFlagTrade, t.price, t.volume, bid, ask});
      // Every tenth trade is followed by a bid and ask quote at the mid price with no volume.
      if (++n % 10 == 0) {
        ticks.push_back(CTickRecord{t.time, kTickFlagBidAsk, (bid + ask) / 2, 0, bid, ask});
      }
    }
    total += ticks.size();
    newestFirst.push_back(std::move(ticks));
  }
  KeepNewest(newestFirst, &out);
  return out;
}

}  // namespace mdc
