/*
 * Maps 16-bit ids to bar sets in a function-local map created on first use, ordered by id.
 * CBarSet's constructor and destructor register and unregister each set. Lookups by id use the
 * map, while symbol checks scan every set. ForEachBarSet snapshots the ids before visiting, so a
 * visit may delete sets and those deleted are then skipped.
 */
#include "data/barsetregistry.h"

#include <map>
#include <vector>

#include "base/localtime.h"
#include "data/barset.h"

namespace {

struct Registry {
  std::map<uint16_t, CBarSet*> sets;
  uint16_t counter = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

uint16_t RegisterBarSet(CBarSet* set) {
  Registry& r = TheRegistry();
  // After 65535 sets the counter wraps; an id still in use must not be handed out twice, or
  // answers for one set would land in another.
  uint16_t id = r.counter;
  for (int tries = 0; tries < 65536; ++tries) {
    ++id;
    if (id != 0 && r.sets.find(id) == r.sets.end()) break;
  }
  r.counter = id;
  r.sets[id] = set;
  return id;
}

void UnregisterBarSet(uint16_t id) {
  TheRegistry().sets.erase(id);
}

CBarSet* FindBarSet(uint16_t id) {
  const Registry& r = TheRegistry();
  const auto it = r.sets.find(id);
  return it == r.sets.end() ? nullptr : it->second;
}

bool IsSymbolInUse(const std::string& symbol) {
  // A linear scan over every registered set, of any interval.
  for (const auto& [id, set] : TheRegistry().sets) {
    if (set->GetSymbol() == symbol) return true;
  }
  return false;
}

bool IsSymbolInUseElsewhere(const std::string& symbol, uint16_t id) {
  for (const auto& [setId, set] : TheRegistry().sets) {
    if (setId != id && set->GetSymbol() == symbol) return true;
  }
  return false;
}

void ForEachBarSet(const std::function<void(CBarSet&)>& visit) {
  // The ids are copied first because a visit can delete sets and erase map entries. Sets
  // registered during the walk are not visited.
  std::vector<uint16_t> ids;
  ids.reserve(TheRegistry().sets.size());
  for (const auto& entry : TheRegistry().sets) ids.push_back(entry.first);
  for (const uint16_t id : ids) {
    if (CBarSet* set = FindBarSet(id)) visit(*set);
  }
}

void ResetLiveBarSets(int32_t now) {
  const LocalFields today = LocalTimeFields(now);
  const int64_t endOfToday =
      MakeLocalTime(today.year, today.month, today.day, 23, 59, 59).value_or(now);
  ForEachBarSet([endOfToday](CBarSet& set) {
    // Sets still loading are left alone.
    if (!set.m_load_complete) return;
    set.m_end = static_cast<int32_t>(endOfToday);
    set.Reset();
  });
}

void ResetAllBarSets() {
  ForEachBarSet([](CBarSet& set) { set.Reset(); });
}
