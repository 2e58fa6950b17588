// Test doubles and helpers for the market-data tests: a zone scope, recorders for the host,
// the owner frame, the indicators and the user prompts, and a scratch folder.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/prompts.h"
#include "base/tests/tempdir.h"
#include "data/barset.h"
#include "data/bartextfile.h"
#include "data/datahost.h"

// Sets the local time zone for the life of the scope.
class CZoneScope {
 public:
  explicit CZoneScope(const char* tz);
  ~CZoneScope();

 private:
  std::string m_previous;
  bool m_hadPrevious;
};

// Every bar of the bar text file at `path`, loaded as a file chart loads it (every date, the
// whole day).
// The request of every bar of the bar text file `path` (5-minute bars where it has times).
CBarSetRequest WholeBarFileRequest(const std::string& path);
CBarFileLoad LoadWholeBarFile(const std::string& path);

// The local time of a date and time of day in the current zone.
int32_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A shared, ordered record of calls, written by every recorder below.
using CCallLog = std::vector<std::string>;

class CRecordingIndicator final : public IBarSetIndicator {
 public:
  CRecordingIndicator(int id, std::string name, CCallLog* log);
  ~CRecordingIndicator() override;
  int GetId() const override { return m_id; }
  const std::string& GetName() const override { return m_name; }
  void OnBarInserted(int index) override;
  void UpdateFrom(int index) override;
  void Recompute() override;
  void ClearResults() override;
  void OpenReport() override;
  void CloseReport() override;
  void BuildReport() override;

 private:
  void Record(const std::string& what);
  int m_id;
  std::string m_name;
  CCallLog* m_log;
};

// Readable test failures.
void PrintTo(const CAddBarResult& result, std::ostream* out);
void PrintTo(const CLiveChange& change, std::ostream* out);

class CRecordingOwner final : public IBarSetOwner {
 public:
  explicit CRecordingOwner(CCallLog* log, bool fileChart = false, bool filterChart = false)
      : m_log(log), m_fileChart(fileChart), m_filterChart(filterChart) {}
  void OnBarSetNotify(BarSetNotice notice, int index) override;
  bool ReadsBarTextFile() const override { return m_fileChart; }
  bool IsFilterChart() const override { return m_filterChart; }

 private:
  CCallLog* m_log;
  bool m_fileChart;
  bool m_filterChart;
};

// Installs itself as the data host for its lifetime and records what the sets ask of it.
class CRecordingHost final : public IDataHost {
 public:
  explicit CRecordingHost(CCallLog* log);
  ~CRecordingHost() override;
  void RequestSymbol(const std::string& symbol, BarInterval interval, int minutes, int32_t start,
                     int32_t end, uint16_t barSetId, uint32_t flags) override;
  void StopSymbol(const std::string& symbol) override;
  int CurrentWorkspaceIndex() const override { return workspaceIndex; }
  bool GetWorkspaceName(int index, std::string* name) const override;
  void PostBarSetReady(uint16_t barSetId) override;

  int workspaceIndex = 1;
  std::vector<std::string> workspaceNames = {"", "Main", ""};

 private:
  CCallLog* m_log;
};

// Installs itself as the user prompts for its lifetime and keeps every message.
class CRecordingPrompts final : public IUserPrompts {
 public:
  CRecordingPrompts();
  ~CRecordingPrompts() override;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // Kept with the other messages, and also on its own.
  void ShowMessageBox(const std::string& text) override {
    messages.push_back(text);
    boxes.push_back(text);
  }
  int Ask(const std::string& text, const std::vector<std::string>&) override {
    messages.push_back(text);
    return 0;
  }
  void Beep(int frequencyHz, int milliseconds) override {
    beeps.push_back({frequencyHz, milliseconds});
  }
  std::vector<std::string> messages;
  std::vector<std::string> boxes;  // the messages shown in the plain message box
  std::vector<std::pair<int, int>> beeps;
};

// Opens the program log in a scratch folder for the life of the scope.
class CLogCapture {
 public:
  CLogCapture();
  ~CLogCapture();
  std::string Text() const;

 private:
  CTempDir m_dir;
};

// A set for a request of `interval` over a wide range of times.
std::unique_ptr<CBarSet> MakeSet(BarInterval interval, int minutes = 5,
                                 const std::string& symbol = "SYM");

// A bar whose four prices are `price`.
CBar FlatBar(int32_t time, float price, int32_t volume = 100);
