#include "cli/feedcommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/prompts.h"
#include "cli/cliargs.h"
#include "data/bartextfile.h"
#include "feed/inetif.h"

namespace {

constexpr int kLoadTimeoutMs = 60000;

// The bar set's owner: prints live notices and tells the loop when the load is complete.
class CConsoleOwner final : public IBarSetOwner {
 public:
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

int Usage(const std::string& error) {
  std::fprintf(stderr, "veltrix-cli feed: %s\n", error.c_str());
  return kExitUsage;
}

}  // namespace

bool HasFeedCommand() {
  return true;
}

int RunFeedCommand(const char* programPath, std::vector<std::string> args) {
  if (args.empty() || args[0].rfind("--", 0) == 0) return Usage("a symbol is needed");
  CBarSetRequest request;
  request.symbol = args[0];
  request.interval = BarInterval::Daily;
  request.name = "veltrix-cli";
  int days = 30;
  int liveSeconds = 0;
  CFeedConfig config;
  config.startDataManager = false;  // a console run leaves no data manager behind
  std::string passwordFile;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) return Usage(option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--interval") {
      if (!ParseInterval(value, &request)) return Usage("bad interval " + value);
    } else if (option == "--days") {
      if (!ParsePositive(value, &days)) return Usage("bad number of days " + value);
    } else if (option == "--server") {
      config.serverHost = value;
    } else if (option == "--user") {
      config.account.mdcUser = value;
    } else if (option == "--password-file") {
      passwordFile = value;
    } else if (option == "--live") {
      if (!ParsePositive(value, &liveSeconds)) return Usage("bad number of seconds " + value);
    } else {
      return Usage("unknown argument " + option);
    }
  }
  if (!passwordFile.empty()) {
    // The password comes from a file, never from the command line where others can see it.
    const std::optional<std::string> text = ReadWholeFile(passwordFile);
    if (!text) {
      std::fprintf(stderr, "veltrix-cli feed: cannot read %s\n", passwordFile.c_str());
      return kExitFailed;
    }
    config.account.mdcPassword = text->substr(0, text->find_first_of("\r\n"));
  }
  const int64_t now = std::time(nullptr);
  request.start = static_cast<int32_t>(now - static_cast<int64_t>(days) * 86400);
  const LocalFields today = LocalTimeFields(now);
  request.end = static_cast<int32_t>(
      MakeLocalTime(today.year, today.month, today.day, 23, 59, 59).value_or(now));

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
      const size_t firstBar = text.find('\n') + 1;
      std::fwrite(text.data() + firstBar, 1, text.size() - firstBar, stdout);
      std::fflush(stdout);
      if (liveSeconds > 0) {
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
    set.reset();
    feed.Shutdown();
    SetDataHost(nullptr);
  }
  SetUserPrompts(previousPrompts);
  return status;
}
