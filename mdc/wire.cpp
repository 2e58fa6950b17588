#include "mdc/wire.h"

#include "mdc/mdcapi.h"

CWireWriter::CWireWriter(uint16_t frameType) : m_bytes(kFrameHeaderSize, 0) {
  PutU16(m_bytes.data() + 4, frameType);
}

void CWireWriter::U16(uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  Bytes(b, 2);
}

void CWireWriter::U32(uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  Bytes(b, 4);
}

void CWireWriter::F64(double v) {
  uint8_t b[8];
  PutF64(b, v);
  Bytes(b, 8);
}

void CWireWriter::Str(std::string_view s) {
  if (s.size() > kMaxWireString) s = s.substr(0, kMaxWireString);
  U16(uint16_t(s.size()));
  Bytes(s.data(), s.size());
}

void CWireWriter::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + size);
}

std::vector<uint8_t> CWireWriter::Finish() {
  PutU32(m_bytes.data(), uint32_t(m_bytes.size() - kFrameHeaderSize));
  std::vector<uint8_t> out = std::move(m_bytes);
  m_bytes.assign(kFrameHeaderSize, 0);
  return out;
}

bool CWireReader::Need(size_t n) {
  if (!m_ok || size_t(m_end - m_p) < n) {
    m_ok = false;
    return false;
  }
  return true;
}

bool CWireReader::U8(uint8_t* v) {
  if (!Need(1)) return false;
  *v = *m_p++;
  return true;
}

bool CWireReader::U16(uint16_t* v) {
  if (!Need(2)) return false;
  *v = GetU16(m_p);
  m_p += 2;
  return true;
}

bool CWireReader::U32(uint32_t* v) {
  if (!Need(4)) return false;
  *v = GetU32(m_p);
  m_p += 4;
  return true;
}

bool CWireReader::I32(int32_t* v) {
  uint32_t u;
  if (!U32(&u)) return false;
  *v = int32_t(u);
  return true;
}

bool CWireReader::F64(double* v) {
  if (!Need(8)) return false;
  *v = GetF64(m_p);
  m_p += 8;
  return true;
}

bool CWireReader::Str(std::string* s) {
  uint16_t n;
  if (!U16(&n)) return false;
  if (n > kMaxWireString || !Need(n)) {
    m_ok = false;
    return false;
  }
  s->assign(reinterpret_cast<const char*>(m_p), n);
  m_p += n;
  return true;
}

bool CWireReader::Blob(const uint8_t** data, uint32_t* size) {
  uint32_t n;
  if (!U32(&n) || !Need(n)) {
    m_ok = false;
    return false;
  }
  *data = m_p;
  *size = n;
  m_p += n;
  return true;
}

namespace {

// The size a value of `kind` must have; -1 for texts (0 to 255 bytes), 0 for unknown kinds.
int KindSize(int kind) {
  switch (kind) {
    case MDCAPI_LRT_BYTE:
      return 1;
    case MDCAPI_LRT_LONG:
    case MDCAPI_LRT_TIME:
      return 4;
    case MDCAPI_LRT_REAL:
      return 8;
    case MDCAPI_LRT_TEXT:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

bool ParseLrtPayload(const std::vector<uint8_t>& bytes, std::vector<LrtField>* fields) {
  fields->clear();
  if (bytes.size() < 2) return false;
  const size_t count = GetU16(bytes.data());
  size_t pos = 2;
  for (size_t i = 0; i < count; ++i) {
    if (bytes.size() - pos < 4) return false;
    LrtField field;
    field.id = bytes[pos];
    field.kind = bytes[pos + 1];
    field.size = GetU16(bytes.data() + pos + 2);
    pos += 4;
    const int expected = KindSize(field.kind);
    if (expected == 0) return false;
    if (expected > 0 ? field.size != size_t(expected) : field.size > 255) return false;
    if (bytes.size() - pos < field.size) return false;
    field.offset = pos;
    pos += field.size;
    fields->push_back(field);
  }
  return pos == bytes.size();
}

void CLrtWriter::Field(int id, int kind, const void* value, size_t size) {
  uint8_t head[4] = {uint8_t(id), uint8_t(kind), 0, 0};
  PutU16(head + 2, uint16_t(size));
  m_fields.insert(m_fields.end(), head, head + 4);
  const auto* p = static_cast<const uint8_t*>(value);
  m_fields.insert(m_fields.end(), p, p + size);
  ++m_count;
}

void CLrtWriter::Byte(int id, uint8_t v) {
  Field(id, MDCAPI_LRT_BYTE, &v, 1);
}

void CLrtWriter::Long(int id, int32_t v) {
  uint8_t b[4];
  PutI32(b, v);
  Field(id, MDCAPI_LRT_LONG, b, 4);
}

void CLrtWriter::Time(int id, int32_t v) {
  uint8_t b[4];
  PutI32(b, v);
  Field(id, MDCAPI_LRT_TIME, b, 4);
}

void CLrtWriter::Real(int id, double v) {
  uint8_t b[8];
  PutF64(b, v);
  Field(id, MDCAPI_LRT_REAL, b, 8);
}

void CLrtWriter::Text(int id, std::string_view v) {
  if (v.size() > 255) v = v.substr(0, 255);
  Field(id, MDCAPI_LRT_TEXT, v.data(), v.size());
}

std::vector<uint8_t> CLrtWriter::Finish() const {
  std::vector<uint8_t> out;
  out.reserve(2 + m_fields.size());
  out.push_back(uint8_t(m_count));
  out.push_back(uint8_t(m_count >> 8));
  out.insert(out.end(), m_fields.begin(), m_fields.end());
  return out;
}

std::vector<uint8_t> WriteLiveQuote(const CLiveQuote& q) {
  CWireWriter w(kFrameLiveQuote);
  w.Str(q.symbol);
  w.I32(q.time);
  w.U8(uint8_t((q.trade ? 1 : 0) | (q.sessionOpen ? 2 : 0)));
  for (double v : {q.last, q.bid, q.ask, q.open, q.high, q.low, q.prev}) w.F64(v);
  w.I32(q.tradeVolume);
  w.I32(q.totalVolume);
  w.I32(q.trades);
  return w.Finish();
}

bool ReadLiveQuote(const uint8_t* body, size_t size, CLiveQuote* q) {
  CWireReader r(body, size);
  uint8_t flags = 0;
  r.Str(&q->symbol);
  r.I32(&q->time);
  r.U8(&flags);
  for (double* v : {&q->last, &q->bid, &q->ask, &q->open, &q->high, &q->low, &q->prev}) r.F64(v);
  r.I32(&q->tradeVolume);
  r.I32(&q->totalVolume);
  r.I32(&q->trades);
  q->trade = flags & 1;
  q->sessionOpen = flags & 2;
  return r.AtEnd();
}

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}
