// Fuzz target for what a client (and, for the data manager, its server) can send to the
// stand-in servers: frame after frame handed to mdcd's and mdcdm's frame handlers, with or
// without a valid log-on first. Any frames must be answered, logged or refused without a crash,
// a read past a body or an arithmetic overflow.
//
// Input: byte 0 chooses the server (bit 0: mdcdm), whether a valid log-on comes first (bit 1)
// and, for mdcd, the history server instead of the tick server (bit 2). Then frames, each a u8
// target (for mdcdm: 0 the client, 1 the server side), a u16 frame type, a u16 body length and the
// body (cut to what is left).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/bytecodec.h"
#include "mdc/accounts.h"
#include "mdc/mdcapi.h"
#include "mdc/mdcd.h"
#include "mdc/mdcdm.h"
#include "mdc/serverlog.h"
#include "mdc/wire.h"

using namespace mdc;  // NOLINT: the stand-in under test

namespace {

constexpr const char* kUser = "fuzz";
constexpr const char* kPassword = "fuzz";
// The model's cost grows with a request's range; longer ones are left out so that every input
// stays quick.
constexpr int32_t kLongestRequest = 40 * 86400;

struct CFrameInput {
  uint8_t target = 0;
  uint16_t type = 0;
  std::vector<uint8_t> body;
};

std::vector<CFrameInput> SplitInput(const uint8_t* data, size_t size) {
  std::vector<CFrameInput> frames;
  CByteReader r(data, size);
  while (r.Remaining() >= 5) {
    CFrameInput f;
    uint16_t length = 0;
    r.U8(&f.target);
    r.U16(&f.type);
    r.U16(&length);
    const size_t n = std::min<size_t>(length, r.Remaining());
    f.body.resize(n);
    r.Bytes(f.body.data(), n);
    frames.push_back(std::move(f));
  }
  return frames;
}

bool RangeTooLong(const CFrameInput& f) {
  if (f.type != kFrameReqBars && f.type != kFrameReqTicks && f.type != kFrameReqHist) return false;
  CByteReader r(f.body);
  int32_t tag = 0, start = 0, end = 0;
  if (!r.I32(&tag) || !r.I32(&start) || !r.I32(&end)) return false;
  return int64_t(end) - int64_t(start) > kLongestRequest;
}

std::vector<uint8_t> LogonBody(int32_t kind) {
  CWireWriter w(kFrameLogon);
  w.U16(kWireVersion);
  w.U16(uint16_t(kind));
  w.Str(kUser);
  w.Str(kPassword);
  w.Str("fuzz");
  std::vector<uint8_t> frame = w.Finish();
  return std::vector<uint8_t>(frame.begin() + kFrameHeaderSize, frame.end());
}

// The servers' log lines are dropped unless FUZZ_MDC_LOG is set.
void QuietLog() {
  if (!std::getenv("FUZZ_MDC_LOG")) SetServerLogSink([](const std::string&) {});
}

CMdcServer& Server() {
  static CMdcServer* server = [] {
    QuietLog();
    char folder[] = "/tmp/fuzz_mdcservers.XXXXXX";
    std::string accounts;
    if (mkdtemp(folder)) {
      accounts = std::string(folder) + "/accounts";
      std::string error;
      CAccounts::AddAccount(accounts, kUser, kPassword, &error);
    }
    CMdcdOptions options;
    options.accountsFile = accounts;
    options.refusalDelayMs = 0;
    options.packetRecords = 50;
    options.port = 0;
    auto* s = new CMdcServer(options);
    std::string error;
    s->Start(&error);  // loads the accounts; the port is never served
    return s;
  }();
  return *server;
}

void FuzzServer(bool logon, int32_t kind, const std::vector<CFrameInput>& frames) {
  static ConnId next = 1u << 30;
  CMdcServer& server = Server();
  const ConnId id = next++;
  server.OnAccepted(id);
  if (logon) {
    const std::vector<uint8_t> body = LogonBody(kind);
    server.OnFrame(id, kFrameLogon, body.data(), body.size());
  }
  for (const CFrameInput& f : frames) {
    if (RangeTooLong(f)) continue;
    server.OnFrame(id, f.type, f.body.data(), f.body.size());
  }
  server.OnTimer();
  server.OnClosed(id);
}

void FuzzManager(bool logon, const std::vector<CFrameInput>& frames) {
  QuietLog();
  CMdcdmOptions options;
  options.serverHost = "127.0.0.1";
  options.serverPort = 1;  // nothing listens: the server side is played by the input
  options.port = 0;
  CDataManager manager(options);
  // The client's connection id lies outside the loop's own, and its server connection is the
  // loop's first outgoing one.
  const ConnId client = 1u << 30;
  const ConnId upstream = 1;
  manager.OnAccepted(client);
  if (logon) {
    const std::vector<uint8_t> body = LogonBody(MDCAPI_CONN_DM);
    manager.OnFrame(client, kFrameLogon, body.data(), body.size());
  }
  for (const CFrameInput& f : frames) {
    manager.OnFrame(f.target & 1 ? upstream : client, f.type, f.body.data(), f.body.size());
  }
  manager.OnClosed(upstream);
  manager.OnClosed(client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool manager = data[0] & 1;
  const bool logon = data[0] & 2;
  const std::vector<CFrameInput> frames = SplitInput(data + 1, size - 1);
  if (manager) {
    FuzzManager(logon, frames);
  } else {
    FuzzServer(logon, data[0] & 4 ? MDCAPI_CONN_HIST : MDCAPI_CONN_TIC, frames);
  }
  return 0;
}
