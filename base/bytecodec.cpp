/*
 * Implements the bounds-checked little-endian reader and the growing writer declared in the
 * header. Every reader method first calls Need, which turns the first shortfall into a failure
 * that sticks, so later reads return false without moving or writing their output. The writer gets
 * its space from Room, which grows the buffer with zeros when needed and advances the position,
 * and each typed write encodes into that space with the le helpers.
 */
#include "base/bytecodec.h"

#include <algorithm>

#include "base/strprintf.h"

// After any failure m_ok stays false, so every later call stops here before touching the data and
// m_error keeps the message of the first shortfall.
bool CByteReader::Need(size_t n) {
  if (!m_ok) return false;
  if (Remaining() >= n) return true;
  m_ok = false;
  m_error = StrPrintf("needed %zu bytes at offset %zu of %zu", n, Position(), Size());
  return false;
}

bool CByteReader::U8(uint8_t* v) {
  if (!Need(1)) return false;
  *v = *m_p++;
  return true;
}

bool CByteReader::U16(uint16_t* v) {
  if (!Need(2)) return false;
  *v = le::GetU16(m_p);
  m_p += 2;
  return true;
}

bool CByteReader::U32(uint32_t* v) {
  if (!Need(4)) return false;
  *v = le::GetU32(m_p);
  m_p += 4;
  return true;
}

bool CByteReader::I32(int32_t* v) {
  if (!Need(4)) return false;
  *v = le::GetI32(m_p);
  m_p += 4;
  return true;
}

bool CByteReader::U64(uint64_t* v) {
  if (!Need(8)) return false;
  *v = le::GetU64(m_p);
  m_p += 8;
  return true;
}

bool CByteReader::F32(float* v) {
  if (!Need(4)) return false;
  *v = le::GetF32(m_p);
  m_p += 4;
  return true;
}

bool CByteReader::F64(double* v) {
  if (!Need(8)) return false;
  *v = le::GetF64(m_p);
  m_p += 8;
  return true;
}

bool CByteReader::Bytes(void* out, size_t n) {
  if (!Need(n)) return false;
  if (n > 0) std::memcpy(out, m_p, n);
  m_p += n;
  return true;
}

bool CByteReader::View(size_t n, const uint8_t** data) {
  if (!Need(n)) return false;
  *data = m_p;
  m_p += n;
  return true;
}

bool CByteReader::Skip(size_t n) {
  if (!Need(n)) return false;
  m_p += n;
  return true;
}

bool CByteReader::FixedText(size_t fieldSize, std::string* text) {
  if (!Need(fieldSize)) return false;
  // With no zero byte, find returns m_p + fieldSize, so the whole field becomes the text.
  const uint8_t* zero = std::find(m_p, m_p + fieldSize, uint8_t{0});
  text->assign(reinterpret_cast<const char*>(m_p), size_t(zero - m_p));
  m_p += fieldSize;
  return true;
}

CByteReader CByteReader::Block(size_t n) {
  // The returned reader has null pointers and size 0 but m_ok false, so its first read fails at
  // once and reports the outer shortfall.
  if (!Need(n)) {
    CByteReader failed;
    failed.m_ok = false;
    failed.m_error = m_error;
    return failed;
  }
  // The block points into the same bytes without copying them, so it is valid only as long as this
  // reader's data.
  CByteReader block(m_p, n);
  m_p += n;
  return block;
}

bool CByteReader::Seek(size_t offset) {
  if (!m_ok) return false;
  // An offset equal to Size() is allowed; it leaves the reader at its end.
  if (offset > Size()) {
    m_ok = false;
    m_error = StrPrintf("moved to offset %zu of %zu", offset, Size());
    return false;
  }
  m_p = m_begin + offset;
  return true;
}

uint8_t* CByteWriter::Room(size_t n) {
  // Writing inside existing bytes after a Seek back overwrites them in place; only writing past
  // the end grows the buffer. With size 10, position 8 and n 4, the buffer grows to 12, the
  // pointer is at offset 8 and the position becomes 12.
  if (m_pos + n > m_bytes.size()) m_bytes.resize(m_pos + n, 0);
  uint8_t* p = m_bytes.data() + m_pos;
  m_pos += n;
  return p;
}

void CByteWriter::U8(uint8_t v) {
  *Room(1) = v;
}

void CByteWriter::U16(uint16_t v) {
  le::PutU16(Room(2), v);
}

void CByteWriter::U32(uint32_t v) {
  le::PutU32(Room(4), v);
}

void CByteWriter::U64(uint64_t v) {
  le::PutU64(Room(8), v);
}

void CByteWriter::F32(float v) {
  le::PutF32(Room(4), v);
}

void CByteWriter::F64(double v) {
  le::PutF64(Room(8), v);
}

void CByteWriter::Bytes(const void* data, size_t n) {
  if (n > 0) std::memcpy(Room(n), data, n);
}

void CByteWriter::Zeros(size_t n) {
  std::memset(Room(n), 0, n);
}

void CByteWriter::FixedText(std::string_view text, size_t fieldSize) {
  if (fieldSize == 0) return;
  uint8_t* p = Room(fieldSize);
  // Text "ABCDEF" in a field of 4 writes "ABC" and one zero byte; a field of 1 holds only the
  // zero.
  const size_t n = std::min(text.size(), fieldSize - 1);
  std::memcpy(p, text.data(), n);
  std::memset(p + n, 0, fieldSize - n);
}

void CByteWriter::Seek(size_t offset) {
  // Moving back never shrinks the buffer: later writes overwrite in place and the bytes beyond
  // them stay.
  if (offset > m_bytes.size()) m_bytes.resize(offset, 0);
  m_pos = offset;
}
