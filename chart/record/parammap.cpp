/*
 * Encodes and decodes the "KEY=VALUE" line maps inside chart records. The writer's typed methods
 * format a number or a text and pass it to Line, which cuts and escapes it; Finish appends the end
 * marker. On the reading side, ReadParamMap finds the marker in a byte reader and Parse splits the
 * text before it into a sorted key map. The typed getters then convert a found value and report
 * whether the key was there.
 */
#include "chart/record/parammap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/bytecodec.h"
#include "base/strprintf.h"

namespace {

// Cuts to 999 characters; shorter text passes through whole.
std::string_view Cut(std::string_view text) {
  return text.substr(0, std::min(text.size(), kParamMapMaxChars));
}

// strtoll gives 0 for text without leading digits, so "x" becomes 0, and the clamp holds larger
// numbers: "99999999999" becomes INT32_MAX.
int32_t ParseInt(const std::string& text) {
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void CParamMapWriter::Line(std::string_view key, std::string_view value) {
  m_text.append(Cut(key));
  m_text.push_back('=');
  // The value is cut before it is escaped, and each '=' becomes exactly one escape byte, so the
  // escaped value still holds at most 999 bytes.
  for (const char c : Cut(value)) m_text.push_back(c == '=' ? kParamMapEscapedEquals : c);
  m_text.push_back('\n');
}

void CParamMapWriter::Int(std::string_view key, int32_t value) {
  Line(key, StrPrintf("%d", value));
}

void CParamMapWriter::Long(std::string_view key, int64_t value) {
  Line(key, StrPrintf("%ld", long(value)));
}

void CParamMapWriter::Float(std::string_view key, float value) {
  Line(key, StrPrintf("%f", double(value)));
}

void CParamMapWriter::Byte(std::string_view key, uint8_t value) {
  Line(key, StrPrintf("%d", int(value)));
}

void CParamMapWriter::Text(std::string_view key, std::string_view value) {
  // With no line break, find_first_of yields npos and the min turns that into the whole value;
  // "first line\nsecond line" keeps only "first line".
  Line(key, value.substr(0, std::min(value.find_first_of("\r\n"), value.size())));
}

std::string CParamMapWriter::Finish() const {
  // Const and non-consuming, so it can be called more than once.
  return m_text + std::string(kParamMapEnd);
}

CParamMap CParamMap::Parse(std::string_view text) {
  CParamMap map;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The min keeps the removal inside the text when the last line has no line feed.
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string value(Cut(line.substr(eq + 1)));
    std::replace(value.begin(), value.end(), kParamMapEscapedEquals, '=');
    // emplace does not overwrite an existing key, so when two lines share a key the first one
    // stays.
    map.m_values.emplace(std::string(Cut(line.substr(0, eq))), std::move(value));
  }
  return map;
}

bool CParamMap::HasPrefix(std::string_view prefix) const {
  // Keys are sorted, so a key beginning with `prefix` sorts at lower_bound's position; checking
  // that single key is enough.
  const auto it = m_values.lower_bound(prefix);
  return it != m_values.end() && std::string_view(it->first).substr(0, prefix.size()) == prefix;
}

const std::string* CParamMap::Find(const std::string& key) const {
  const auto it = m_values.find(key);
  return it == m_values.end() ? nullptr : &it->second;
}

bool CParamMap::Int(const std::string& key, int32_t* value) const {
  const std::string* text = Find(key);
  if (text == nullptr) return false;
  *value = ParseInt(*text);
  return true;
}

bool CParamMap::Float(const std::string& key, float* value) const {
  const std::string* text = Find(key);
  if (text == nullptr) return false;
  *value = std::strtof(text->c_str(), nullptr);
  return true;
}

bool CParamMap::Byte(const std::string& key, uint8_t* value) const {
  const std::string* text = Find(key);
  if (text == nullptr) return false;
  *value = uint8_t(uint32_t(ParseInt(*text)) & 0xFF);
  return true;
}

bool CParamMap::Text(const std::string& key, std::string* value, size_t fieldSize) const {
  const std::string* text = Find(key);
  if (text == nullptr) return false;
  *value = fieldSize > 0 ? text->substr(0, std::min(text->size(), fieldSize - 1)) : *text;
  return true;
}

bool CParamMap::Chars(const std::string& key, char* chars, size_t fieldSize) const {
  std::string text;
  if (!Text(key, &text, fieldSize)) return false;
  // Zero-filling the whole field first leaves a terminating zero behind the text, because Text
  // kept at most fieldSize − 1 characters.
  std::memset(chars, 0, fieldSize);
  std::memcpy(chars, text.data(), text.size());
  return true;
}

bool ReadParamMap(CByteReader& in, CParamMap* map) {
  // The search looks ahead on a copy, so `in` moves only through the Skip calls below.
  CByteReader ahead = in;
  const uint8_t* data = nullptr;
  const size_t remaining = ahead.Remaining();
  if (!ahead.View(remaining, &data)) return false;
  const std::string_view rest(reinterpret_cast<const char*>(data), remaining);
  const size_t end = rest.find(kParamMapEnd);
  if (end == std::string_view::npos) {
    in.Skip(remaining + 1);  // fails the reader: the map runs off its data
    return false;
  }
  *map = CParamMap::Parse(rest.substr(0, end));
  // Steps over the map text and its 16-byte marker.
  return in.Skip(end + kParamMapEnd.size());
}
