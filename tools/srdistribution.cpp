#include "tools/srdistribution.h"

#include <algorithm>
#include <functional>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "data/barset.h"
#include "indicators/indicator.h"

namespace {

// The plots of Veltrix2: the lower stop (BuyStop2) and the upper stop (SellStop2).
constexpr int kLowerStopPlot = 0;
constexpr int kUpperStopPlot = 1;

// The list in descending key order. Keys are doubles so that a bar time is kept exactly.
class CSortedLevels {
 public:
  // Inserts before the first smaller key (after any equal ones); returns the position.
  size_t Insert(double key, const CSrLevel& level) {
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key, std::greater<double>());
    const size_t position = static_cast<size_t>(at - m_keys.begin());
    m_keys.insert(at, key);
    m_levels.insert(m_levels.begin() + static_cast<std::ptrdiff_t>(position), level);
    return position;
  }
  void Remove(size_t position) {
    m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(position));
    m_levels.erase(m_levels.begin() + static_cast<std::ptrdiff_t>(position));
  }
  std::vector<CSrLevel> Take() { return std::move(m_levels); }

 private:
  std::vector<double> m_keys;
  std::vector<CSrLevel> m_levels;
};

}  // namespace

std::vector<CSrStop> ReadSrStops(const CBarSet& set, const CIndicator& veltrix2, int barsBack) {
  const int last = set.GetCount() - 1;
  const int oldest = std::max(0, last - std::max(0, barsBack));
  std::vector<CSrStop> stops;
  for (int j = oldest; j <= last; ++j) {
    CSrStop stop;
    stop.time = set.GetBar(j).time;
    if (const CIndicatorBar* result = veltrix2.GetBar(j)) {
      for (const int plot : {kLowerStopPlot, kUpperStopPlot}) {
        if (result->m_draw[plot]) {
          stop.drawn = true;
          stop.value = result->m_value[plot];
          break;
        }
      }
    }
    stops.push_back(stop);
  }
  return stops;
}

std::vector<CSrLevel> ComputeSrLevels(const std::vector<CSrStop>& stops, int degree,
                                      SrOrder order) {
  CSortedLevels list;
  float runStop = 0;
  int32_t runLength = 1;
  bool entryMade = false;
  size_t entry = 0;
  for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
    if (!it->drawn) continue;
    const float stop = it->value;
    if (stop == runStop) {
      ++runLength;
    } else {
      runStop = stop;
      runLength = 1;
      entryMade = false;
    }
    if (runLength < degree) continue;
    // The run's line is replaced as the run grows: it ends with the run's full length and the
    // time of its oldest bar.
    if (entryMade) list.Remove(entry);
    const double key =
        order == SrOrder::kByPrice ? static_cast<double>(stop) : static_cast<double>(it->time);
    entry = list.Insert(key, CSrLevel{runLength, stop, it->time});
    entryMade = true;
  }
  return list.Take();
}

std::vector<CSrLevel> ComputeSrDistribution(const CBarSet& set, const CIndicator& veltrix2,
                                            const CSrSettings& settings) {
  return ComputeSrLevels(ReadSrStops(set, veltrix2, settings.barsBack), settings.degree,
                         settings.order);
}

std::string FormatSrLevel(const CSrLevel& level) {
  return StrPrintf("       %d\t\t%.4f\t\t", level.degree, static_cast<double>(level.price)) +
         FormatLocalTime(level.time, "%m/%d/%y %H:%M");
}

CSrLookup FindSrIndicator(const CIndicatorSettingsTable& settings) {
  for (const CIndicatorSettings& record : settings) {
    if (record.m_name != kSrIndicatorName) continue;
    if (record.m_indicator == nullptr) return {SrSource::kNotApplied, nullptr};
    return {SrSource::kFound, record.m_indicator};
  }
  return {};
}
