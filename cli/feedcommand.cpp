/*
 * Adds the feed command, which loads a symbol's bars from the network feed inside a private Qt
 * event loop and prints them. RunFeed resolves the server configuration and turns --days and the
 * end of today into the request's time span. It then installs console prompts, a status view and
 * the feed as data host, and asks the feed for a bar set. CConsoleOwner and CConsolePrompts share
 * one QEventLoop: the owner quits it when the load completes, the prompts quit it on a message,
 * and a one-minute timer quits it otherwise. An optional live phase then keeps the loop running
 * for a fixed time while the owner prints each notice.
 */
#include "cli/feedcommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/prompts.h"
#include "cli/cliargs.h"
#include "cli/cliprogram.h"
#include "cli/serveroptions.h"
#include "data/bartextfile.h"
#include "feed/inetif.h"

namespace {

constexpr int kLoadTimeoutMs = 60000;

// The bar set's owner: prints live notices and tells the loop when the load is complete.
class CConsoleOwner final : public IBarSetOwner {
 public:
  // Notices that come while set is null are dropped. Each later notice is printed only in the live
  // phase, and once the set reports its load complete the loop is quit so RunFeed rechecks its
  // wait condition; a null loop turns that quit off.
  void OnBarSetNotify(BarSetNotice notice, int index) override {
    if (set == nullptr) return;
    if (live) PrintNotice(static_cast<int>(notice), index);
    if (set->m_load_complete && loop != nullptr) loop->quit();
  }
  bool ReadsBarTextFile() const override { return false; }
  bool IsFilterChart() const override { return false; }

  CBarSet* set = nullptr;
  QEventLoop* loop = nullptr;
  bool live = false;

