/*
 * Implements the test helpers: a scope that changes the local zone and puts back TZ, Local() for
 * building times, and recorders that append one formatted line per call to a shared CCallLog. The
 * host and prompt recorders install themselves through SetDataHost and SetUserPrompts when built
 * and pass nullptr when destroyed, so each must be destroyed before its replacement is built. The
 * rest builds bar sets, requests and flat bars over wide time ranges, and captures the program
 * log.
 */
#include "data/tests/testsupport.h"

#include <climits>
#include <cstdlib>

#include "base/fileio.h"
#include "base/localtime.h"
#include "base/log.h"
#include "base/strprintf.h"

CZoneScope::CZoneScope(const char* tz) {
  // TZ is copied before the zone changes, because getenv's pointer need not stay valid once the
  // environment is changed.
  const char* previous = std::getenv("TZ");
  m_hadPrevious = previous != nullptr;
  if (m_hadPrevious) m_previous = previous;
  SetLocalTimeZone(tz);
}

CZoneScope::~CZoneScope() {
  // Passes nullptr when TZ was unset before.
  SetLocalTimeZone(m_hadPrevious ? m_previous.c_str() : nullptr);
}

int32_t Local(int year, int month, int day, int hour, int minute, int second) {
  // The result of MakeLocalTime is taken without a check, so callers pass only valid dates.
  return static_cast<int32_t>(*MakeLocalTime(year, month, day, hour, minute, second));
}

CRecordingIndicator::CRecordingIndicator(int id, std::string name, CCallLog* log)
    : m_id(id), m_name(std::move(name)), m_log(log) {}

CRecordingIndicator::~CRecordingIndicator() {
  // Writes to the log on destruction, so the log must outlive every indicator that records to it.
  Record("destroyed");
}

void CRecordingIndicator::Record(const std::string& what) {
  // Lines such as "A#1 update 0".
  m_log->push_back(StrPrintf("%s#%d %s", m_name.c_str(), m_id, what.c_str()));
}

void CRecordingIndicator::OnBarInserted(int index) {
  Record(StrPrintf("inserted %d", index));
}
void CRecordingIndicator::UpdateFrom(int index) {
  Record(StrPrintf("update %d", index));
}
void CRecordingIndicator::Recompute() {
  Record("recompute");
}
void CRecordingIndicator::ClearResults() {
  Record("clear");
}
void CRecordingIndicator::OpenReport() {
  Record("open report");
}
void CRecordingIndicator::CloseReport() {
  Record("close report");
}
void CRecordingIndicator::BuildReport() {
  Record("build report");
}

void PrintTo(const CAddBarResult& result, std::ostream* out) {
  // Indexed by the outcome's value, so this order must match the outcome enum's; a result prints
  // as "Appended 4".
  static const char* const kOutcomes[] = {"First", "Appended", "Unchanged", "Changed"};
  *out << kOutcomes[static_cast<int>(result.outcome)] << " " << result.index;
}

void PrintTo(const CLiveChange& change, std::ostream* out) {
  *out << "from " << change.fromIndex << (change.refetchHistory ? ", refetch history" : "");
}

void CRecordingOwner::OnBarSetNotify(BarSetNotice notice, int index) {
  // The notice as its number, then the index: "notify 1 0".
  m_log->push_back(StrPrintf("notify %d %d", static_cast<int>(notice), index));
}

CRecordingHost::CRecordingHost(CCallLog* log) : m_log(log) {
  SetDataHost(this);
}

CRecordingHost::~CRecordingHost() {
  SetDataHost(nullptr);
}

void CRecordingHost::RequestSymbol(const std::string& symbol, BarInterval interval, int minutes,
                                   int32_t start, int32_t end, uint16_t barSetId, uint32_t flags) {
  // Tests match these lines by prefix, such as "request LIVE".
  m_log->push_back(StrPrintf("request %s %d %d %d %d %d %u", symbol.c_str(),
                             static_cast<int>(interval), minutes, start, end, barSetId, flags));
}

void CRecordingHost::StopSymbol(const std::string& symbol) {
  m_log->push_back("stop " + symbol);
}

bool CRecordingHost::GetWorkspaceName(int index, std::string* name) const {
  // Indexes outside workspaceNames give false and leave `name` untouched.
  if (index < 0 || index >= static_cast<int>(workspaceNames.size())) return false;
  *name = workspaceNames[index];
  return true;
}

void CRecordingHost::PostBarSetReady(uint16_t barSetId) {
  m_log->push_back(StrPrintf("ready %d", barSetId));
}

CRecordingPrompts::CRecordingPrompts() {
  SetUserPrompts(this);
}

CRecordingPrompts::~CRecordingPrompts() {
  SetUserPrompts(nullptr);
}

CLogCapture::CLogCapture() {
  // The log goes to a file inside this object's own scratch folder, read back by Text.
  ProgramLog().Open(m_dir.File("VX1.log"));
}

CLogCapture::~CLogCapture() {
  ProgramLog().Close();
}

std::string CLogCapture::Text() const {
  // An empty string when the log cannot be read.
  return ReadWholeFile(m_dir.File("VX1.log")).value_or("");
}

std::unique_ptr<CBarSet> MakeSet(BarInterval interval, int minutes, const std::string& symbol) {
  CBarSetRequest request;
  request.symbol = symbol;
  request.interval = interval;
  request.minutes = minutes;
  request.ticksPerBar = 100;
  // Starting two days above the lowest int32 time and ending at the highest, so practically every
  // bar time falls in range.
  request.start = INT32_MIN + 2 * 86400;
  request.end = INT32_MAX;
  return std::make_unique<CBarSet>(request);
}

CBar FlatBar(int32_t time, float price, int32_t volume) {
  return MakeBar(price, price, price, price, volume, time);
}

CBarSetRequest WholeBarFileRequest(const std::string& path) {
  CBarSetRequest request;
  request.symbol = path;
  request.interval = BarInterval::File;
  // The request always asks for 5 minutes.
  request.minutes = 5;
  request.start = INT32_MIN + 2 * 86400;
  request.end = INT32_MAX;
  return request;
}

CBarFileLoad LoadWholeBarFile(const std::string& path) {
  // The whole day, 0 to 1439, as the session.
  return LoadBarTextFile(WholeBarFileRequest(path), 0, 1439);
}
