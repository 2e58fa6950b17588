// Fuzz target for what a market-data peer can send: answer payloads (history, bars, ticks),
// quote records, LRT records and frame bodies (the replay's clock among them). Any bytes must be
// checked and read, or refused, without a crash or a read past the data.
#include <cstdint>
#include <string>
#include <vector>

#include "mdc/mdcapi.h"
#include "mdc/payloads.h"
#include "mdc/wire.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

void ReadAnswer(int32_t type, const uint8_t* data, size_t size) {
  std::string why;
  if (!CheckAnswerPayload(type, data, size, &why)) return;
  const CAnswerHeader header = ReadAnswerHeader(type, data);
  volatile double sum = 0;
  for (int32_t i = 0; i < header.count; ++i) {
    if (type == MDCAPI_NOTIFY_HIST_RESPONSE) sum = sum + ReadHistRecord(data, i).close;
    if (type == MDCAPI_NOTIFY_BAR_RESPONSE) sum = sum + ReadBarRecord(data, i).close;
    if (type == MDCAPI_NOTIFY_TIC_RESPONSE_EX) sum = sum + ReadTickRecord(data, i).price;
  }
}

void ReadLrt(const uint8_t* data, size_t size) {
  MdcLrtReader* reader = MdcLrtCreate();
  if (!reader) return;
  if (MdcLrtLoad(reader, data, static_cast<int32_t>(size)) == MDCAPI_SUCCESS) {
    for (int r = MdcLrtFirstField(reader); r == MDCAPI_SUCCESS; r = MdcLrtNextField(reader)) {
      uint8_t byte;
      int32_t number;
      double real;
      char text[8];
      int32_t length = sizeof text;
      MdcLrtByteValue(reader, &byte);
      MdcLrtLongValue(reader, &number);
      MdcLrtTimeValue(reader, &number);
      MdcLrtRealValue(reader, &real);
      MdcLrtTextValue(reader, text, &length);
      MdcLrtFieldId(reader);
      MdcLrtFieldKind(reader);
    }
  }
  MdcLrtDestroy(reader);
}

// Reads a frame body as a sequence of fields chosen by the body's own bytes.
void ReadFrameBody(const uint8_t* data, size_t size) {
  CWireReader reader(data, size);
  uint8_t op = 0;
  while (reader.U8(&op)) {
    uint16_t u16;
    uint32_t u32;
    int32_t i32;
    double f64;
    std::string text;
    const uint8_t* blob;
    switch (op % 6) {
      case 0:
        reader.U16(&u16);
        break;
      case 1:
        reader.U32(&u32);
        break;
      case 2:
        reader.I32(&i32);
        break;
      case 3:
        reader.F64(&f64);
        break;
      case 4:
        reader.Str(&text);
        break;
      default:
        reader.Blob(&blob, &u32);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the reader; the rest is copied so that a read past the end is
  // caught by the sanitizers.
  const std::vector<uint8_t> body(data + 1, data + size);
  const uint8_t* bytes = body.data();
  switch (data[0] % 6) {
    case 0:
      ReadAnswer(MDCAPI_NOTIFY_HIST_RESPONSE, bytes, body.size());
      break;
    case 1:
      ReadAnswer(MDCAPI_NOTIFY_BAR_RESPONSE, bytes, body.size());
      break;
    case 2:
      ReadAnswer(MDCAPI_NOTIFY_TIC_RESPONSE_EX, bytes, body.size());
      break;
    case 3: {
      MdcQuoteRecord quote;
      DecodeQuoteRecord(bytes, body.size(), &quote);
      break;
    }
    case 4:
      ReadLrt(bytes, body.size());
      break;
    default: {
      ReadFrameBody(bytes, body.size());
      CClockFrame clock;
      ReadClockFrame(bytes, body.size(), &clock);
      break;
    }
  }
  return 0;
}
