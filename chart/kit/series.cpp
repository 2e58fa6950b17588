/*
 * Holds a series as parallel arrays of values, null flags, look ids and optional labels. Each look
 * is interned once into a table, and items keep only its id. Writers mark the touched blocks of
 * kBlock items stale and set change flags. ValueVersion and LookVersion turn those flags into
 * fresh numbers only when read. Extremes answers a min and max over a range from cached per-block
 * minima and maxima, refreshing stale blocks first and scanning items only in the partial blocks
 * at the ends.
 */
#include "chart/kit/series.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Indexed by the enum's value in both directions, so this order must match the CKitMarker
// enumerators.
constexpr std::array<const char*, 5> kMarkerNames = {"CIRCLE", "CROSS", "SQUARE", "DIAMOND",
                                                     "TRIANGLE"};

}  // namespace

CKitLook KitLookOf(const CKitItem& item) {
  CKitLook look;
  look.colour = item.colour.rgba();
  look.style = item.style;
  // Width is clamped to fit a byte: 300 becomes 255 and -2 becomes 0.
  look.width = static_cast<uint8_t>(std::clamp(item.width, 0, 255));
  look.marker = item.marker;
  look.markerSize = item.markerSize;
  return look;
}

namespace {

// Mixes every field of the look; markerSize goes in by its raw bytes. Looks that compare equal
// hash alike, and colliding looks are told apart by comparison in the bucket.
uint64_t KitLookHash(const CKitLook& look) {
  uint32_t size = 0;
  std::memcpy(&size, &look.markerSize, sizeof size);
  uint64_t h = look.colour;
  h = h * 1000003u ^ static_cast<uint64_t>(look.style) ^ (static_cast<uint64_t>(look.width) << 8) ^
      (static_cast<uint64_t>(look.marker) << 16);
  return h * 1000003u ^ size;
}

// Versions are drawn from one counter for all series, so a series that replaces another under
// the same number never repeats a version that something was prepared from.
std::atomic<uint64_t> g_version{0};
uint64_t NextVersion() {
  // Adds 1 so the first version handed out is 1. Relaxed ordering still gives each caller a
  // distinct number.
  return g_version.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Gives Label a reference to return for items without a label.
const std::string& EmptyLabel() {
  static const std::string empty;
  return empty;
}

}  // namespace

// An exact, case-sensitive match; an unknown name gives nullopt.
std::optional<CKitMarker> KitMarkerFromName(std::string_view name) {
  for (size_t i = 0; i < kMarkerNames.size(); ++i) {
    if (name == kMarkerNames[i]) return static_cast<CKitMarker>(i);
  }
  return std::nullopt;
}

const char* KitMarkerName(CKitMarker marker) {
  const auto i = static_cast<size_t>(marker);
  // An out-of-range marker value falls back to the first name.
  return i < kMarkerNames.size() ? kMarkerNames[i] : kMarkerNames[0];
}

QColor KitColourFromRgb(uint32_t rgb) {
  // Red is in the low byte and blue in bits 16..23, so 0x0000FF gives pure red. Alpha is not
  // carried in either direction.
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

uint32_t KitRgbFromColour(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
         (static_cast<uint32_t>(colour.blue()) << 16);
}

uint64_t CKitSeries::ValueVersion() const {
  // Many changes between two reads cost one new version. The method is const, so the cached
  // members it updates must be mutable.
  if (m_valueChanged) {
    m_valueVersion = NextVersion();
    m_valueChanged = false;
  }
  return m_valueVersion;
}

uint64_t CKitSeries::LookVersion() const {
  if (m_lookChanged) {
    m_lookVersion = NextVersion();
    m_lookChanged = false;
  }
  return m_lookVersion;
}

// Ids stay stable until Truncate(0) clears the table. Example: appending 1000 items of one look
// costs at most one hash lookup, and the rest hit m_lastLook.
uint32_t CKitSeries::Intern(const CKitLook& look) {
  // Items come in runs of the same look: try the last one first.
  if (m_lastLook < m_lookTable.size() && m_lookTable[m_lastLook] == look) return m_lastLook;
  std::vector<uint32_t>& bucket = m_lookIndex[KitLookHash(look)];
  for (uint32_t id : bucket) {
    if (m_lookTable[id] == look) return m_lastLook = id;
  }
  m_lookTable.push_back(look);
  m_lastLook = static_cast<uint32_t>(m_lookTable.size() - 1);
  bucket.push_back(m_lastLook);
  return m_lastLook;
}

void CKitSeries::StoreLabel(size_t index, std::string label) {
  // The label array is created only when the first non-empty label arrives, sized to the items so
  // far.
  if (m_labels.empty()) {
    if (label.empty()) return;
    // The labels grow with the items: room for as many as the items have.
    m_labels.reserve(m_values.capacity());
    m_labels.resize(m_values.size());
  }
  // Append pushes its value before storing the label, so the labels can be one short here.
  if (m_labels.size() < m_values.size()) m_labels.resize(m_values.size());
  std::string& slot = m_labels[index];
  // m_labelCount counts non-empty labels: replacing "A" with "" lowers it by 1.
  if (!slot.empty()) --m_labelCount;
  if (!label.empty()) ++m_labelCount;
  slot = std::move(label);
}

void CKitSeries::Append(const CKitItem& item) {
  m_values.push_back(item.value);
  m_nulls.push_back(item.null ? 1 : 0);
  m_looks.push_back(Intern(KitLookOf(item)));
  // Labels are stored only once some label exists or this item carries one.
  if (!m_labels.empty() || !item.label.empty()) StoreLabel(m_values.size() - 1, item.label);
  Touch(m_values.size() - 1);
  m_valueChanged = true;
  m_lookChanged = true;
}

void CKitSeries::AppendRun(const float* values, const uint8_t* nulls, size_t count,
                           const CKitLook& look) {
  // An empty run returns without marking any change.
  if (count == 0) return;
  const size_t from = m_values.size();
  m_values.insert(m_values.end(), values, values + count);
  if (nulls != nullptr) {
    m_nulls.insert(m_nulls.end(), nulls, nulls + count);
  } else {
    // Without null flags, every item of the run counts as not null.
    m_nulls.resize(from + count, 0);
  }
  // The look is interned once and shared by the whole run.
  m_looks.resize(from + count, Intern(look));
  if (!m_labels.empty()) m_labels.resize(from + count);
  TouchRange(from, from + count - 1);
  m_valueChanged = true;
  m_lookChanged = true;
}

void CKitSeries::Set(size_t index, const CKitItem& item) {
  // Writing one past the end is an append: no null items to fill in, and the run of looks
  // the appends share stays the one tried first.
  if (index == m_values.size()) return Append(item);
  // A gap is filled with null items that take the look of a default null item.
  if (index > m_values.size()) {
    const size_t old = m_values.size();
    CKitItem null;
    null.null = true;
    const uint32_t look = Intern(KitLookOf(null));
    m_values.resize(index + 1, 0.0f);
    m_nulls.resize(index + 1, 1);
    m_looks.resize(index + 1, look);
    if (!m_labels.empty()) m_labels.resize(index + 1);
    // Stepping by kBlock reaches every new block, so each one gets a stale entry; Touch(index)
    // below covers the block of index.
    for (size_t i = old; i <= index; i += kBlock) Touch(i);
  }
  m_values[index] = item.value;
  m_nulls[index] = item.null ? 1 : 0;
  m_looks[index] = Intern(KitLookOf(item));
  if (!m_labels.empty() || !item.label.empty()) StoreLabel(index, item.label);
  Touch(index);
  m_valueChanged = true;
  m_lookChanged = true;
}

CKitItem CKitSeries::Item(size_t index) const {
  CKitItem item;
  // An index past the end reads as a default null item.
  if (index >= m_values.size()) {
    item.null = true;
    return item;
  }
  const CKitLook& look = Look(index);
  item.value = m_values[index];
  item.null = m_nulls[index] != 0;
  item.colour = QColor::fromRgba(look.colour);
  item.style = look.style;
  item.width = look.width;
  item.marker = look.marker;
  item.markerSize = look.markerSize;
  item.label = Label(index);
  return item;
}

void CKitSeries::Truncate(size_t size) {
  if (size >= m_values.size()) return;
  m_values.resize(size);
  m_nulls.resize(size);
  m_looks.resize(size);
  // The block arrays shrink to ceil(size / kBlock) entries. The now-last block may be partial, so
  // it is marked stale again.
  const size_t blocks = (size + kBlock - 1) / kBlock;
  m_blockLow.resize(blocks);
  m_blockHigh.resize(blocks);
  m_blockStale.resize(blocks);
  if (size > 0) Touch(size - 1);
  if (!m_labels.empty()) {
    for (size_t i = size; i < m_labels.size(); ++i) {
      if (!m_labels[i].empty()) --m_labelCount;
    }
    m_labels.resize(size);
  }
  // Emptying the series also clears the look table and labels, so ids restart from 0.
  if (size == 0) {
    m_lookTable.clear();
    m_lookIndex.clear();
    m_labels.clear();
    m_labelCount = 0;
    m_lastLook = 0;
  }
  m_valueChanged = true;
  m_lookChanged = true;
}

void CKitSeries::Reserve(size_t count) {
  if (count <= m_values.capacity()) return;
  // A series that has items grows as appends grow it, by half again: a writer that reserves
  // for each new item (a live bar) must not move the whole series every time.
  const size_t room = m_values.empty() ? count : std::max(count, m_values.capacity() * 3 / 2);
  m_values.reserve(room);
  m_nulls.reserve(room);
  m_looks.reserve(room);
}

// An out-of-range index is ignored. Only the value version changes, not the look version.
void CKitSeries::SetValue(size_t index, float value) {
  if (index >= m_values.size()) return;
  m_values[index] = value;
  Touch(index);
  m_valueChanged = true;
}

void CKitSeries::SetNull(size_t index, bool null) {
  if (index >= m_values.size()) return;
  m_nulls[index] = null ? 1 : 0;
  Touch(index);
  m_valueChanged = true;
}

// The look version changes, but no block is touched, since extremes do not depend on looks.
void CKitSeries::SetColour(size_t index, const QColor& colour) {
  if (index >= m_values.size()) return;
  CKitLook look = Look(index);
  look.colour = colour.rgba();
  m_looks[index] = Intern(look);
  m_lookChanged = true;
}

// A label change counts as a look change, not a value change.
void CKitSeries::SetLabel(size_t index, std::string label) {
  if (index >= m_values.size()) return;
  StoreLabel(index, std::move(label));
  m_lookChanged = true;
}

const std::string& CKitSeries::Label(size_t index) const {
  return index < m_labels.size() ? m_labels[index] : EmptyLabel();
}

// True only for an existing, non-null, finite item.
bool CKitSeries::Usable(size_t index) const {
  return index < m_values.size() && !m_nulls[index] && std::isfinite(m_values[index]);
}

void CKitSeries::Touch(size_t index) {
  const size_t block = index >> kBlockShift;
  // Growing the block arrays marks the new blocks stale.
  if (block >= m_blockStale.size()) {
    m_blockLow.resize(block + 1);
    m_blockHigh.resize(block + 1);
    m_blockStale.resize(block + 1, 1);
  }
  m_blockStale[block] = 1;
  m_anyStale = true;
}

void CKitSeries::TouchRange(size_t from, size_t to) {
  const size_t first = from >> kBlockShift;
  const size_t last = to >> kBlockShift;
  if (last >= m_blockStale.size()) {
    m_blockLow.resize(last + 1);
    m_blockHigh.resize(last + 1);
    m_blockStale.resize(last + 1, 1);
  }
  std::fill(m_blockStale.begin() + static_cast<std::ptrdiff_t>(first),
            m_blockStale.begin() + static_cast<std::ptrdiff_t>(last) + 1, uint8_t{1});
  m_anyStale = true;
}

void CKitSeries::ScanRange(size_t from, size_t to, float* low, float* high) const {
  const float* values = m_values.data();
  const uint8_t* nulls = m_nulls.data();
  float lo = *low, hi = *high;
  // The first pass has no branches: a null item offers the current lo and hi, so it changes
  // nothing.
  for (size_t i = from; i <= to; ++i) {
    // NaN falls out by itself: every comparison with it is false.
    const float v = nulls[i] ? lo : values[i];
    lo = v < lo ? v : lo;
    const float w = nulls[i] ? hi : values[i];
    hi = w > hi ? w : hi;
  }
  const float inf = std::numeric_limits<float>::infinity();
  // Example: 3, +inf and 5 leave hi at +inf after the fast pass, and the careful pass gives 3..5.
  if (lo == -inf || hi == inf) {
    // An infinite item somewhere: the careful pass skips it.
    lo = *low;
    hi = *high;
    for (size_t i = from; i <= to; ++i) {
      if (nulls[i] || !std::isfinite(values[i])) continue;
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
    }
  }
  *low = lo;
  *high = hi;
}

void CKitSeries::RefreshBlocks() const {
  if (!m_anyStale) return;
  const size_t size = m_values.size();
  for (size_t b = 0; b < m_blockStale.size(); ++b) {
    if (!m_blockStale[b]) continue;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    const size_t from = b << kBlockShift;
    // A block lying wholly past the end keeps +inf..-inf, which min and max in Extremes ignore.
    if (from < size) ScanRange(from, std::min(size, from + kBlock) - 1, &lo, &hi);
    m_blockLow[b] = lo;
    m_blockHigh[b] = hi;
    m_blockStale[b] = 0;
  }
  m_anyStale = false;
}

bool CKitSeries::Extremes(size_t from, size_t to, float* low, float* high) const {
  float lo = std::numeric_limits<float>::infinity();
  float hi = -lo;
  if (!m_values.empty() && from <= to && from < m_values.size()) {
    to = std::min(to, m_values.size() - 1);
    RefreshBlocks();
    // Example, when kBlock exceeds 10: from 10 to 3·kBlock + 5 scans items 10..kBlock-1, takes
    // blocks 1 and 2 whole, and then scans 3·kBlock..3·kBlock+5.
    const size_t firstWhole = (from + kBlock - 1) >> kBlockShift;
    const size_t endWhole = (to + 1) >> kBlockShift;  // blocks before this end by `to`
    if (firstWhole >= endWhole) {
      ScanRange(from, to, &lo, &hi);
    } else {
      if (from < (firstWhole << kBlockShift)) {
        ScanRange(from, (firstWhole << kBlockShift) - 1, &lo, &hi);
      }
      for (size_t b = firstWhole; b < endWhole; ++b) {
        lo = std::min(lo, m_blockLow[b]);
        hi = std::max(hi, m_blockHigh[b]);
      }
      if ((endWhole << kBlockShift) <= to) ScanRange(endWhole << kBlockShift, to, &lo, &hi);
    }
  }
  *low = lo;
  *high = hi;
  // False when no usable item lies in range; low and high are still written, as +inf and -inf.
  return lo <= hi;
}
