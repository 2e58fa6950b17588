// The LRT record reader: walks the fields of one LRT payload copied out of the library.
#include <cstring>
#include <new>
#include <vector>

#include "mdc/mdcapi.h"
#include "mdc/wire.h"

using mdc::LrtField;

// Owns a copy of the payload bytes, into which each field's offset points; current is -1 until
// FirstField or NextField moves it.
struct MdcLrtReader {
  std::vector<uint8_t> bytes;
  std::vector<LrtField> fields;
  int current = -1;
};

namespace {

const LrtField* Current(const MdcLrtReader* reader) {
  // Null for a null reader and for any position outside the fields, including -1 before the first
  // move and fields.size() after the last field.
  if (!reader || reader->current < 0 || reader->current >= int(reader->fields.size())) {
    return nullptr;
  }
  return &reader->fields[size_t(reader->current)];
}

const LrtField* CurrentOfKind(const MdcLrtReader* reader, int32_t kind, int* result) {
  const LrtField* field = Current(reader);
  if (!field) {
    *result = MDCAPI_ERR_NO_MESSAGE;
    return nullptr;
  }
  if (field->kind != kind) {
    *result = MDCAPI_ERR_WRONG_KIND;
    return nullptr;
  }
  *result = MDCAPI_SUCCESS;
  return field;
}

}  // namespace

extern "C" MdcLrtReader* MdcLrtCreate() {
  // Returns null when allocation fails.
  return new (std::nothrow) MdcLrtReader;
}

extern "C" void MdcLrtDestroy(MdcLrtReader* reader) {
  delete reader;
}

extern "C" int MdcLrtLoad(MdcLrtReader* reader, const void* data, int32_t length) {
  if (!reader) return MDCAPI_ERR_BAD_ARGUMENT;
  // Cleared before the argument checks, so any failed load leaves an empty reader.
  reader->bytes.clear();
  reader->fields.clear();
  reader->current = -1;
  if (!data || length < 0) return MDCAPI_ERR_BAD_ARGUMENT;
  const auto* p = static_cast<const uint8_t*>(data);
  // The bytes are copied, so the caller's buffer need not outlive the call.
  std::vector<uint8_t> bytes(p, p + length);
  std::vector<LrtField> fields;
  if (!ParseLrtPayload(bytes, &fields)) return MDCAPI_ERR_FAILED;
  reader->bytes = std::move(bytes);
  reader->fields = std::move(fields);
  return MDCAPI_SUCCESS;
}

extern "C" int MdcLrtFirstField(MdcLrtReader* reader) {
  if (!reader) return MDCAPI_ERR_BAD_ARGUMENT;
  reader->current = 0;
  return reader->fields.empty() ? MDCAPI_ERR_NO_MESSAGE : MDCAPI_SUCCESS;
}

extern "C" int MdcLrtNextField(MdcLrtReader* reader) {
  if (!reader) return MDCAPI_ERR_BAD_ARGUMENT;
  // Current stops at fields.size(), so calls past the end keep returning ERR_NO_MESSAGE; from -1
  // it moves to field 0, like FirstField.
  if (reader->current < int(reader->fields.size())) ++reader->current;
  return reader->current < int(reader->fields.size()) ? MDCAPI_SUCCESS : MDCAPI_ERR_NO_MESSAGE;
}

extern "C" int32_t MdcLrtFieldId(const MdcLrtReader* reader) {
  const LrtField* field = Current(reader);
  // -1 means no current field.
  return field ? field->id : -1;
}

extern "C" int32_t MdcLrtFieldKind(const MdcLrtReader* reader) {
  const LrtField* field = Current(reader);
  return field ? field->kind : -1;
}

extern "C" int MdcLrtByteValue(const MdcLrtReader* reader, uint8_t* value) {
  int result;
  // The kind check comes before the value pointer check, so a null value on the wrong kind reports
  // ERR_WRONG_KIND.
  const LrtField* field = CurrentOfKind(reader, MDCAPI_LRT_BYTE, &result);
  if (!field) return result;
  if (!value) return MDCAPI_ERR_BAD_ARGUMENT;
  *value = reader->bytes[field->offset];
  return MDCAPI_SUCCESS;
}

extern "C" int MdcLrtLongValue(const MdcLrtReader* reader, int32_t* value) {
  int result;
  const LrtField* field = CurrentOfKind(reader, MDCAPI_LRT_LONG, &result);
  if (!field) return result;
  if (!value) return MDCAPI_ERR_BAD_ARGUMENT;
  *value = le::GetI32(reader->bytes.data() + field->offset);
  return MDCAPI_SUCCESS;
}

extern "C" int MdcLrtTimeValue(const MdcLrtReader* reader, int32_t* value) {
  int result;
  const LrtField* field = CurrentOfKind(reader, MDCAPI_LRT_TIME, &result);
  if (!field) return result;
  if (!value) return MDCAPI_ERR_BAD_ARGUMENT;
  *value = le::GetI32(reader->bytes.data() + field->offset);
  return MDCAPI_SUCCESS;
}

extern "C" int MdcLrtRealValue(const MdcLrtReader* reader, double* value) {
  int result;
  const LrtField* field = CurrentOfKind(reader, MDCAPI_LRT_REAL, &result);
  if (!field) return result;
  if (!value) return MDCAPI_ERR_BAD_ARGUMENT;
  *value = le::GetF64(reader->bytes.data() + field->offset);
  return MDCAPI_SUCCESS;
}

extern "C" int MdcLrtTextValue(const MdcLrtReader* reader, char* text, int32_t* length) {
  int result;
  const LrtField* field = CurrentOfKind(reader, MDCAPI_LRT_TEXT, &result);
  if (!field) return result;
  // Length is the buffer's capacity on entry and the text size on return.
  if (!length || *length < 0 || (!text && *length > 0)) return MDCAPI_ERR_BAD_ARGUMENT;
  const int32_t size = int32_t(field->size);
  // For example, a 5-byte text with capacity 3 gives ERR_BUFFER_TOO_SMALL and sets length to 5;
  // capacity 5 copies the text with no terminator, and capacity 6 also writes a terminator.
  if (*length < size) {
    *length = size;
    return MDCAPI_ERR_BUFFER_TOO_SMALL;
  }
  if (size > 0) std::memcpy(text, reader->bytes.data() + field->offset, size_t(size));
  if (*length > size) text[size] = '\0';
  *length = size;
  return MDCAPI_SUCCESS;
}
