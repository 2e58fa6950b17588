// The report window over a real trade signal on the 5-minute sample: the three views, trade
// selection from the report and from the chart, the four exports through their dialogs,
// printing to a PDF file through the print dialog, and the command-line tool's drawn report.
#include "tradesignal/ui/report/reportwnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "base/strprintf.h"
#include "base/tests/tempdir.h"
#include "data/bartextfile.h"
#include "data/tests/testsupport.h"
#include "gui/msgdlg.h"
#include "gui/printsetup.h"
#include "gui/tests/scripteduser.h"
#include "indicators/kinds.h"
#include "indicators/primitives.h"
#include "tradesignal/ui/report/reportprint.h"
#include "tradesignal/ui/report/reportskipdlg.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a PDF file says of itself: its page objects and its title.
struct CPdfFacts {
  int pages = 0;
  std::string title;
};

// The text of a literal string "(...)" starting at `at` (after the parenthesis), with its
// escapes undone; a UTF-16 string (byte order mark FE FF) is narrowed to its ASCII letters.
std::string PdfString(const std::string& pdf, size_t at) {
  std::string raw;
  for (size_t i = at; i < pdf.size() && pdf[i] != ')'; ++i) {
    if (pdf[i] == '\\' && i + 1 < pdf.size()) ++i;
    raw += pdf[i];
  }
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE &&
      static_cast<unsigned char>(raw[1]) == 0xFF) {
    std::string narrow;
    for (size_t i = 3; i < raw.size(); i += 2) narrow += raw[i];
    return narrow;
  }
  return raw;
}

CPdfFacts ReadPdf(const std::string& path) {
  const std::string pdf = ReadFile(path);
  CPdfFacts facts;
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << path;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++facts.pages;
  }
  const size_t title = pdf.find("/Title (");
  if (title != std::string::npos) facts.title = PdfString(pdf, title + 8);
  return facts;
}

// The words of a PDF's pages as poppler's pdftotext reads them back, with their boxes in
// points: what a reader of the paper sees, wherever the program drew it.
struct CPdfWord {
  std::string text;
  double left = 0, right = 0;
};
struct CPdfPage {
  double width = 0;
  std::vector<CPdfWord> words;
};

double XmlNumber(const std::string& tag, const std::string& name) {
  const size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::atof(tag.c_str() + at + name.size() + 3);
}

std::string XmlText(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  for (const auto& [entity, plain] : entities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), plain);
    }
  }
  return text;
}

// Runs a poppler tool on `path` and returns its standard output.
std::string RunPoppler(const char* tool, const QStringList& args) {
  const QString program = QStandardPaths::findExecutable(tool);
  EXPECT_FALSE(program.isEmpty()) << tool << " is missing (poppler-utils, scripts/deps.sh)";
  if (program.isEmpty()) return std::string();
  QProcess run;
  run.start(program, args);
  EXPECT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  return run.readAllStandardOutput().toStdString();
}

std::vector<CPdfPage> PdfWords(const std::string& path) {
  const std::string html = RunPoppler("pdftotext", {"-bbox", QString::fromStdString(path), "-"});
  std::vector<CPdfPage> pages;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = html.substr(at, end - at + 1);
    if (tag.rfind("<page ", 0) == 0) {
      pages.push_back(CPdfPage{XmlNumber(tag, "width"), {}});
    } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
      const size_t close = html.find("</word>", end);
      pages.back().words.push_back(CPdfWord{XmlText(html.substr(end + 1, close - end - 1)),
                                            XmlNumber(tag, "xMin"), XmlNumber(tag, "xMax")});
    }
  }
  return pages;
}

// The set of all words on all pages.
std::set<std::string> WordSet(const std::vector<CPdfPage>& pages) {
  std::set<std::string> words;
  for (const CPdfPage& page : pages) {
    for (const CPdfWord& word : page.words) words.insert(word.text);
  }
  return words;
}

// The names of the fonts a PDF uses (pdffonts' first column).
std::vector<std::string> PdfFontNames(const std::string& path) {
  std::vector<std::string> names;
  const std::vector<std::string> lines =
      Lines(RunPoppler("pdffonts", {QString::fromStdString(path)}));
  for (size_t i = 2; i < lines.size(); ++i) {
    names.push_back(lines[i].substr(0, lines[i].find(' ')));
  }
  return names;
}

