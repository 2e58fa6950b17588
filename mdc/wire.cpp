/*
 * Encodes and decodes frame bodies and LRT payloads. A CWireWriter reserves the 8-byte header and
 * appends body fields. Finish then patches in the body length and starts an empty frame of the
 * same type, so one writer can build many frames. A CWireReader stops at the first failed read, so
 * the read functions here read every field unchecked and test only AtEnd at the close. That single
 * check refuses bodies that are short and bodies that have bytes to spare.
 */
#include "mdc/wire.h"

#include "mdc/mdcapi.h"

namespace mdc {

CWireWriter::CWireWriter(uint16_t frameType) : m_type(frameType) {
  Start();
}

// The type goes at offset 4 and the writer moves to the body start. The length at offset 0 waits
// for Finish, once the body size is known.
void CWireWriter::Start() {
  m_out = CByteWriter(kFrameHeaderSize);
  m_out.Seek(4);
  m_out.U16(m_type);
  m_out.Seek(kFrameHeaderSize);
}

void CWireWriter::Str(std::string_view s) {
  // Cutting keeps the length within the u16 and within the reader's limit, so a 300-byte string
  // goes out as its first 255 bytes.
  if (s.size() > kMaxWireString) s = s.substr(0, kMaxWireString);
  m_out.U16(uint16_t(s.size()));
  m_out.Bytes(s.data(), s.size());
}

std::vector<uint8_t> CWireWriter::Finish() {
  const size_t size = m_out.Size();
  m_out.Seek(0);
  // The length excludes the header: a body of one I32 gives a frame size of 12 and a length of 4.
  m_out.U32(uint32_t(size - kFrameHeaderSize));
  std::vector<uint8_t> out = m_out.Take();
  Start();
  return out;
}

bool CWireReader::Str(std::string* s) {
  uint16_t n = 0;
  if (!U16(&n)) return false;
  const uint8_t* p = nullptr;
  // A length above the limit is refused even when the bytes are there. Clearing m_ok makes every
  // later read fail too.
  if (n > kMaxWireString || !m_in.View(n, &p)) {
    m_ok = false;
    return false;
  }
  s->assign(reinterpret_cast<const char*>(p), n);
  return true;
}

bool CWireReader::Blob(const uint8_t** data, uint32_t* size) {
  uint32_t n = 0;
  // Only the bytes present bound the length, and the pointer aims into the reader's input, so it
  // lives only as long as that buffer.
  if (!U32(&n) || !m_in.View(n, data)) {
    m_ok = false;
    return false;
  }
  *size = n;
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
  // On false, fields still holds the entries parsed before the fault.
  fields->clear();
  CByteReader r(bytes);
  uint16_t count = 0;
  if (!r.U16(&count)) return false;
  for (size_t i = 0; i < count; ++i) {
    uint8_t id = 0;
    uint8_t kind = 0;
    uint16_t size = 0;
    if (!r.U8(&id) || !r.U8(&kind) || !r.U16(&size)) return false;
    const int expected = KindSize(kind);
    if (expected == 0) return false;
    // Fixed kinds must match their size exactly; a text may run from 0 to 255 bytes.
    if (expected > 0 ? size != size_t(expected) : size > 255) return false;
    LrtField field;
    field.id = id;
    field.kind = kind;
    field.size = size;
    field.offset = r.Position();
    if (!r.Skip(size)) return false;
    fields->push_back(field);
  }
  // Trailing bytes after the last field make the payload malformed.
  return r.AtEnd();
}

void CLrtWriter::Head(int id, int kind, size_t size) {
  m_fields.U8(uint8_t(id));
  m_fields.U8(uint8_t(kind));
  m_fields.U16(uint16_t(size));
  ++m_count;
}

void CLrtWriter::Byte(int id, uint8_t v) {
  Head(id, MDCAPI_LRT_BYTE, 1);
  m_fields.U8(v);
}

void CLrtWriter::Long(int id, int32_t v) {
  Head(id, MDCAPI_LRT_LONG, 4);
  m_fields.I32(v);
}

void CLrtWriter::Time(int id, int32_t v) {
  Head(id, MDCAPI_LRT_TIME, 4);
  m_fields.I32(v);
}

void CLrtWriter::Real(int id, double v) {
  Head(id, MDCAPI_LRT_REAL, 8);
  m_fields.F64(v);
}

void CLrtWriter::Text(int id, std::string_view v) {
  if (v.size() > 255) v = v.substr(0, 255);
  Head(id, MDCAPI_LRT_TEXT, v.size());
  m_fields.Bytes(v.data(), v.size());
}

// The u16 count goes first, then the fields in the order they were added. Finish changes nothing,
// so it can be called again.
std::vector<uint8_t> CLrtWriter::Finish() const {
  CByteWriter out;
  out.U16(m_count);
  out.Bytes(m_fields.Data().data(), m_fields.Size());
  return out.Take();
}

std::vector<uint8_t> WriteLiveQuote(const CLiveQuote& q) {
  CWireWriter w(kFrameLiveQuote);
  w.Str(q.symbol);
  w.I32(q.time);
  // Bit 1 marks a trade and bit 2 an open session; ReadLiveQuote decodes the same bits.
  w.U8(uint8_t((q.trade ? 1 : 0) | (q.sessionOpen ? 2 : 0)));
  for (double v : {q.last, q.bid, q.ask, q.open, q.high, q.low, q.prev}) w.F64(v);
  w.I32(q.tradeVolume);
  w.I32(q.totalVolume);
  w.I32(q.trades);
  return w.Finish();
}

bool ReadLiveQuote(const uint8_t* body, size_t size, CLiveQuote* q) {
  // Fields are read in the order WriteLiveQuote writes them. On false, q may already be partly
  // overwritten.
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

std::vector<uint8_t> WriteClockFrame(const CClockFrame& c) {
  CWireWriter w(kFrameClock);
  w.I32(c.time);
  w.I32(c.speed);
  w.I32(c.end);
  return w.Finish();
}

bool ReadClockFrame(const uint8_t* body, size_t size, CClockFrame* c) {
  // The body must be exactly three ints, 12 bytes.
  CWireReader r(body, size);
  r.I32(&c->time);
  r.I32(&c->speed);
  r.I32(&c->end);
  return r.AtEnd();
}

}  // namespace mdc
