// The program's own font files: loaded by file, they give the face every report, chart and PDF
// is drawn with, whatever the machine's font configuration maps the classic names to (ctest
// runs this again under gui/tests/otherfonts.conf).
#include "gui/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace {

TEST(ProgramFonts, TheFilesLoadAndGiveTheFaceInEveryStyle) {
  ASSERT_TRUE(LoadProgramFonts());
  const struct {
    bool bold, italic;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bold * 2 + c.italic);
    QFont font = ProgramFont();
    font.setPointSize(10);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    const QFontInfo info(font);
    EXPECT_EQ(info.family().toStdString(), kProgramFontFamily);
    EXPECT_EQ(info.bold(), c.bold);
    EXPECT_EQ(info.italic(), c.italic);
  }
}

// The face's own advances, the same on every machine: a digit is 1139 of 2048 units of the
// em, as in the classic report face the layouts were made for.
TEST(ProgramFonts, MeasuresWithTheFacesOwnAdvances) {
  QFont font = ProgramFont();
  font.setPixelSize(1000);
  const QFontMetricsF metrics(font);
  EXPECT_NEAR(metrics.horizontalAdvance("0"), 556, 1);
  EXPECT_NEAR(metrics.horizontalAdvance("0123456789"), 5560, 5);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