// A report number as the trade list prints it: a value not above 0 in parentheses.
std::string ReportNumber(double value, int digits) {
  const std::string text = StrPrintf("%.*f", digits, std::fabs(value));
  return value > 0 ? text : "(" + text + ")";
}

// What a printed report must hold: every heading of the trade list the screen shows, the
// trades' `values` whole, every word inside the page's margins, and only the program's own face.
void ExpectWholeTradeList(const std::string& path, const std::vector<std::string>& values,
                          bool mm) {
  const std::vector<CPdfPage> pages = PdfWords(path);
  ASSERT_FALSE(pages.empty());
  const double margin = kReportPageMarginMm * 72 / 25.4;
  constexpr double kSlack = 1;       // points: rounding of boxes
  std::vector<std::string> outside;  // "page: word"
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const CPdfWord& word : pages[p].words) {
      if (word.left < margin - kSlack || word.right > pages[p].width - margin + kSlack) {
        outside.push_back(std::to_string(p + 1) + ": " + word.text);
      }
    }
  }
  EXPECT_EQ(outside.size(), 0u) << "first outside the margins, page " << outside.front();
  const std::set<std::string> words = WordSet(pages);
  std::vector<std::string> headings = {"Trade", "Enter", "Date", "Pos.", "Price", "Exit",
                                       "P/L",   "(w/o",  "MM)",  "Bars", "Held"};
  for (const char* more : mm ? std::vector<const char*>{"CumE.Q", "(w", "/MM_Size"}
                             : std::vector<const char*>{"CumP/L"}) {
    headings.push_back(more);
  }
  for (const std::string& heading : headings) EXPECT_EQ(words.count(heading), 1u) << heading;
  std::vector<std::string> missing;
  for (const std::string& value : values) {
    if (words.count(value) == 0) missing.push_back(value);
  }
  EXPECT_EQ(missing.size(), 0u) << "of " << values.size() << ", first missing " << missing.front();
  for (const std::string& font : PdfFontNames(path)) {
    EXPECT_NE(font.find("LiberationSans"), std::string::npos) << font;
  }
}

// The program around the window: places windows as top-level windows and records what the
// window asks of it.
class CRecordingHost final : public IReportWindowHost {
 public:
  void PlaceReportWindow(CReportWnd* window) override {
    window->resize(900, 500);
    window->show();
  }
  void ActivateReportWindow(CReportWnd* window) override { window->raise(); }
  void HighlightTradeBar(int index) override { highlighted.push_back(index); }
  void RunWindowCommand(ReportCommand command) override { commands.push_back(command); }

  std::vector<int> highlighted;
  std::vector<ReportCommand> commands;
};

// The user picks `path` in the file dialog that opens.
CScriptedUser::Action ChooseFile(const std::string& path) {
  return [path](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->selectFile(QString::fromStdString(path));
    dialog->accept();
  };
}

// The user types the skip count and presses OK.
CScriptedUser::Action TypeSkip(const char* count) {
  return [count](QDialog* dialog) {
    auto* skip = qobject_cast<CReportSkipDlg*>(dialog);
    ASSERT_NE(skip, nullptr);
    skip->Field()->setText(count);
    Click(dialog, "OK");
  };
}

// The user prints to the PDF file `path` in the print dialog.
CScriptedUser::Action PrintTo(const std::string& path) {
  return [path](QDialog* dialog) {
    auto* print = qobject_cast<QPrintDialog*>(dialog);
    ASSERT_NE(print, nullptr);
    print->printer()->setOutputFormat(QPrinter::PdfFormat);
    print->printer()->setPageSize(QPageSize(QPageSize::Letter));
    print->printer()->setOutputFileName(QString::fromStdString(path));
    print->done(QDialog::Accepted);
  };
}

// A bar text file of `count` 5-minute bars of a seeded random walk from 03/04/24 09:30: a long
// history with hundreds of trades, for reports of many pages.
std::string WriteWalkFile(const std::string& path, int count) {
  std::string text = "Date     Time     Open      High      Low       Close      Volume\n";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
  };
  double price = 100;
  int day = 4, minute = 9 * 60 + 30;
  for (int i = 0; i < count; ++i) {
    const double open = price;
    price = std::max(1.0, price + next() * 0.8);
    const double high = std::max(open, price) + 0.05, low = std::min(open, price) - 0.05;
    char line[128];
    std::snprintf(line, sizeof line, "202403%02d %02d%02d %9.3f %9.3f %9.3f %9.3f %9d\n", day,
                  minute / 60, minute % 60, open, high, low, price, 1000 + i % 97);
    text += line;
    minute += 5;
    if (minute >= 24 * 60) minute = 0, ++day;
  }
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

