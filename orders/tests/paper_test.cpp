// The paper-trading plug-in: its ledger rules, and the built odexpaper.so loaded as the program
// loads it, writing its files into a scratch home folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "base/tests/machineclockscope.h"
#include "base/tests/tempdir.h"
#include "data/tests/testsupport.h"
#include "orders/orderclient.h"
#include "orders/plugins/paperledger.h"

namespace {

namespace fs = std::filesystem;

// Each case books its orders into a fresh ledger for account A-1 and symbol IBM, then checks
// position, average price, realised profit, cash and open profit. In "partial close realises",
// buying 100 at 10 and selling 40 at 12 leaves 60 at an average of 10. It realises 40 × 2 = 80,
// leaves cash at −1000 + 480 = −520, and marks the 60 at the last price 12 for an open profit of
// 120.
TEST(PaperLedgerTest, Booking) {
  struct Expect {
    int64_t position;
    double average;
    double realised;
    double cash;
    double open;
  };
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int32_t, double>> orders;
    Expect expect;
  };
  // In "short marked against a later price", 50 short at 20 and 50 at 22 average to −100 at 21.
  // Covering 10 at 23 realises 10 × (21 − 23) = −20 and leaves cash at 1000 + 1100 − 230 = 1870.
  // The remaining −90, marked at 23, is an open profit of −180.
  const std::vector<Case> cases = {
      {"open long", {{"BUY", 100, 10}}, {100, 10, 0, -1000, 0}},
      {"average up, marked at the last price",
       {{"BUY", 100, 10}, {"BUY", 100, 12}},
       {200, 11, 0, -2200, 200}},
      {"partial close realises", {{"BUY", 100, 10}, {"SELL", 40, 12}}, {60, 10, 80, -520, 120}},
      {"close flat", {{"BUY", 100, 10}, {"SELL", 100, 9}}, {0, 0, -100, -100, 0}},
      {"sell through zero opens a short at the price",
       {{"BUY", 100, 10}, {"SELL", 150, 11}},
       {-50, 11, 100, 650, 0}},
      {"short and cover", {{"SHORT", 50, 20}, {"BUY", 50, 18}}, {0, 0, 100, 100, 0}},
      {"short marked against a later price",
       {{"SHORT", 50, 20}, {"SHORT", 50, 22}, {"BUY", 10, 23}},
       {-90, 21, -20, 1870, -180}},
      {"unknown side and zero quantity book nothing",
       {{"HOLD", 10, 10}, {"BUY", 0, 10}},
       {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paper::CLedger ledger;
    for (const auto& [side, quantity, price] : c.orders) {
      ledger.Book("A-1", "IBM", side, quantity, price);
    }
    const auto it = ledger.Accounts().find("A-1");
    // Only a case expecting zero position and zero cash takes this branch. It accepts a missing
    // account, an account with no holdings, or a flat IBM holding. "close flat" has position 0 but
    // cash −100, so it is checked in full below.
    if (c.expect.position == 0 && c.expect.cash == 0) {
      EXPECT_TRUE(it == ledger.Accounts().end() || it->second.holdings.empty() ||
                  it->second.holdings.at("IBM").position == 0);
      continue;
    }
    ASSERT_NE(it, ledger.Accounts().end());
    const paper::CAccount& a = it->second;
    const paper::CHolding& h = a.holdings.at("IBM");
    EXPECT_EQ(h.position, c.expect.position);
    EXPECT_DOUBLE_EQ(h.average, c.expect.average);
    EXPECT_DOUBLE_EQ(a.realised, c.expect.realised);
    EXPECT_DOUBLE_EQ(a.cash, c.expect.cash);
    EXPECT_DOUBLE_EQ(a.OpenProfit(), c.expect.open);

    // The ledger file reads back to the same books.
    paper::CLedger copy;
    // Parsing the written text into a second ledger and writing it again must give identical text,
    // so every field the ledger keeps survives its file format.
    ASSERT_TRUE(copy.Parse(ledger.Text()));
    EXPECT_EQ(copy.Text(), ledger.Text());
  }
}

TEST(PaperLedgerTest, AccountsAreKeptApartAndDamagedFilesRejected) {
  paper::CLedger ledger;
  ledger.Book("A-1", "IBM", "BUY", 10, 10);
  // An account name with a comma and quotes exercises the CSV quoting on the way through Text and
  // Parse.
  ledger.Book("Joint, \"B\"", "IBM", "SHORT", 10, 10);
  EXPECT_EQ(ledger.Accounts().at("A-1").holdings.at("IBM").position, 10);
  EXPECT_EQ(ledger.Accounts().at("Joint, \"B\"").holdings.at("IBM").position, -10);
  paper::CLedger copy;
  ASSERT_TRUE(copy.Parse(ledger.Text()));
  EXPECT_EQ(copy.Accounts().size(), 2u);
  // A failed Parse must also leave the ledger empty, dropping the two accounts parsed just before,
  // so a damaged file never yields partial books.
  for (const char* damaged : {"A,x,1\n", "P,x,IBM,ten,1,1\n", "Q,1,2,3\n"}) {
    EXPECT_FALSE(copy.Parse(damaged)) << damaged;
    EXPECT_TRUE(copy.Accounts().empty());
  }
}

TEST(PaperLedgerTest, CsvFields) {
  const std::vector<std::string> fields = {"plain", "with, comma", "say \"hi\"", ""};
  std::string line;
  // Fields are joined with commas after CsvField. The expected line shows that only fields with a
  // comma or quote are wrapped in quotes, inner quotes are doubled, and the empty last field
  // leaves a trailing comma.
  for (const std::string& f : fields) line += (line.empty() ? "" : ",") + paper::CsvField(f);
  EXPECT_EQ(line, "plain,\"with, comma\",\"say \"\"hi\"\"\",");
  // SplitCsv must undo the quoting exactly, including returning the trailing empty field.
  EXPECT_EQ(paper::SplitCsv(line), fields);
}

// The built plug-in, loaded through the program's loader: every order is one CSV line and the
// ledger file follows it; a new load of the plug-in reads the ledger back.
TEST(PaperPluginTest, OrdersFileAndLedger) {
  CTempDir home;
  // The plug-in writes under this variable's folder, so its orders.csv and ledger land in the
  // scratch directory.
  setenv("VELTRIX_HOME", home.Path().c_str(), 1);
  {
    // The client lives in its own block so the plug-in is unloaded before the files are read.
    COrderClient client;
    ASSERT_TRUE(client.Load(ODEXPAPER_PATH)) << client.Error();
    EXPECT_EQ(client.ClientName(), "Paper Trading");
    client.MakeOrder("IBM", "BUY", 100, "LIMIT", 25.75f, "FULL AUTO", "A-1");
    client.MakeOrder("IBM", "SELL", 40, "MARKET", 26.5f, "SEMI AUTO", "A-1");
    client.MakeOrder("MSFT", "SHORT", 10, "MARKET", 300, "FULL AUTO", "Joint, B");
    client.SetupClient();  // no window without a running application; must not fail
  }
  const std::string orders = FileText(home.File("paper/orders.csv"));
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  // Splits the file on newlines; any text after the last newline is ignored.
  for (size_t end; (end = orders.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(paper::SplitCsv(orders.substr(start, end - start)));
  }
  // One heading line plus the three orders.
  ASSERT_EQ(lines.size(), 4u) << orders;
  EXPECT_EQ(lines[0], paper::SplitCsv(paper::kOrdersHeading));
  const std::vector<std::vector<std::string>> expected = {
      {"IBM", "BUY", "100", "LIMIT", "25.7500", "FULL AUTO", "A-1"},
      {"IBM", "SELL", "40", "MARKET", "26.5000", "SEMI AUTO", "A-1"},
      {"MSFT", "SHORT", "10", "MARKET", "300.0000", "FULL AUTO", "Joint, B"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(lines[i + 1].size(), 8u);
    // Only the length of the time field is compared, since its value depends on the clock at run
    // time; the sample string gives the expected width.
    EXPECT_EQ(lines[i + 1][0].size(), std::string("2024-03-15 09:30:00").size());
    EXPECT_EQ(std::vector<std::string>(lines[i + 1].begin() + 1, lines[i + 1].end()), expected[i]);
  }

  paper::CPaperBook book(home.File("paper"));
  const auto& accounts = book.Ledger().Accounts();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts.at("A-1").holdings.at("IBM").position, 60);
  // Selling 40 at 26.5 against the 25.75 average realises 40 × 0.75 = 30.
  EXPECT_DOUBLE_EQ(accounts.at("A-1").realised, 40 * (26.5 - 25.75));
  EXPECT_EQ(accounts.at("Joint, B").holdings.at("MSFT").position, -10);

  // A new load of the plug-in goes on from the ledger on file.
  EXPECT_EQ(dlopen(ODEXPAPER_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);  // really unloaded
  {
    COrderClient client;
    ASSERT_TRUE(client.Load(ODEXPAPER_PATH));
    client.MakeOrder("IBM", "SELL", 60, "MARKET", 27, "FULL AUTO", "A-1");
  }
  // book was read before the second load, so Reload is needed to see the ledger the new plug-in
  // wrote.
  book.Reload();
  EXPECT_EQ(book.Ledger().Accounts().at("A-1").holdings.at("IBM").position, 0);
  // The earlier 30 plus the remaining 60 sold at 27 against 25.75, which is 60 × 1.25 = 75, gives
  // 105 in all.
  EXPECT_DOUBLE_EQ(book.Ledger().Accounts().at("A-1").realised, 30 + 60 * (27 - 25.75));

  // Reset empties the ledger and keeps the order history.
  EXPECT_TRUE(book.Reset());
  paper::CPaperBook after(home.File("paper"));
  EXPECT_TRUE(after.Ledger().Accounts().empty());
  const std::string history = FileText(home.File("paper/orders.csv"));
  // The history keeps the first four lines unchanged and gains only the fifth order line, five
  // newlines in all.
  EXPECT_TRUE(history.starts_with(orders));
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 5);
  unsetenv("VELTRIX_HOME");
}

// The plug-in stamps its orders with the market clock the program gives it: during a replayed
// practice day the replay's time, run on a Sunday evening; otherwise the machine's.
TEST(PaperPluginTest, OrdersCarryTheMarketsTime) {
  // Replay and machine times are given as New York local times, so the zone is fixed for the whole
  // test.
  CZoneScope zone("America/New_York");
  CTempDir home;
  setenv("VELTRIX_HOME", home.Path().c_str(), 1);
  // The machine clock is pinned to Sunday 31 March 2024 at 19:00 local for both cases.
  CMachineClockScope sunday(Local(2024, 3, 31, 19));
  struct Case {
    const char* what;
    bool replay;
    const char* stamp;  // the date and time of day, to the minute
  };
  const Case cases[] = {
      {"a replayed day, its clock at 10:15", true, "2024-03-26 10:15"},
      {"no replay: the machine's Sunday evening", false, "2024-03-31 19:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.replay) {
      CReplayClock clock;
      // The replay's current time and its end are set to the same instant, Tuesday 26 March at
      // 10:15.
      clock.time = clock.end = Local(2024, 3, 26, 10, 15);
      clock.learnt = CReplayClock::Steady::now();
      SetReplayClock(clock);
    } else {
      // Clearing is needed because the replay clock set by the previous case would otherwise still
      // apply.
      ClearReplayClock();
    }
    {
      COrderClient client;
      ASSERT_TRUE(client.Load(ODEXPAPER_PATH)) << client.Error();
      client.MakeOrder("ACME", "BUY", 10, "MARKET", 25, "FULL AUTO", "P-1");
    }
    const std::string orders = FileText(home.File("paper/orders.csv"));
    // Starting the reverse search two characters from the end skips the file's final newline.
    // rfind then finds the newline ending the previous line, and +1 is the start of the last order
    // line.
    const size_t lastLine = orders.rfind('\n', orders.size() - 2) + 1;
    // Only as many characters as the stamp has are compared, so the second case matches any minute
    // from 19:00 to 19:09.
    EXPECT_TRUE(orders.compare(lastLine, std::string(c.stamp).size(), c.stamp) == 0) << orders;
  }
  unsetenv("VELTRIX_HOME");
}

}  // namespace
