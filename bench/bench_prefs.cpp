// Reading and writing the preference files at start-up and exit, with every text field of the
// fifteen indicator records filled to its width. Run by hand: build/bin/bench_prefs
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/fullprefs.h"
#include "prefs/prefs.h"

namespace {

// Scratch home folder for one benchmark run. If mkdtemp fails, the path stays empty, so Path()
// returns an empty string and the destructor skips the removal.
class CHome {
 public:
  CHome() {
    char pattern[] = "/tmp/bench_prefs.XXXXXX";
    if (::mkdtemp(pattern)) m_path = pattern;
  }
  ~CHome() {
    std::error_code ec;
    // The error_code overload of remove_all keeps the destructor from throwing when the tree
    // cannot be removed.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

void BM_ReadIndicatorFormats(benchmark::State& state) {
  CHome home;
  const CIndicatorSettingsTable saved = FullIndicatorTable();
  // Writes the file once before timing, so each iteration reads an existing, fully filled file.
  if (!WriteIndicatorFormats(home.Path(), saved).Ok()) state.SkipWithError("write failed");
  // Every iteration reads into this same table, which already holds the saved values.
  CIndicatorSettingsTable table = saved;
  for (auto _ : state) {
    PrefsReadStatus status = ReadIndicatorFormats(home.Path(), &table);
    benchmark::DoNotOptimize(status);
  }
  // Counts one whole file per iteration, so the reported throughput reflects the fixed file size.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kIndicatorFormatsSize));
}
BENCHMARK(BM_ReadIndicatorFormats)->Unit(benchmark::kMicrosecond);

void BM_WriteIndicatorFormats(benchmark::State& state) {
  CHome home;
  const CIndicatorSettingsTable table = FullIndicatorTable();
  for (auto _ : state) {
    CPrefsWriteResult result = WriteIndicatorFormats(home.Path(), table);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_WriteIndicatorFormats)->Unit(benchmark::kMicrosecond);

// Everything start-up reads: the five files of the home folder.
void BM_ReadAllAtStartup(benchmark::State& state) {
  CHome home;
  const CIndicatorSettingsTable saved = FullIndicatorTable();
  // The default-constructed blocks are written to disk and then read back into themselves inside
  // the loop.
  CAppFormatBlocks blocks;
  WriteIndicatorFormats(home.Path(), saved);
  WriteMoneyManagementFormats(home.Path(), blocks);
  WriteHistSimFormats(home.Path(), blocks);
  // Each entry is the home path plus about 200 characters. The recent-files list gets four copies
  // of it and the last session eight.
  const std::string path = home.Path() + "/workspaces/" + std::string(200, 'w') + ".aws";
  WriteRecentFiles(home.Path(), {path, path, path, path});
  WriteLastSession(home.Path(), {path, path, path, path, path, path, path, path});
  CIndicatorSettingsTable table = saved;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadRecentFiles(home.Path()));
    benchmark::DoNotOptimize(ReadLastSession(home.Path()));
    benchmark::DoNotOptimize(ReadIndicatorFormats(home.Path(), &table));
    benchmark::DoNotOptimize(ReadMoneyManagementFormats(home.Path(), &blocks));
    benchmark::DoNotOptimize(ReadHistSimFormats(home.Path(), &blocks));
  }
}
BENCHMARK(BM_ReadAllAtStartup)->Unit(benchmark::kMicrosecond);

// A damaged file of many megabytes: the check over all its bytes is what start-up pays.
void BM_RefuseLargeDamagedIndicatorFormats(benchmark::State& state) {
  CHome home;
  const std::string path = home.Path() + "/" + kIndicatorFormatsFileName;
  // Arg(64) gives 64 << 20 = 67,108,864 bytes of one repeated value.
  std::string junk(static_cast<size_t>(state.range(0)) << 20, '\x5A');
  junk.back() = 1;
  // If the file cannot be opened, nothing is written, and the timed reads find no file.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  CIndicatorSettingsTable table = FullIndicatorTable();
  for (auto _ : state) benchmark::DoNotOptimize(ReadIndicatorFormats(home.Path(), &table));
}
BENCHMARK(BM_RefuseLargeDamagedIndicatorFormats)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