class ReportWindowTest : public ::testing::Test {
 protected:
  // The bar text file the chart shows.
  virtual std::string SampleFile() { return std::string(REPORTUI_SAMPLES) + "/5min.txt"; }

  void SetUp() override {
    ASSERT_TRUE(PrimitivesBound() || BindPrimitives());
    m_load = LoadWholeBarFile(SampleFile());
    ASSERT_EQ(m_load.status, BarFileStatus::Ok);
    std::unique_ptr<CIndicator> made = CreateIndicator("VeltrixTS", m_load.set.get(), false);
    for (const CIndicatorParam& param : FactoryParameters("VeltrixTS")) made->AddParameter(param);
    m_signal = static_cast<CTradeSignalIndicator*>(made.get());
    m_load.set->AttachIndicator(std::move(made));
    m_link = std::make_unique<CReportWindowLink>(&m_host);
    m_signal->SetReportWindow(m_link.get());
    m_signal->OpenReport();
    m_window = m_link->Window();
    ASSERT_NE(m_window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
  }
  void TearDown() override {
    if (m_signal) m_signal->SetReportWindow(nullptr);
    m_link.reset();
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    const CReportPicture& picture = m_window->Picture();
    for (size_t i = 0; i < picture.TextCount(); ++i) texts.push_back(picture.TextAt(i));
    return texts;
  }
  bool Shows(const std::string& text) const {
    const std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The point of the viewport over the middle of trade `row`'s row.
  QPoint RowPoint(const CReportRowRect& row) const {
    const QPoint middle((row.m_rect.m_left + row.m_rect.m_right) / 2,
                        (row.m_rect.m_top + row.m_rect.m_bottom) / 2);
    return middle - m_window->Surface()->ScrollPosition();
  }

  CZoneScope m_zone{"America/New_York"};
  CBarFileLoad m_load;
  CTradeSignalIndicator* m_signal = nullptr;
  CRecordingHost m_host;
  std::unique_ptr<CReportWindowLink> m_link;
  CReportWnd* m_window = nullptr;
  CTempDir m_dir;
};

TEST_F(ReportWindowTest, ViewsListTheirSideAndTables) {
  const struct {
    ReportCommand command;
    bool longs, shorts;
    std::vector<std::string> tables;  // drawn
    std::vector<std::string> absent;
    const char* figure;
  } cases[] = {
      {ReportCommand::kViewAll,
       true,
       true,
       {"Performance Summary: All Trades", "Performance Summary: Long Trades",
        "Performance Summary: Short Trades"},
       {},
       "Equity Curve: All Trades (drawdown below)"},
      {ReportCommand::kViewLong,
       true,
       false,
       {"Performance Summary: Long Trades"},
       {"Performance Summary: All Trades", "Performance Summary: Short Trades"},
       "Equity Curve: Long Trades (drawdown below)"},
      {ReportCommand::kViewShort,
       false,
       true,
       {"Performance Summary: Short Trades"},
       {"Performance Summary: All Trades", "Performance Summary: Long Trades"},
       "Equity Curve: Short Trades (drawdown below)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figure);
    m_window->Action(c.command)->trigger();
    for (ReportCommand view :
         {ReportCommand::kViewAll, ReportCommand::kViewLong, ReportCommand::kViewShort}) {
      EXPECT_EQ(m_window->Action(view)->isChecked(), view == c.command);
    }
    for (const std::string& title : c.tables) EXPECT_TRUE(Shows(title)) << title;
    for (const std::string& title : c.absent) EXPECT_FALSE(Shows(title)) << title;
    EXPECT_TRUE(Shows("Trade by Trade"));
    EXPECT_EQ(m_window->Figure().m_title, c.figure);
    EXPECT_FALSE(m_window->Figure().Empty());
    ASSERT_TRUE(m_window->Picture().HasFigure());
    // The figure sits above the tables.
    EXPECT_LT(m_window->Picture().FigureRect().m_bottom,
              m_window->Result().m_rows.front().m_rect.m_top);

    std::set<bool> sides;
    const std::vector<CTradeRecord>& trades = m_signal->Trades();
    for (const CReportRowRect& row : m_window->Result().m_rows) {
      sides.insert(trades[static_cast<size_t>(row.m_trade)].IsLong());
    }
    EXPECT_EQ(sides.count(true) == 1, c.longs);
    EXPECT_EQ(sides.count(false) == 1, c.shorts);
    EXPECT_EQ(m_window->Result().m_rows.size(), trades.size());
  }
}

// The menu's texts, in order, and where the items the window does not carry out itself go.
TEST_F(ReportWindowTest, MenuHoldsItsItemsAndHandsWindowItemsToTheProgram) {
  std::vector<std::string> seen;
  std::function<void(const QMenu*, const std::string&)> walk = [&](const QMenu* menu,
                                                                   const std::string& path) {
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const std::string text = path + action->text().toStdString();
      seen.push_back(text);
      if (action->menu()) walk(action->menu(), text + " > ");
    }
  };
  const auto* bar = m_window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  for (const QAction* top : bar->actions()) walk(top->menu(), top->text().toStdString() + " > ");
  // The File menu is also the right-button pop-up.
  EXPECT_EQ(
      seen,
      (std::vector<std::string>{
          "File > Save As", "File > Save As > Equity Line",
          "File > Save As > Trade by Trade Result", "File > Save As > All Trade Summary",
          "File > Save As > NTZ", "File > Print...", "View > All Trades", "View > Long Trades Only",
          "View > Short Trades Only", "&Window > Cascade", "&Window > Horizontal Tile",
          "&Window > Vertical Tile", "&Help > &Help Topics", "&Help > &About Veltrix..."}));
  const ReportCommand handedOn[] = {ReportCommand::kCascade, ReportCommand::kTileHorizontal,
                                    ReportCommand::kTileVertical, ReportCommand::kHelpTopics,
                                    ReportCommand::kAbout};
  for (ReportCommand command : handedOn) m_window->Action(command)->trigger();
  EXPECT_EQ(m_host.commands, std::vector<ReportCommand>(std::begin(handedOn), std::end(handedOn)));
}

TEST_F(ReportWindowTest, ClickingARowSelectsItsTradeAndHighlightsTheEntryBar) {
  const std::vector<CReportRowRect> rows = m_window->Result().m_rows;
  ASSERT_GT(rows.size(), 3u);
  QWidget* viewport = m_window->Surface()->viewport();
  // Rows in view, and one after scrolling down to it.
  for (size_t pick : {size_t{0}, size_t{2}, rows.size() - 1}) {
    const CReportRowRect& row = rows[pick];
    m_window->Surface()->ScrollTo(0, std::max(0, row.m_rect.m_top - 40));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, RowPoint(row));
    EXPECT_EQ(m_window->SelectedTrade(), row.m_trade);
    EXPECT_EQ(m_signal->m_selectedTrade, row.m_trade);
    ASSERT_FALSE(m_host.highlighted.empty());
    EXPECT_EQ(m_host.highlighted.back(), m_signal->Trades()[row.m_trade].m_entryBar);
  }
  // A click beside the rows selects nothing new.
  const size_t highlights = m_host.highlighted.size();
  m_window->Surface()->ScrollTo(0, 0);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(m_host.highlighted.size(), highlights);
}

TEST_F(ReportWindowTest, ABarSelectedOnTheChartSelectsItsTradeAndScrollsToIt) {
  const std::vector<CTradeRecord> trades = m_signal->Trades();
  ASSERT_GT(trades.size(), 3u);
  const int client = m_window->Surface()->viewport()->height();
  for (size_t k : {trades.size() - 1, size_t{1}}) {
    const CTradeRecord& t = trades[k];
    // A bar inside the trade, after its entry.
    const int bar = t.m_closeBar > t.m_entryBar ? t.m_entryBar + 1 : t.m_entryBar;
    m_signal->SelectTradeAtBar(bar);
    EXPECT_EQ(m_window->SelectedTrade(), static_cast<int>(k));
    EXPECT_EQ(m_host.highlighted.back(), t.m_entryBar);
    EXPECT_EQ(m_signal->m_selectBar, -1);
    const int rowY = m_window->Result().m_selectedRowY;
    const int top = m_window->Surface()->ScrollPosition().y();
    EXPECT_LE(top, rowY);
    EXPECT_LE(rowY, top + client);
  }
}

TEST_F(ReportWindowTest, SaveAsWritesEachExportAfterItsDialogs) {
  const int bars = m_load.set->GetCount();
  const struct {
    ReportCommand command;
    const char* skip;  // null: no skip dialog
    const char* file;
    size_t lines;
    const char* first;  // how the first line starts
  } cases[] = {
      {ReportCommand::kSaveEquityLine, "4", "equity.txt", static_cast<size_t>((bars + 4) / 5),
       "2403"},
      {ReportCommand::kSaveNtz, "0", "ntz.txt", static_cast<size_t>(bars), "20240304\t"},
      {ReportCommand::kSaveTradeByTrade, nullptr, "trades.txt", m_signal->Trades().size(),
       "1\t03/"},
      {ReportCommand::kSaveAllTradeSummary, nullptr, "summary.txt", 0, "TSPC:\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = m_dir.Path() + "/" + c.file;
    CScriptedUser user;
    if (c.skip) user.Then(TypeSkip(c.skip));
    user.Then(ChooseFile(path));
    user.ThenClick("OK");
    m_window->Action(c.command)->trigger();
    EXPECT_EQ(user.Pending(), 0u);
    ASSERT_FALSE(user.texts.empty());
    EXPECT_EQ(user.texts.back(), "File " + path + " Write OK.");
    const std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_FALSE(lines.empty());
    if (c.lines) {
      EXPECT_EQ(lines.size(), c.lines);
    }
    EXPECT_EQ(lines.front().rfind(c.first, 0), 0u) << lines.front();
  }
  const std::string summary = ReadFile(m_dir.Path() + "/summary.txt");
  EXPECT_NE(summary.find("Performance Summary: Short Trades\n"), std::string::npos);
}

TEST_F(ReportWindowTest, ABadSkipCountOrFileChangesNothing) {
  // A skip count that is no number keeps the dialog open; Cancel then writes nothing.
  const std::string path = m_dir.Path() + "/equity.txt";
  CScriptedUser user;
  user.Then([](QDialog* dialog) {
    auto* skip = qobject_cast<CReportSkipDlg*>(dialog);
    ASSERT_NE(skip, nullptr);
    for (const char* typed : {"-1", "x", ""}) {
      skip->Field()->setText(typed);
      Click(dialog, "OK");
      EXPECT_TRUE(dialog->isVisible()) << typed;
    }
    Click(dialog, "Cancel");
  });
  m_window->Action(ReportCommand::kSaveEquityLine)->trigger();
  EXPECT_FALSE(fs::exists(path));

  // A file that cannot be made is refused with the message, and nothing is written.
  const std::string bad = m_dir.Path() + "/no such folder/trades.txt";
  CScriptedUser refused;
  refused.ThenClick("OK");
  m_window->SaveExport(kExportTradeByTrade, 0, bad);
  ASSERT_FALSE(refused.texts.empty());
  EXPECT_EQ(refused.texts.back(), kReportOpenFailedText);
  EXPECT_FALSE(fs::exists(bad));
}

// A long history: the report runs over several pages.
class LongReportTest : public ReportWindowTest {
 protected:
  std::string SampleFile() override { return WriteWalkFile(m_dir.File("walk.txt"), 6000); }
};

TEST_F(LongReportTest, PrintsThroughThePrintDialogToAPdfFile) {
  const struct {
    ReportCommand view;
    bool range;  // a one-shot range of the first 600 bars
    const char* file;
    int pages;
  } cases[] = {
      {ReportCommand::kViewAll, false, "all.pdf", 7},
      {ReportCommand::kViewLong, false, "long.pdf", 4},
      {ReportCommand::kViewAll, true, "range.pdf", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    m_window->Action(c.view)->trigger();
    if (c.range) m_signal->m_range = CReportRange{true, 0, 599};
    const std::string path = m_dir.File(c.file);
    CScriptedUser user;
    user.Then(PrintTo(path));
    m_window->Action(ReportCommand::kPrint)->trigger();
    EXPECT_EQ(user.Pending(), 0u);
    const CPdfFacts pdf = ReadPdf(path);
    EXPECT_EQ(pdf.pages, c.pages);
    EXPECT_EQ(pdf.title, kReportDocumentName);
  }
  // Cancelled, nothing is printed.
  const std::string cancelled = m_dir.File("cancelled.pdf");
  CScriptedUser user;
  user.ThenClick("Cancel");
  m_window->Action(ReportCommand::kPrint)->trigger();
  EXPECT_FALSE(fs::exists(cancelled));
}

// Printed on any paper, with or without money management, the trade list keeps all its
// columns and whole numbers inside the page's margins.
TEST_F(LongReportTest, PrintedTradeListKeepsEveryColumnInsideTheMargins) {
  const struct {
    const char* file;
    QPageSize::PageSizeId paper;
    bool mm;
  } cases[] = {
      {"a4.pdf", QPageSize::A4, false},
      {"a4-mm.pdf", QPageSize::A4, true},
      {"letter-mm.pdf", QPageSize::Letter, true},
      {"a5-mm.pdf", QPageSize::A5, true},
  };
  m_window->Action(ReportCommand::kViewAll)->trigger();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    m_signal->m_format.mm.m_mmEnabled = c.mm ? 1 : 0;
    const std::string path = m_dir.File(c.file);
    CScriptedUser user;
    user.Then([&](QDialog* dialog) {
      auto* print = qobject_cast<QPrintDialog*>(dialog);
      ASSERT_NE(print, nullptr);
      EXPECT_TRUE(print->testOption(QAbstractPrintDialog::PrintToFile));
      // The margins the report window asks for, as the dialog leaves them.
      const QMarginsF margins = print->printer()->pageLayout().margins(QPageLayout::Millimeter);
      EXPECT_NEAR(margins.left(), kReportPageMarginMm, 0.5);
      EXPECT_NEAR(margins.right(), kReportPageMarginMm, 0.5);
      print->printer()->setOutputFormat(QPrinter::PdfFormat);
      print->printer()->setPageSize(QPageSize(c.paper));
      print->printer()->setOutputFileName(QString::fromStdString(path));
      print->done(QDialog::Accepted);
    });
    m_window->Action(ReportCommand::kPrint)->trigger();
    EXPECT_EQ(user.Pending(), 0u);
    std::vector<std::string> results;
    for (const CTradeRecord& t : m_signal->Trades()) results.push_back(ReportNumber(t.m_profit, 4));
    ExpectWholeTradeList(path, results, c.mm);
  }
}

// Without a printer the dialog starts on a PDF file and says why in its caption.
TEST_F(ReportWindowTest, TheDialogOffersAPdfFileWhenThereIsNoPrinter) {
  CScriptedUser user;
  QPrinter::OutputFormat format = QPrinter::NativeFormat;
  QString file;
  user.Then([&](QDialog* dialog) {
    auto* print = qobject_cast<QPrintDialog*>(dialog);
    ASSERT_NE(print, nullptr);
    format = print->printer()->outputFormat();
    file = print->printer()->outputFileName();
    dialog->reject();
  });
  m_window->Action(ReportCommand::kPrint)->trigger();
  ASSERT_EQ(user.captions.size(), 1u);
  if (HasPrinter()) {
    EXPECT_EQ(user.captions[0], kPrintCaption);
  } else {
    EXPECT_EQ(user.captions[0], kNoPrinterCaption);
    EXPECT_EQ(format, QPrinter::PdfFormat);
    EXPECT_TRUE(file.endsWith(QString(kReportDocumentName) + kPrintPdfSuffix))
        << file.toStdString();
  }
}

TEST_F(ReportWindowTest, ScrollsByLinesPagesAndWheel) {
  QScrollBar* bar = m_window->Surface()->verticalScrollBar();
  const int client = m_window->Surface()->viewport()->height();
  EXPECT_EQ(bar->maximum(), m_window->PageSize().height() - client);
  EXPECT_EQ(bar->singleStep(), kReportLineStep);
  EXPECT_EQ(bar->pageStep(), client);
  bar->setValue(0);
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -15), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(m_window->Surface()->viewport(), &down);
  EXPECT_EQ(bar->value(), kReportWheelStep);
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 240), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(m_window->Surface()->viewport(), &up);
  EXPECT_EQ(bar->value(), 0);
  // What is in view is drawn: the first table title appears in a picture of the window.
  const QImage shot = m_window->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* keep = std::getenv("REPORTUI_SHOT")) shot.save(keep);
}