 private:
  // A new-bar notice on a set of 10 bars appends bar 9, and a changed-bars notice appends the bar
  // at its value; an index outside 0 to count-1, or -1 for other notices, leaves only the "notice
  // WHAT VALUE" prefix.
  void PrintNotice(int what, int value) {
    std::string line = "notice " + std::to_string(what) + " " + std::to_string(value);
    // What changed: the newest bar after a new bar, the bar from which bars changed otherwise.
    const int index = what == 1 ? set->GetCount() - 1 : what == 2 ? value : -1;
    if (index >= 0 && index < set->GetCount()) {
      line += ": ";
      AppendBarLine(&line, set->GetBar(index));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
};

// Messages go to standard error; a message before the load completes means the request failed.
class CConsolePrompts final : public IUserPrompts {
 public:
  void ShowMessage(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    ++messages;
    if (loop != nullptr) loop->quit();
  }
  // The question is shown like a message, so during the load it also ends the wait as a failure; 0
  // is returned as the answer.
  int Ask(const std::string& text, const std::vector<std::string>&) override {
    ShowMessage(text);
    return 0;
  }
  int messages = 0;
  QEventLoop* loop = nullptr;
};

class CConsoleView final : public IFeedView {
 public:
  void ShowStatusText(const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};

// Only 1 to 9 decimal digits pass, so the largest value, 999999999, fits in an int before stoi
// runs; signs, blanks and "0" are refused.
bool ParsePositive(const std::string& text, int* out) {
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *out = std::stoi(text);
  return *out > 0;
}

// daily, weekly, monthly, Nmin, Nticks.
bool ParseInterval(const std::string& text, CBarSetRequest* request) {
  if (text == "daily") {
    request->interval = BarInterval::Daily;
  } else if (text == "weekly") {
    request->interval = BarInterval::Weekly;
  } else if (text == "monthly") {
    request->interval = BarInterval::Monthly;
  } else if (text.size() > 3 && text.compare(text.size() - 3, 3, "min") == 0) {
    request->interval = BarInterval::Minutes;
    return ParsePositive(text.substr(0, text.size() - 3), &request->minutes);
  } else if (text.size() > 5 && text.compare(text.size() - 5, 5, "ticks") == 0) {
    request->interval = BarInterval::Ticks;
    return ParsePositive(text.substr(0, text.size() - 5), &request->ticksPerBar);
  } else {
    return false;
  }
  return true;
}

// What the command line asks of the feed.
struct CFeedOptions {
  CBarSetRequest request;
  int days = 30;
  int liveSeconds = 0;
  CCliServerOptions feed;
};

int RunFeed(const char* programPath, const CFeedOptions& options) {
  CBarSetRequest request = options.request;
  const int days = options.days;
  const int liveSeconds = options.liveSeconds;
  const std::optional<CFeedConfig> feedConfig = ConsoleFeedConfig("feed", options.feed);
  if (!feedConfig) return kExitFailed;
  const CFeedConfig& config = *feedConfig;
  std::string address;
  if (const std::optional<std::string> failure = ServerConnectFailure(config, &address)) {
    std::fprintf(stderr, kServerConnectFailedFormat, "feed", address.c_str(), failure->c_str());
    return kExitFailed;
  }
  const int64_t now = std::time(nullptr);
  // With the default of 30 days, start lies 30 × 86400 = 2,592,000 seconds before now; end is
  // 23:59:59 local time today, or now if that time cannot be built.
  request.start = static_cast<int32_t>(now - static_cast<int64_t>(days) * 86400);
  const LocalFields today = LocalTimeFields(now);
  request.end = static_cast<int32_t>(
      MakeLocalTime(today.year, today.month, today.day, 23, 59, 59).value_or(now));

  // QCoreApplication keeps a reference to argc, so argc and argv are declared before app and
  // outlive it; the program path is the only argument it sees.
  int argc = 1;
  char* argv[] = {const_cast<char*>(programPath), nullptr};
  QCoreApplication app(argc, argv);
  QEventLoop loop;
  CConsolePrompts prompts;
  prompts.loop = &loop;
  IUserPrompts* previousPrompts = &UserPrompts();
  SetUserPrompts(&prompts);
  CConsoleView view;
  int status = kExitOk;
  {
    CInetIf feed(config, &view);
    SetDataHost(&feed);
    CConsoleOwner owner;
    owner.loop = &loop;
    std::unique_ptr<CBarSet> set = feed.GetData(request, CChartDataOptions());
    owner.set = set.get();
    set->SetOwnerFrame(&owner);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      timedOut = true;
      loop.quit();
    });
    deadline.start(kLoadTimeoutMs);
    while (!set->m_load_complete && prompts.messages == 0 && !timedOut) loop.exec();
    deadline.stop();
    if (set->m_load_complete) {
      const std::string text = FormatBarExport(*set, "\n");
      // The export's first line is skipped, leaving only bar lines; with no newline at all, find
      // gives npos, which wraps to 0 after adding one, and the whole text is written.
      const size_t firstBar = text.find('\n') + 1;
      std::fwrite(text.data() + firstBar, 1, text.size() - firstBar, stdout);
      std::fflush(stdout);
      if (liveSeconds > 0) {
        // Both loop pointers are cleared, so neither notices nor messages end the live phase; only
        // the single-shot timer does, e.g. --live 30 waits 30000 ms.
        owner.live = true;
        owner.loop = nullptr;
        prompts.loop = nullptr;
        QTimer::singleShot(liveSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
      }
    } else {
      std::fprintf(stderr, "veltrix-cli feed: no bars for %s\n", request.symbol.c_str());
      status = kExitFailed;
    }
    // The set is released while the feed still exists; the feed is then shut down and removed as
    // data host before the block destroys it, and only after that are the previous prompts
    // restored.
    set.reset();
    feed.Shutdown();
    SetDataHost(nullptr);
  }
  SetUserPrompts(previousPrompts);
  return status;
}

}  // namespace

void AddFeedCommand(CCliProgram& program) {
  auto options = std::make_shared<CFeedOptions>();
  options->request.interval = BarInterval::Daily;
  options->request.name = "veltrix-cli";
  CLI::App& command = program.AddCommand(
      "feed", "Loads SYMBOL's bars through the real feed and prints them, then its live notices",
      [options, &program] { return RunFeed(program.ProgramPath(), *options); });
  command.add_option("SYMBOL", options->request.symbol, "The symbol requested")
      ->required()
      ->type_name("");
  AddValueOption(command, "--interval", "daily|weekly|monthly|Nmin|Nticks",
                 "The bar interval (default daily)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   if (!ParseInterval(value, &options->request)) return "bad interval " + value;
                   return std::nullopt;
                 });
  AddValueOption(command, "--days", "N", "Requests the last N days (default 30)",
                 [options](const std::string& value) -> std::optional<std::string> {
                   if (!ParsePositive(value, &options->days)) {
                     return "bad number of days " + value;
                   }
                   return std::nullopt;
                 });
  AddServerOptions(command, &options->feed);
  AddValueOption(command, "--live", "SECONDS", "Then prints each bar-set notice for SECONDS",
                 [options](const std::string& value) -> std::optional<std::string> {
                   if (!ParsePositive(value, &options->liveSeconds)) {
                     return "bad number of seconds " + value;
                   }
                   return std::nullopt;
                 });
}
