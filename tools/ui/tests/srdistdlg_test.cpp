// The Support/Resistance Distribution window on a real Veltrix2 over the daily sample: its
// sliders, value texts and sorting choice drive the list, which shows the lines the
// command-line tool prints for the same settings; a chart that went away empties it.
#include "tools/ui/srdistdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <climits>
#include <memory>
#include <sstream>

#include "data/bartextfile.h"
#include "data/tests/testsupport.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"

namespace {

std::string Sample() {
  return std::string(TOOLSUI_SAMPLES) + "/daily.txt";
}

// The list lines `veltrix-cli sr-distribution` prints for the settings (after its three
// heading lines).
std::vector<std::string> CliLines(const CSrSettings& settings) {
  // TZ is set for the child process to the same zone the fixture's CZoneScope sets here, so both
  // sides format the same local time stamps.
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "America/New_York");
  cli.setProcessEnvironment(env);
  cli.start(TOOLSUI_CLI,
            {"sr-distribution", QString::fromStdString(Sample()), "--bars-back",
             QString::number(settings.barsBack), "--degree", QString::number(settings.degree),
             "--by", settings.order == SrOrder::kByTime ? "time" : "price"});
  // A timeout or a failing exit is reported, but the output is still read, so the line comparison
  // shows what was printed.
  EXPECT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0);
  std::istringstream out(cli.readAllStandardOutput().toStdString());
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  EXPECT_GE(lines.size(), 3u);
  // The headings are erased only when present, so a short output fails the check above instead of
  // erasing past the end.
  if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
  return lines;
}

class SrWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    m_load = LoadWholeBarFile(Sample());
    ASSERT_EQ(m_load.status, BarFileStatus::Ok);
    std::unique_ptr<CIndicator> made = CreateIndicator(kSrIndicatorName, m_load.set.get(), false);
    for (const CIndicatorParam& p : FactoryParameters(kSrIndicatorName)) made->AddParameter(p);
    m_veltrix2 = made.get();
    m_load.set->AttachIndicator(std::move(made));
    // The source reads the fixture's members; m_dialog is declared after them, so it is destroyed
    // before the set and indicator it points at.
    m_dialog.Serve([this] { return CSrChart{m_load.set.get(), m_veltrix2}; });
    m_dialog.show();
  }

  // Declared first, so the zone is set before anything else is built and stays in force for the
  // whole test.
  CZoneScope m_zone{"America/New_York"};
  CBarFileLoad m_load;
  CIndicator* m_veltrix2 = nullptr;
  CSrDistributionDlg m_dialog;
};

TEST_F(SrWindowTest, ControlsDriveTheListAsTheToolPrintsIt) {
  EXPECT_EQ(m_dialog.windowTitle().toStdString(), kSrCaption);
  EXPECT_EQ(m_dialog.List()->headerItem()->text(2).toStdString(), "Time Stamp");
  const struct {
    int barsBack;
    int degree;
    bool byTime;
  } cases[] = {
      {50, 1, false}, {50, 1, true}, {120, 2, false}, {200, 3, true}, {200, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.barsBack << " " << c.degree << " " << c.byTime);
    // Each setValue that changes the value emits valueChanged and recomputes the list; setting the
    // current value emits nothing, and the list already matches it.
    m_dialog.BarsBackSlider()->setValue(c.barsBack);
    m_dialog.DegreeSlider()->setValue(c.degree);
    (c.byTime ? m_dialog.ByTimeButton() : m_dialog.ByPriceButton())->click();
    EXPECT_EQ(m_dialog.BarsBackText()->text().toInt(), c.barsBack);
    EXPECT_EQ(m_dialog.DegreeText()->text().toInt(), c.degree);
    const std::vector<std::string> lines = m_dialog.Lines();
    // Settings() reads the controls back, so the tool runs with exactly what the window shows.
    EXPECT_EQ(lines, CliLines(m_dialog.Settings()));
    // The columns show the line's degree, price and time stamp.
    ASSERT_EQ(m_dialog.List()->topLevelItemCount(), static_cast<int>(lines.size()));
    for (int i = 0; i < m_dialog.List()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = m_dialog.List()->topLevelItem(i);
      EXPECT_GE(item->text(0).toInt(), c.degree);
      // Rebuilds the line from the visible columns with FormatSrLevel's spacing, tying what the
      // user sees to the stored line.
      const std::string joined = "       " + item->text(0).toStdString() + "\t\t" +
                                 item->text(1).toStdString() + "\t\t" + item->text(2).toStdString();
      EXPECT_EQ(joined, lines[static_cast<size_t>(i)]);
    }
  }
}

TEST_F(SrWindowTest, TheSlidersKeepTheirRanges) {
  const struct {
    QSlider* slider;
    int low, high, initial;
  } cases[] = {
      {m_dialog.BarsBackSlider(), kSrBarsBackMin, kSrBarsBackMax, kSrBarsBackMin},
      {m_dialog.DegreeSlider(), kSrDegreeMin, kSrDegreeMax, kSrDegreeMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.slider->value(), c.initial);
    // QSlider clamps an out-of-range value to its nearest end, so the computation never sees
    // barsBack or degree outside the window's range.
    c.slider->setValue(c.low - 10);
    EXPECT_EQ(c.slider->value(), c.low);
    c.slider->setValue(c.high + 10);
    EXPECT_EQ(c.slider->value(), c.high);
  }
}

TEST_F(SrWindowTest, AChartThatWentAwayEmptiesTheListAndHides) {
  ASSERT_GT(m_dialog.List()->topLevelItemCount(), 0);
  // An empty chart from a new source clears the list without hiding the window.
  m_dialog.Serve([] { return CSrChart(); });
  EXPECT_EQ(m_dialog.List()->topLevelItemCount(), 0);
  m_dialog.Serve([this] { return CSrChart{m_load.set.get(), m_veltrix2}; });
  ASSERT_GT(m_dialog.List()->topLevelItemCount(), 0);
  m_dialog.Release();
  EXPECT_EQ(m_dialog.List()->topLevelItemCount(), 0);
  EXPECT_FALSE(m_dialog.isVisible());
  // A slider moved afterwards reads no chart.
  m_dialog.DegreeSlider()->setValue(2);
  EXPECT_EQ(m_dialog.List()->topLevelItemCount(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is built, so the widgets need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets need a QApplication; it can remove the Qt arguments it understands before
  // InitGoogleTest reads the rest.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