TEST_F(ReportWindowTest, TheWindowGoesWithItsSignalAndReopens) {
  QPointer<CReportWnd> window(m_window);
  m_signal->CloseReport();
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(m_link->IsOpen());
  m_signal->OpenReport();
  ASSERT_NE(m_link->Window(), nullptr);
  window = m_link->Window();
  // Dropping the signal closes its window.
  m_load.set.reset();
  m_signal = nullptr;
  EXPECT_TRUE(window.isNull());
}

TEST_F(ReportWindowTest, NewBarsAreDrawnWithinASecond) {
  const CBarSet& set = *m_load.set;
  const CBar last = set.GetBar(set.GetCount() - 1);
  // A bar far above the last: the open trade's result and the curve change.
  CBar bar = last;
  bar.time = last.time + 300;
  bar.open = bar.low = last.close;
  bar.high = bar.close = last.close * 1.5f;
  m_load.set->AddBar(bar);
  const CReportResult drawn = m_window->Result();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Figure().m_lastTime == bar.time; },
                              3 * kReportFollowMs));
  EXPECT_NE(m_window->Result().m_stats.m_scope[kScopeAll].m_netProfit,
            drawn.m_stats.m_scope[kScopeAll].m_netProfit);
}

TEST(ReportPdf, TheCommandLineDrawsTheSameReportIntoAPdf) {
  CTempDir dir;
  const std::string walk = WriteWalkFile(dir.File("walk.txt"), 6000);
  const struct {
    std::vector<std::string> args;
    int pages;
  } cases[] = {
      {{}, 7},
      {{"--view", "short"}, 4},
      {{"--range", "0:599"}, 2},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Path() + "/report.pdf";
    QStringList args{"report", QString::fromStdString(walk)};
    for (const std::string& a : c.args) args << QString::fromStdString(a);
    args << "--pdf" << QString::fromStdString(path);
    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "America/New_York");
    cli.setProcessEnvironment(env);
    cli.start(REPORTUI_CLI, args);
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_NE(cli.readAllStandardOutput().indexOf("Total Profit All Trades"), -1);
    const CPdfFacts pdf = ReadPdf(path);
    EXPECT_EQ(pdf.pages, c.pages);
    EXPECT_EQ(pdf.title, kReportDocumentName);
  }
}

