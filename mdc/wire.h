// The wire protocol between libmdcapi, mdcd and mdcdm. Everything on the wire is little-endian
// and written field by field through base/bytecodec.h.
//
// A frame is an 8-byte header (u32 body length, u16 frame type, u16 zero) and the body. A
// string in a body is a u16 length and that many bytes (at most kMaxWireString). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytecodec.h"

namespace mdc {

inline constexpr size_t kFrameHeaderSize = 8;
// No frame body is larger: the biggest answer packet is well below it.
inline constexpr uint32_t kMaxFrameBody = 1u << 20;
inline constexpr size_t kMaxWireString = 255;
inline constexpr uint16_t kWireVersion = 1;

enum WireFrame : uint16_t {
  // client -> server
  kFrameLogon = 1,       // u16 version, u16 kind, str user, str password, str client name
  kFrameReqBars = 2,     // i32 tag, i32 start, i32 end, i32 minutes, str symbol
  kFrameReqTicks = 3,    // i32 tag, i32 start, i32 end, str symbol
  kFrameReqHist = 4,     // i32 tag, i32 start, i32 end, str symbol
  kFrameDMAdd = 5,       // i32 flag, str symbol or format command
  kFrameDMRemove = 6,    // str symbol
  kFrameLiveAdd = 7,     // data manager -> mdcd: i32 snapshot interval ms, str symbol
  kFrameLiveRemove = 8,  // data manager -> mdcd: str symbol
  // server -> client
  kFrameLogonOk = 64,       // str server description
  kFrameLogonRefused = 65,  // str reason
  kFrameMessage = 66,       // i32 type, i32 tag, str symbol, u32 length, payload
  kFrameStatus = 67,        // i32 data manager mode
  kFrameLiveQuote = 68,     // mdcd -> data manager: see CLiveQuote
  // mdcd -> tick-server connections while it replays a day: see CClockFrame. Sent after the
  // log-on and whenever the clock starts or stops; a peer that does not know it skips it.
  kFrameClock = 69,
};

// Frames and bodies are built and read with the program's little-endian codec; the wire adds
// its frame header and its string and blob conventions on top.

// Builds a frame body (and the whole frame) field by field.
class CWireWriter {
 public:
  explicit CWireWriter(uint16_t frameType);
  void U8(uint8_t v) { m_out.U8(v); }
  void U16(uint16_t v) { m_out.U16(v); }
  void U32(uint32_t v) { m_out.U32(v); }
  void I32(int32_t v) { m_out.I32(v); }
  void F64(double v) { m_out.F64(v); }
  // Cut to kMaxWireString bytes.
  void Str(std::string_view s);
  void Bytes(const void* data, size_t size) { m_out.Bytes(data, size); }
  // The complete frame with its header; the writer is left empty.
  std::vector<uint8_t> Finish();

 private:
  void Start();
  uint16_t m_type;
  CByteWriter m_out;
};

// Reads a frame body; every read checks that the bytes are there. Once a read has failed all
// further reads fail and Ok() is false.
class CWireReader {
 public:
  CWireReader(const uint8_t* data, size_t size) : m_in(data, size) {}
  bool U8(uint8_t* v) { return m_ok && m_in.U8(v); }
  bool U16(uint16_t* v) { return m_ok && m_in.U16(v); }
  bool U32(uint32_t* v) { return m_ok && m_in.U32(v); }
  bool I32(int32_t* v) { return m_ok && m_in.I32(v); }
  bool F64(double* v) { return m_ok && m_in.F64(v); }
  bool Str(std::string* s);
  // A u32 length and that many bytes (pointing into the frame).
  bool Blob(const uint8_t** data, uint32_t* size);
  bool Ok() const { return m_ok && m_in.Ok(); }
  bool AtEnd() const { return m_ok && m_in.AtEnd(); }

 private:
  CByteReader m_in;
  bool m_ok = true;  // false also when a length broke the wire's own limits
};

// ---- LRT payloads ----
// An LRT payload: u16 field count, then per field u8 id, u8 kind, u16 size and the value.
struct LrtField {
  int32_t id = 0;
  int32_t kind = 0;
  size_t offset = 0;  // of the value within the payload
  size_t size = 0;
};
// Checks every field against the payload's size and its kind's size. False when malformed.
bool ParseLrtPayload(const std::vector<uint8_t>& bytes, std::vector<LrtField>* fields);

class CLrtWriter {
 public:
  void Byte(int id, uint8_t v);
  void Long(int id, int32_t v);
  void Time(int id, int32_t v);
  void Real(int id, double v);
  void Text(int id, std::string_view v);  // cut to 255 bytes
  std::vector<uint8_t> Finish() const;

 private:
  // A field's id, kind and value size; the value follows.
  void Head(int id, int kind, size_t size);
  CByteWriter m_fields;
  uint16_t m_count = 0;
};

// ---- live quotes from mdcd to a data manager ----
struct CLiveQuote {
  std::string symbol;
  int32_t time = 0;          // of the last trade
  bool trade = false;        // a new trade (else a snapshot of the day so far)
  bool sessionOpen = false;  // the session is running
  double last = 0, bid = 0, ask = 0, open = 0, high = 0, low = 0, prev = 0;
  int32_t tradeVolume = 0;
  int32_t totalVolume = 0;
  int32_t trades = 0;  // trades of the day so far
};
std::vector<uint8_t> WriteLiveQuote(const CLiveQuote& q);
// False when the body is not a complete live quote.
bool ReadLiveQuote(const uint8_t* body, size_t size, CLiveQuote* q);

// ---- the replay's clock from mdcd to its tick-server clients ----
// The replayed day's clock at the moment the frame was sent, how fast it runs from there and
// where it stops. Body: i32 time, i32 speed, i32 end; the library hands the same twelve bytes
// on as the payload of an MDCAPI_NOTIFY_SERVER_CLOCK message.
struct CClockFrame {
  int32_t time = 0;
  int32_t speed = 0;  // replayed seconds per real second; 0 while the clock stands
  int32_t end = 0;
};
std::vector<uint8_t> WriteClockFrame(const CClockFrame& c);
// False when the body is not a complete clock frame.
bool ReadClockFrame(const uint8_t* body, size_t size, CClockFrame* c);

}  // namespace mdc
