// Numbered series of items, the data a chart-kit graph draws. An item is a value with a null
// mark (null items are not drawn and count for no range), the look it is drawn with (colour,
// line style, line width, marker symbol and size) and a label text, which the date axis shows.
// A series keeps values, null marks and looks in flat arrays, with each distinct look stored
// once, so a million items cost a few bytes each; labels take room only once one is set (the
// date axis reads the first of the main display's series that has labels, so one series of a
// pane needs them).
// User-interface thread only.
#pragma once

#include <QColor>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// How lines (and outlines) are stroked.
enum class CKitLineStyle : uint8_t { kSolid = 0, kDash, kDot, kDashDot };

// Marker symbols, named "CIRCLE", "CROSS", "SQUARE", "DIAMOND" and "TRIANGLE".
enum class CKitMarker : uint8_t { kCircle = 0, kCross, kSquare, kDiamond, kTriangle };

// The symbol of a name as written above (exact, upper case); nothing for any other name.
std::optional<CKitMarker> KitMarkerFromName(std::string_view name);
const char* KitMarkerName(CKitMarker marker);

// A stored colour value (24-bit RGB with red in the low byte) as a colour, and back.
QColor KitColourFromRgb(uint32_t rgb);
uint32_t KitRgbFromColour(const QColor& colour);

// One item as it is handed in and out; a plain record.
struct CKitItem {
  float value = 0;
  bool null = false;
  QColor colour = Qt::white;
  CKitLineStyle style = CKitLineStyle::kSolid;
  // Line width in pixels (0 draws as 1).
  int width = 1;
  CKitMarker marker = CKitMarker::kCircle;
  // Marker size: the marker is 10 × size pixels across (at least 3).
  float markerSize = 1.0f;
  std::string label;

  bool operator==(const CKitItem&) const = default;
};

// The drawing part of an item, stored once per distinct combination.
struct CKitLook {
  QRgb colour = 0xFFFFFFFF;
  CKitLineStyle style = CKitLineStyle::kSolid;
  uint8_t width = 1;
  CKitMarker marker = CKitMarker::kCircle;
  float markerSize = 1.0f;

  bool operator==(const CKitLook&) const = default;
};

// The look an item is drawn with.
CKitLook KitLookOf(const CKitItem& item);

class CKitSeries {
 public:
  size_t Size() const { return m_values.size(); }
  bool Empty() const { return m_values.empty(); }

  void Append(const CKitItem& item);
  // Appends `count` items at once, all drawn with `look` and without labels: values[i], null
  // where nulls[i] is not 0 (no null item when `nulls` is null). A whole pane's items cost one
  // copy of their values instead of an item each.
  void AppendRun(const float* values, const uint8_t* nulls, size_t count, const CKitLook& look);
  // Replaces item `index`; an index at or past the end first extends the series with null items.
  void Set(size_t index, const CKitItem& item);
  // The item at `index` (a null item past the end).
  CKitItem Item(size_t index) const;
  // Drops the items from `size` on.
  void Truncate(size_t size);
  void Clear() { Truncate(0); }
  // Room for `count` items without moving the arrays. An empty series takes just that; one
  // with items grows by at least half again, so reserving for each new item costs no more than
  // appending it.
  void Reserve(size_t count);

  // Quick edits of one field of an existing item (nothing past the end).
  void SetValue(size_t index, float value);
  void SetNull(size_t index, bool null);
  void SetColour(size_t index, const QColor& colour);
  void SetLabel(size_t index, std::string label);

  float Value(size_t index) const { return m_values[index]; }
  // The values and null marks (1 for null) as flat arrays of Size() entries, for fast passes.
  const float* Values() const { return m_values.data(); }
  const uint8_t* Nulls() const { return m_nulls.data(); }
  bool IsNull(size_t index) const { return m_nulls[index] != 0; }
  const CKitLook& Look(size_t index) const { return m_lookTable[m_looks[index]]; }
  uint32_t LookId(size_t index) const { return m_looks[index]; }
  const CKitLook& LookById(uint32_t id) const { return m_lookTable[id]; }
  // "" for an item without a label.
  const std::string& Label(size_t index) const;
  // Whether item `index` has a value to draw: not null and finite.
  bool Usable(size_t index) const;
  // The smallest and largest usable value among items from..to (both included, clipped to the
  // series); false when there is none. Answered from per-block summaries, so a range of a
  // million items costs some ten thousand steps.
  bool Extremes(size_t from, size_t to, float* low, float* high) const;

  // Whether any item carries a non-empty label.
  bool HasLabels() const { return m_labelCount > 0; }

  // Raised by every change of values or null marks, and by every change of looks or labels;
  // what the kit prepared from the series stays valid while these stay the same. A change only
  // marks the series; the new number is drawn when it is next asked for, so writing a million
  // items costs no more than writing one.
  uint64_t ValueVersion() const;
  uint64_t LookVersion() const;

 private:
  uint32_t Intern(const CKitLook& look);
  void StoreLabel(size_t index, std::string label);
  // Marks the summary of the block holding `index` as stale.
  void Touch(size_t index);
  // The same for every block holding an item of from..to (both included).
  void TouchRange(size_t from, size_t to);
  void RefreshBlocks() const;
  void ScanRange(size_t from, size_t to, float* low, float* high) const;

  std::vector<float> m_values;
  std::vector<uint8_t> m_nulls;
  std::vector<uint32_t> m_looks;
  std::vector<CKitLook> m_lookTable;
  std::unordered_map<uint64_t, std::vector<uint32_t>> m_lookIndex;  // by KitLookHash
  std::vector<std::string> m_labels;                                // empty until a label is set
  size_t m_labelCount = 0;
  uint32_t m_lastLook = 0;
  // Per block of kBlock items: the smallest and largest usable value, and whether that summary
  // must be computed again.
  static constexpr size_t kBlockShift = 6;
  static constexpr size_t kBlock = size_t{1} << kBlockShift;
  mutable std::vector<float> m_blockLow;
  mutable std::vector<float> m_blockHigh;
  mutable std::vector<uint8_t> m_blockStale;
  mutable bool m_anyStale = false;
  mutable uint64_t m_valueVersion = 0;
  mutable uint64_t m_lookVersion = 0;
  mutable bool m_valueChanged = false;
  mutable bool m_lookChanged = false;
};
