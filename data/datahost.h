// What the market-data model needs from the program around it, as small interfaces that the
// program implements: the data feed that fetches bars, the main window's workspaces and its
// bar-set-ready notice, the chart frame that owns a set and the indicators attached to it.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

enum class BarInterval : int32_t;

// The data feed and the main window, as the bar sets see them. The default host (no program
// around the core) drops every request.
class IDataHost {
 public:
  virtual ~IDataHost() = default;
  // Queues a symbol request to the feed (history, bars or ticks, and live data).
  virtual void RequestSymbol(const std::string& symbol, BarInterval interval, int minutes,
                             int32_t start, int32_t end, uint16_t barSetId, uint32_t flags) {}
  // Stops the live data of a symbol.
  virtual void StopSymbol(const std::string& symbol) {}
  // The index of the main window's current workspace.
  virtual int CurrentWorkspaceIndex() const { return 0; }
  // The name of workspace `index`; false when there is no such workspace.
  virtual bool GetWorkspaceName(int index, std::string* name) const { return false; }
  // Tells the main window that a bar set has been filled (the bar-set-ready notice).
  virtual void PostBarSetReady(uint16_t barSetId) {}
};

// Installs the process-wide host (not owned); null restores the default. Both user-interface
// thread only; the search workers of the trade signal never reach the host.
void SetDataHost(IDataHost* host);
IDataHost& DataHost();

// What a bar set tells the frame that owns it, with an index. The numbers are those the notice
// carries when it travels as a window message.
enum class BarSetNotice : int32_t {
  // Bars were added: index 1 for a live bar, 0 after a reload, 3 after a history answer.
  NewBars = 1,
  // Bars changed from bar `index` on.
  BarsChanged = 2,
  // The set was reset and is empty: index 0.
  Reset = 3,
};

// The chart frame that owns a bar set and is told of its changes.
class IBarSetOwner {
 public:
  virtual ~IBarSetOwner() = default;
  virtual void OnBarSetNotify(BarSetNotice notice, int index) = 0;
  // The chart's settings say it reads a bar text file.
  virtual bool ReadsBarTextFile() const = 0;
  // The chart's bars are the equity bars of another chart's trade signal.
  virtual bool IsFilterChart() const = 0;
  // A Filter Chart: the symbol of the source chart whose live prices it follows, and the
  // conversion of one such price into the chart's own terms.
  virtual std::string FilterSourceSymbol() const { return std::string(); }
  virtual float ConvertFilterPrice(float price) { return price; }
};

// The autoscan window that asked for a set (it then owns it).
class IBarSetScanOwner {
 public:
  virtual ~IBarSetScanOwner() = default;
  // The scan keeps the live quotes of its symbols; otherwise one quote per symbol is enough.
  virtual bool KeepsLive() const { return false; }
  // The history of a set the scan asked for is complete.
  virtual void OnBarSetComplete(uint16_t barSetId) {}
};

// An indicator as its bar set sees it. The set owns its attached indicators and drives them:
// OnBarInserted after every inserted bar (so per-bar results keep the bars' indices),
// UpdateFrom after bar values changed, ClearResults before the set clears its bars.
class IBarSetIndicator {
 public:
  virtual ~IBarSetIndicator() = default;
  virtual int GetId() const = 0;
  virtual const std::string& GetName() const = 0;
  virtual void OnBarInserted(int index) = 0;
  virtual void UpdateFrom(int index) = 0;
  // Computes every bar again (the reload after a history refresh).
  virtual void Recompute() = 0;
  virtual void ClearResults() = 0;
  // Report operations that only the trade signal implements.
  virtual void OpenReport() {}
  virtual void CloseReport() {}
  virtual void BuildReport() {}
};
