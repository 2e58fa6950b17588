// The one little-endian codec of the program. Every fixed layout (preference files, workspace
// files, the chart request, the market-data wire and vendor payloads) is read and written field
// by field through it, never by copying a struct's memory.
//
// CByteReader refuses to read past its end: a read that would runs off the data fails, leaves
// the output untouched, and every later read fails too, so a caller may read a whole block and
// check Ok() once. Error() then says which read failed and where. CByteWriter appends (or
// writes at a position it was moved to, zero-filling any gap). Any thread; one object is used
// by one thread at a time. The helpers in `le` work on raw pointers whose size the caller has
// already checked, for the few hot loops that cannot afford a check per field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace le {
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) {
  PutU32(p, uint32_t(v));
}
inline void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(p, bits);
}
inline void PutF64(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutU64(p, bits);
}
inline uint16_t GetU16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) {
  return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32);
}
inline int32_t GetI32(const uint8_t* p) {
  return int32_t(GetU32(p));
}
inline float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
inline double GetF64(const uint8_t* p) {
  const uint64_t bits = GetU64(p);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
}  // namespace le

class CByteReader {
 public:
  CByteReader() = default;
  CByteReader(const void* data, size_t size)
      : m_begin(static_cast<const uint8_t*>(data)), m_p(m_begin), m_end(m_begin + size) {}
  explicit CByteReader(std::string_view bytes) : CByteReader(bytes.data(), bytes.size()) {}
  explicit CByteReader(const std::vector<uint8_t>& bytes)
      : CByteReader(bytes.data(), bytes.size()) {}

  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool I32(int32_t* v);
  bool U64(uint64_t* v);
  bool F32(float* v);
  bool F64(double* v);
  // Copies n bytes.
  bool Bytes(void* out, size_t n);
  // Points at the next n bytes of the data (valid as long as the data is) and moves past them.
  bool View(size_t n, const uint8_t** data);
  bool Skip(size_t n);
  // A text field of fieldSize bytes: the text up to its first zero byte (or the whole field
  // when it has none). The whole field is consumed.
  bool FixedText(size_t fieldSize, std::string* text);
  // A reader over the next n bytes, which this reader moves past: a block whose length the
  // data states is read with its own reader, so nothing in it can read beyond the block.
  // Fails (and returns an empty, failed reader) when the n bytes are not there.
  CByteReader Block(size_t n);
  // Moves to an offset from the start of the data; fails past the end.
  bool Seek(size_t offset);

  size_t Position() const { return size_t(m_p - m_begin); }
  size_t Size() const { return size_t(m_end - m_begin); }
  size_t Remaining() const { return size_t(m_end - m_p); }
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_ok && m_p == m_end; }
  // What failed: "needed 4 bytes at offset 10 of 12" ("" while Ok()).
  const std::string& Error() const { return m_error; }

 private:
  bool Need(size_t n);
  const uint8_t* m_begin = nullptr;
  const uint8_t* m_p = nullptr;
  const uint8_t* m_end = nullptr;
  bool m_ok = true;
  std::string m_error;
};

class CByteWriter {
 public:
  CByteWriter() = default;
  // Starts with a block of `size` zero bytes (and writes from offset 0): a fixed layout whose
  // unnamed bytes are zero.
  explicit CByteWriter(size_t size) : m_bytes(size, 0) {}

  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U64(uint64_t v);
  void F32(float v);
  void F64(double v);
  void Bytes(const void* data, size_t n);
  void Zeros(size_t n);
  // A text field of fieldSize bytes: the text cut to fieldSize - 1 bytes and zero-filled, so
  // it always ends with a zero byte.
  void FixedText(std::string_view text, size_t fieldSize);
  // Moves the write position; a position past the end zero-fills the gap.
  void Seek(size_t offset);

  size_t Position() const { return m_pos; }
  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Data() const { return m_bytes; }
  std::vector<uint8_t> Take() { return std::move(m_bytes); }
  std::string TakeString() { return std::string(m_bytes.begin(), m_bytes.end()); }

 private:
  uint8_t* Room(size_t n);
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
};
