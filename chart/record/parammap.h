// Parameter maps: the text encoding inside chart records. A map is a run of lines
// "KEY=VALUE\n" closed by the sixteen characters "ENDOFMAPPARALIST" (no line feed after them).
// An "=" inside a value travels as the byte 0xBD and becomes "=" again when read, so a value
// that itself holds the byte 0xBD reads back with "=" in its place. Keys never hold "="; line
// order carries no meaning, a reader looks keys up by name, and a key that is missing leaves
// the reader's field as it was. A key or value is at most 999 characters; longer ones are cut.
// A line break cannot travel inside a value: the writer cuts a text value at its first one.
// Any thread; each object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class CByteReader;

inline constexpr std::string_view kParamMapEnd = "ENDOFMAPPARALIST";
inline constexpr char kParamMapEscapedEquals = '\xBD';
inline constexpr size_t kParamMapMaxChars = 999;

// Builds a map's text. Integers and one-byte flags are written with "%d", time values and
// colours with "%ld", floats with "%f" (six decimals: finer digits are lost), texts as they are.
class CParamMapWriter {
 public:
  void Int(std::string_view key, int32_t value);
  void Long(std::string_view key, int64_t value);
  void Float(std::string_view key, float value);
  void Byte(std::string_view key, uint8_t value);
  void Text(std::string_view key, std::string_view value);
  // The lines written so far and the end marker.
  std::string Finish() const;

 private:
  void Line(std::string_view key, std::string_view value);
  std::string m_text;
};

// A map read back. Each getter leaves `*value` alone when the key is missing and says whether
// it was there. Numbers that do not parse become 0, as the C library's conversions give them;
// integers beyond 32 bits are held at the nearest limit.
class CParamMap {
 public:
  // Parses the lines of `text` (the map's text without its end marker). A line without "="
  // is skipped; of two lines with one key the first counts.
  static CParamMap Parse(std::string_view text);

  bool Has(const std::string& key) const { return m_values.count(key) != 0; }
  // Whether any key starts with `prefix`.
  bool HasPrefix(std::string_view prefix) const;
  bool Int(const std::string& key, int32_t* value) const;
  bool Float(const std::string& key, float* value) const;
  // A one-byte flag: the low eight bits of the number.
  bool Byte(const std::string& key, uint8_t* value) const;
  // A text field of `fieldSize` bytes holds at most fieldSize - 1 characters; the rest is cut.
  bool Text(const std::string& key, std::string* value, size_t fieldSize = 0) const;
  // The same into a fixed character array (zero-filled behind the text).
  bool Chars(const std::string& key, char* chars, size_t fieldSize) const;
  size_t Size() const { return m_values.size(); }

 private:
  const std::string* Find(const std::string& key) const;
  std::map<std::string, std::string, std::less<>> m_values;
};

// Reads one map at the reader's position: everything up to the end marker, which must lie
// inside the reader's data. On success the reader stands behind the marker; without a marker
// the reader fails and `*map` is left alone.
bool ReadParamMap(CByteReader& in, CParamMap* map);