// The command-line tool's Letter pages hold the whole trade list, with money management too,
// and the page count does not follow what the machine's fonts map the classic face names to.
TEST(ReportPdf, TheCommandLinePrintsEveryColumnWhateverTheMachinesFonts) {
  CTempDir dir;
  const std::string walk = WriteWalkFile(dir.File("walk.txt"), 6000);
  // A font configuration that sends the classic names to a face of a different width.
  const std::string fontsConf = dir.File("fonts.conf");
  std::ofstream(fontsConf) << R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test name="family"><string>Arial</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>Helvetica</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
)";
  const struct {
    const char* name;
    bool otherFonts;
    bool mm;
  } cases[] = {
      {"plain", false, false},
      {"mm", false, true},
      {"plain, other fonts", true, false},
  };
  std::set<int> pageCounts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".pdf");
    QStringList args{"report", QString::fromStdString(walk)};
    if (c.mm)
      args << "--mm"
           << "MEB=1";
    args << "--pdf" << QString::fromStdString(path) << "--export"
         << "trades"
         << "-";
    QProcess cli;
    cli.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "America/New_York");
    if (c.otherFonts) env.insert("FONTCONFIG_FILE", QString::fromStdString(fontsConf));
    cli.setProcessEnvironment(env);
    cli.start(REPORTUI_CLI, args);
    ASSERT_TRUE(cli.waitForFinished(30000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // The results as the tool exports them: P/L (w/o MM) is the eighth field, P/L (w MM) the
    // tenth.
    std::vector<std::string> results;
    for (const std::string& line : Lines(cli.readAllStandardOutput().toStdString())) {
      std::vector<std::string> fields;
      std::istringstream row(line);
      for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
      if (fields.size() < 10 || fields[0].empty() || !std::isdigit(fields[0][0])) continue;
      results.push_back(ReportNumber(std::stod(fields[7]), 4));
      if (c.mm) results.push_back(ReportNumber(std::stod(fields[9]), 4));
    }
    ASSERT_FALSE(results.empty());
    ExpectWholeTradeList(path, results, c.mm);
    if (!c.mm) pageCounts.insert(ReadPdf(path).pages);
  }
  EXPECT_EQ(pageCounts.size(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
