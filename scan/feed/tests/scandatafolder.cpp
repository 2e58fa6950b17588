/*
 * Builds what the autoscan feed tests run against: daily files for made-up symbols derived from
 * one sample, list text of those symbols, mdcd serving the folder with mdcdm pointed at it, and a
 * count of feed records over a time window. Start must succeed before the set-up from Config can
 * reach the servers.
 */
#include "scan/feed/tests/scandatafolder.h"

#include <optional>

#include "base/fileio.h"
#include "base/strprintf.h"

// Splits at LF only. A text ending in LF gives no empty last line, "a\n\nb" gives an empty middle
// line, and a CR before an LF stays in its line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> WriteScanDataFolder(const CTempDir& dir, int count) {
  const std::optional<std::string> sample = ReadWholeFile(VELTRIX_SAMPLES_DIR "/daily.txt");
  std::vector<std::string> lines = SplitLines(sample.value_or(""));
  // The first sample line becomes the header of every file, and the remaining lines are the bars.
  const std::string header = lines.empty() ? "" : lines.front();
  if (!lines.empty()) lines.erase(lines.begin());
  std::vector<std::string> symbols;
  for (int i = 0; i < count; ++i) {
    const std::string symbol = StrPrintf("S%02d", i);
    std::string text = header + "\n";
    for (size_t l = 0; l < lines.size(); ++l) {
      const std::string& dated = lines[l];
      // Row l keeps its own first 13 bytes and takes the rest from row l+3i, wrapping. With 10
      // rows, S02's row 5 takes row 1's tail ((5+6) mod 10), while S00 is the sample unchanged.
      const std::string& priced = lines[(l + 3 * static_cast<size_t>(i)) % lines.size()];
      text += dated.substr(0, 13) + priced.substr(13) + "\n";
    }
    dir.Write(symbol + ".txt", text);
    symbols.push_back(symbol);
  }
  return symbols;
}

std::string ScanListOf(const std::vector<std::string>& symbols, size_t count, const char* lineEnd) {
  std::string text;
  for (size_t i = 0; i < count && i < symbols.size(); ++i) text += symbols[i] + lineEnd;
  return text;
}

// serverPort and dmPort are declared before mdcd and mdcdm, so both are set by the time the
// process arguments are built from them.
CScanServers::CScanServers(const std::string& dataFolder, const std::string& accountsFile)
    : serverPort(FreePort()),
      dmPort(FreePort()),
      mdcd(ProgramFolder() + "/mdcd",
           {"--data", dataFolder, "--listen", StrPrintf("127.0.0.1:%d", serverPort), "--accounts",
            accountsFile, "--refusal-delay-ms", "50"}),
      mdcdm(ProgramFolder() + "/mdcdm",
            {"--server", StrPrintf("127.0.0.1:%d", serverPort), "--listen",
             StrPrintf("127.0.0.1:%d", dmPort), "--quote-ms", "50", "--retry-ms", "100"}) {}

bool CScanServers::Start() {
  // The && means mdcdm starts only after mdcd has started, since mdcdm is given mdcd's port as its
  // server.
  return mdcd.Start(serverPort) && mdcdm.Start(dmPort);
}

CFeedConfig CScanServers::Config(const std::string& user, const std::string& password,
                                 const std::string& logFolder) const {
  return LoopbackFeedConfig(user, password, serverPort, dmPort, logFolder);
}

// Only the growth of view.records between the two reads is counted, so records already handled
// before the window are excluded.
int64_t RecordsDuring(const CCountingView& view, int ms) {
  PumpFor(300);
  const int64_t before = view.records;
  PumpFor(ms);
  return view.records - before;
}
