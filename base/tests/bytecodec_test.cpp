/*
 * Tests CByteWriter and CByteReader together by writing values and reading them back. The cases
 * check little-endian layout and that a failure stays once a read runs past the end. They also
 * check that huge lengths are refused without wrapping, that a block reader is confined to its
 * slice while the outer reader skips past it, that fixed text fields are cut and zero-padded, and
 * that seeking past the end zero-fills the gap.
 */
#include "base/bytecodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ByteCodec, WritesLittleEndianAndReadsBack) {
  CByteWriter w;
  w.U8(0xAB);
  w.U16(0x1234);
  w.U32(0xDEADBEEF);
  w.I32(-2);
  w.U64(0x0102030405060708ull);
  w.F32(1.5f);
  w.F64(-0.25);
  w.FixedText("abc", 6);
  const std::vector<uint8_t> bytes = w.Take();
  // Sizes 1+2+4+4+8+4+8+6 give 37 bytes.
  ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 4 + 8 + 4 + 8 + 6);
  // Byte 0 is the U8. Bytes 1-2 hold 0x1234 low byte first, and bytes 3-6 hold the U32 from 0xEF
  // to 0xDE. Byte 11 is the first byte of the U64 (after 1+2+4+4) and so holds its lowest byte,
  // 0x08.
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x12);
  EXPECT_EQ(bytes[3], 0xEF);
  EXPECT_EQ(bytes[6], 0xDE);
  EXPECT_EQ(bytes[11], 0x08);

  CByteReader r(bytes);
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  uint64_t u64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::string text;
  EXPECT_TRUE(r.U8(&u8) && r.U16(&u16) && r.U32(&u32) && r.I32(&i32) && r.U64(&u64) &&
              r.F32(&f32) && r.F64(&f64) && r.FixedText(6, &text));
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u64, 0x0102030405060708ull);
  EXPECT_EQ(f32, 1.5f);
  EXPECT_EQ(f64, -0.25);
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteCodec, NonFiniteFloatsKeepTheirBits) {
  CByteWriter w;
  w.F32(std::numeric_limits<float>::infinity());
  w.F64(std::numeric_limits<double>::quiet_NaN());
  CByteReader r(w.Data());
  float f = 0;
  double d = 0;
  ASSERT_TRUE(r.F32(&f) && r.F64(&d));
  // isinf and isnan are used because NaN never compares equal, not even to itself.
  EXPECT_TRUE(std::isinf(f));
  EXPECT_TRUE(std::isnan(d));
}

TEST(ByteCodec, ReadingPastTheEndFailsAndStaysFailed) {
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  CByteReader r(data, sizeof data);
  uint32_t v = 7;
  ASSERT_TRUE(r.U32(&v));
  uint16_t w = 9;
  // After 4 of the 5 bytes, a 2-byte read needs one more byte than is left.
  EXPECT_FALSE(r.U16(&w));
  EXPECT_EQ(w, 9);  // untouched
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Error(), "needed 2 bytes at offset 4 of 5");
  uint8_t b = 0;
  // Once failed, the reader refuses every later read.
  EXPECT_FALSE(r.U8(&b));  // a byte is there, but the reader has failed
  EXPECT_FALSE(r.AtEnd());
}

TEST(ByteCodec, HugeLengthsDoNotWrapAround) {
  const uint8_t data[4] = {};
  CByteReader r(data, sizeof data);
  ASSERT_TRUE(r.Skip(2));
  const uint8_t* view = nullptr;
  // Position 2 plus SIZE_MAX would wrap around to 1 in size_t, yet the view must still be refused
  // and left null.
  EXPECT_FALSE(r.View(SIZE_MAX, &view));
  EXPECT_EQ(view, nullptr);
  CByteReader again(data, sizeof data);
  std::string text;
  // A field length close to the maximum is refused too, even from offset 0.
  EXPECT_FALSE(again.FixedText(SIZE_MAX - 1, &text));
}

TEST(ByteCodec, BlockReaderCannotReadBeyondItsBlock) {
  CByteWriter w;
  w.U32(2);
  w.U16(0x0102);
  w.U32(0xFFFFFFFF);
  CByteReader r(w.Data());
  uint32_t length = 0;
  ASSERT_TRUE(r.U32(&length));
  // Block(2) covers only the U16 and moves r past it.
  CByteReader block = r.Block(length);
  uint16_t inside = 0;
  ASSERT_TRUE(block.U16(&inside));
  EXPECT_EQ(inside, 0x0102);
  uint8_t beyond = 0;
  EXPECT_FALSE(block.U8(&beyond));
  uint32_t after = 0;
  EXPECT_TRUE(r.U32(&after));  // the outer reader went past the block
  EXPECT_EQ(after, 0xFFFFFFFFu);
  // No bytes are left after the last U32, so the 1-byte block fails, and so does r.
  CByteReader tooLong = r.Block(1);
  EXPECT_FALSE(tooLong.Ok());
  EXPECT_FALSE(r.Ok());
}

TEST(ByteCodec, FixedTextFields) {
  struct Case {
    std::string_view text;
    size_t field;
    std::string_view stored;  // what the field's bytes say
  };
  const Case cases[] = {
      {"", 4, std::string_view("\0\0\0\0", 4)},
      {"ab", 4, std::string_view("ab\0\0", 4)},
      {"abc", 4, std::string_view("abc\0", 4)},
      {"abcdef", 4, std::string_view("abc\0", 4)},  // cut to the field size minus one
  };
  for (const Case& c : cases) {
    CByteWriter w;
    w.FixedText(c.text, c.field);
    const std::vector<uint8_t>& bytes = w.Data();
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
              c.stored)
        << c.text;
  }
  // A field read from outside may lack its zero: the whole field is the text.
  CByteReader r(std::string_view("wxyz1"));
  std::string text;
  // With no zero inside the field, all 4 bytes are the text, and the position moves by the full
  // field length, leaving "1".
  ASSERT_TRUE(r.FixedText(4, &text));
  EXPECT_EQ(text, "wxyz");
  EXPECT_EQ(r.Position(), 4u);
}

TEST(ByteCodec, SeekingWritesAtOffsetsAndZeroFillsGaps) {
  CByteWriter w(8);
  w.Seek(4);
  w.U16(0xFFFF);
  // Seeking past the end zero-fills offsets 6 to 9, so the data ends at size 11.
  w.Seek(10);
  w.U8(1);
  const std::vector<uint8_t> expected = {0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1};
  EXPECT_EQ(w.Data(), expected);

  CByteReader r(w.Data());
  ASSERT_TRUE(r.Seek(10));
  // Seeking to the end, offset 11, succeeds; one byte beyond it fails and marks the reader failed.
  EXPECT_TRUE(r.Seek(11));
  EXPECT_FALSE(r.Seek(12));
  EXPECT_FALSE(r.Ok());
}

}  // namespace
