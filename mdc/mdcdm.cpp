/*
 * A data manager that accepts data-manager log-ons and checks each one by opening its own upstream
 * tick-server connection with the client's user name and password. A client first logs on, then is
 * confirmed when the upstream accepts the log-on, and only then may it add or remove symbols;
 * these are relayed upstream as live subscriptions. Live quotes coming back are turned into quote
 * records, plus an LRT record for snapshots. m_clients is keyed by client connection, and
 * m_upstreamClient maps each upstream connection back to its client. A lost upstream is retried
 * after retryMs from the timer, with status frames telling the client.
 */
#include "mdc/mdcdm.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <sstream>
#include <vector>

#include "base/strprintf.h"
#include "mdc/mdcapi.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"

namespace mdc {

namespace {

// Timer period passed to the loop. An upstream retry starts at most about this long after its
// retryAt.
constexpr int kTimerMs = 20;
constexpr const char* kRefusedText = "wrong user name or password";

// One code is chosen from the last price and used for every price in a record, so they are all
// encoded alike. For example, last 9.5 gives 'O' and 10.0 gives 'N'.
char BaseCodeFor(double price) {
  return price < 10 ? 'O' : 'N';
}

// last - previous of two encoded prices, which may lie at the ends of the 32-bit range when the
// server sends extreme prices: computed in 64 bits and kept to the range.
int32_t EncodedChange(int32_t last, int32_t previous) {
  // Example: last INT32_MAX and previous -1 differ by 2^31, which does not fit 32 bits; the result
  // is clamped to INT32_MAX.
  const int64_t change = int64_t(last) - int64_t(previous);
  return int32_t(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX));
}

// A record format command: "%d,%d,%s,%d,%d".
bool ValidFormatCommand(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) parts.push_back(part);
  if (parts.size() != 5 || parts[2].empty()) return false;
  for (int i : {0, 1, 3, 4}) {
    const std::string& p = parts[size_t(i)];
    // Each numeric field is at most 9 digits with no sign, so 999999999 still fits an int32.
    if (p.empty() || p.size() > 9 ||
        !std::all_of(p.begin(), p.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      return false;
    }
  }
  return true;
}

}  // namespace

// True when the last dot is neither the first nor the last character. "VOD.L" and "A.B.C" qualify;
// ".X" and "ABC." do not.
bool IsInternational(const std::string& symbol) {
  const size_t dot = symbol.rfind('.');
  return dot != std::string::npos && dot > 0 && dot + 1 < symbol.size();
}

// Marks every field present except trade volume, which is flagged only for a trade quote. The time
// is split into UTC calendar fields. An equal last and previous price counts as an up tick.
std::vector<uint8_t> QuoteRecordOf(const CLiveQuote& q) {
  const char code = BaseCodeFor(q.last);
  MdcQuoteRecord r;
  r.presence = kQLast | kQBid | kQAsk | kQHigh | kQLow | kQOpen | kQPrev | kQChange | kQTotalVol |
               kQBase | kQBaseBidAsk | kQUpdateTime | kQTicks | kQUpDownTick | kQStatus;
  if (q.trade) r.presence |= kQTradeVol;
  r.last = EncodePrice(q.last, code);
  r.bid = EncodePrice(q.bid, code);
  r.ask = EncodePrice(q.ask, code);
  r.high = EncodePrice(q.high, code);
  r.low = EncodePrice(q.low, code);
  r.open = EncodePrice(q.open, code);
  r.prev = EncodePrice(q.prev, code);
  // Taken from the encoded last and previous prices, so the change matches what the client decodes
  // from those two fields.
  r.change = EncodedChange(r.last, r.prev);
  r.tradeVol = q.trade ? q.tradeVolume : 0;
  r.totalVol = q.totalVolume;
  r.bidSize = r.askSize = 1;
  r.base = code;
  r.baseBidAsk = code;
  tm utc{};
  const time_t t = q.time;
  gmtime_r(&t, &utc);
  r.second = uint8_t(utc.tm_sec);
  r.minute = uint8_t(utc.tm_min);
  r.hour = uint8_t(utc.tm_hour);
  r.day = uint8_t(utc.tm_mday);
  r.month = uint8_t(utc.tm_mon + 1);
  r.year = uint16_t(utc.tm_year + 1900);
  // The record has 16 bits for the trade count, so 70000 trades are sent as 65535.
  r.ticks = uint16_t(std::min(q.trades, 65535));
  r.upDownTick = q.last >= q.prev ? '+' : '-';
  r.status[0] = q.sessionOpen ? 'O' : 'C';
  r.statusBits = uint8_t((q.trade ? QSREALTIMETRADEORBIDASK : 0) | (q.sessionOpen ? QSOPEN : 0));
  return EncodeQuoteRecord(r);
}

// Builds the tagged-field form of the same quote with CLrtWriter, using the same base code and the
// same clamped change as QuoteRecordOf. It is sent only for snapshots.
std::vector<uint8_t> LrtRecordOf(const CLiveQuote& q) {
  const char code = BaseCodeFor(q.last);
  CLrtWriter w;
  w.Byte(kLrtCategory, 0);
  w.Text(kLrtSymbol, q.symbol);
  w.Time(kLrtUpdateTime, q.time);
  w.Text(kLrtStatus, q.sessionOpen ? "O" : "C");
  w.Long(kLrtLast, EncodePrice(q.last, code));
  w.Long(kLrtBid, EncodePrice(q.bid, code));
  w.Long(kLrtAsk, EncodePrice(q.ask, code));
  w.Long(kLrtHigh, EncodePrice(q.high, code));
  w.Long(kLrtLow, EncodePrice(q.low, code));
  w.Long(kLrtOpen, EncodePrice(q.open, code));
  w.Long(kLrtPrev, EncodePrice(q.prev, code));
  w.Long(kLrtChange, EncodedChange(EncodePrice(q.last, code), EncodePrice(q.prev, code)));
  w.Long(kLrtTotalVol, q.totalVolume);
  const char base[2] = {code, code};
  w.Text(kLrtBase, std::string_view(base, 2));
  w.Long(kLrtTicks, q.trades);
  w.Text(kLrtUpDownTick, q.last >= q.prev ? "+" : "-");
  return w.Finish();
}

CDataManager::CDataManager(CMdcdmOptions options) : m_options(std::move(options)), m_loop(this) {}

// The log-on timeout is set before listening, so it applies from the first accepted connection on.
bool CDataManager::Start(std::string* error) {
  m_loop.SetLogonTimeout(m_options.logonTimeout);
  if (!m_loop.Listen(m_options.listenHost, m_options.port, error)) return false;
  ServerLog("mdcdm listening on %s, quotes from %s:%d", m_loop.ListenText().c_str(),
            m_options.serverHost.c_str(), m_options.serverPort);
  return true;
}

void CDataManager::Run() {
  m_loop.Run(kTimerMs);
}

void CDataManager::OnAccepted(ConnId id) {
  m_clients[id] = Client();
}

// Closes the client's upstream as well and removes both map entries. The client connection itself
// is closed even if it has no entry.
void CDataManager::DropClient(ConnId id, const std::string& why) {
  ServerLog("client %llu: %s; closing it", static_cast<unsigned long long>(id), why.c_str());
  auto it = m_clients.find(id);
  if (it != m_clients.end()) {
    if (it->second.upstream) {
      m_loop.Close(it->second.upstream);
      m_upstreamClient.erase(it->second.upstream);
    }
    m_clients.erase(it);
  }
  m_loop.Close(id);
}

// Both kinds of connection arrive through one loop, so the upstream map is checked first. An
// upstream whose client is already gone is closed.
void CDataManager::OnFrame(ConnId id, uint16_t type, const uint8_t* body, size_t size) {
  if (auto up = m_upstreamClient.find(id); up != m_upstreamClient.end()) {
    const ConnId clientId = up->second;
    auto c = m_clients.find(clientId);
    if (c == m_clients.end()) {
      m_loop.Close(id);
      m_upstreamClient.erase(up);
      return;
    }
    UpstreamFrame(id, clientId, c->second, type, body, size);
    return;
  }
  auto c = m_clients.find(id);
  if (c != m_clients.end()) ClientFrame(id, c->second, type, body, size);
}

// Handles the three client states. Before log-on, only a valid log-on frame is accepted. After
// log-on but before the server confirms it, any frame drops the client. Once confirmed, add and
// remove frames are accepted.
void CDataManager::ClientFrame(ConnId id, Client& c, uint16_t type, const uint8_t* body,
                               size_t size) {
  CWireReader r(body, size);
  if (!c.loggedOn) {
    uint16_t version = 0, kind = 0;
    std::string client;
    // The user name and password stay in the Client, because every upstream reconnect logs on with
    // them again.
    if (type != kFrameLogon || !r.U16(&version) || !r.U16(&kind) || !r.Str(&c.user) ||
        !r.Str(&c.password) || !r.Str(&client) || !r.AtEnd()) {
      DropClient(id, "no valid log-on frame");
      return;
    }
    // A wrong version or kind is refused and closed after the answer is flushed. Erasing the
    // client now means any later frames from it find no entry and are ignored.
    if (version != kWireVersion || kind != MDCAPI_CONN_DM) {
      ServerLog("client %llu: log-on of \"%s\" for kind %u refused: not a data manager log-on",
                static_cast<unsigned long long>(id), EscapeControls(c.user).c_str(),
                unsigned(kind));
      CWireWriter w(kFrameLogonRefused);
      w.Str("this is the data manager");
      m_loop.Send(id, w.Finish());
      m_loop.CloseAfterFlush(id);
      m_clients.erase(id);
      return;
    }
    c.loggedOn = true;
    // What remains of the log-on is the server's check, which is not the client's to hurry.
    m_loop.SetLoggedOn(id);
    ServerLog("client %llu: log-on of \"%s\" from %s, checking it with the server",
              static_cast<unsigned long long>(id), EscapeControls(c.user).c_str(),
              EscapeControls(client).c_str());
    StartUpstream(id, c);
    return;
  }
  if (!c.confirmed) {
    DropClient(id, "frame type " + std::to_string(type) + " before the log-on was confirmed");
    return;
  }
  switch (type) {
    case kFrameDMAdd: {
      int32_t flag = 0;
      std::string text;
      if (!r.I32(&flag) || !r.Str(&text) || !r.AtEnd() || text.empty()) {
        DropClient(id, "malformed add-symbol frame");
        return;
      }
      // A zero flag carries a record format command, not a symbol. It is only logged, whether it
      // parses or not.
      if (flag == 0) {
        if (ValidFormatCommand(text)) {
          ServerLog("client %llu: record format command %s", static_cast<unsigned long long>(id),
                    EscapeControls(text).c_str());
        } else {
          ServerLog("client %llu: record format command \"%s\" not understood, ignored",
                    static_cast<unsigned long long>(id), EscapeControls(text).c_str());
        }
        return;
      }
      // Only a newly added symbol is sent, and only while the upstream is logged on. Otherwise the
      // subscription goes out with the others when kFrameLogonOk arrives.
      if (c.symbols.insert(text).second && c.upstreamUp) {
        CWireWriter w(kFrameLiveAdd);
        w.I32(m_options.quoteMs);
        w.Str(text);
        m_loop.Send(c.upstream, w.Finish());
      }
      return;
    }
    case kFrameDMRemove: {
      std::string symbol;
      if (!r.Str(&symbol) || !r.AtEnd()) {
        DropClient(id, "malformed remove-symbol frame");
        return;
      }
      // Likewise, a removal is forwarded only for a symbol that was subscribed, and only while the
      // upstream is up.
      if (c.symbols.erase(symbol) && c.upstreamUp) {
        CWireWriter w(kFrameLiveRemove);
        w.Str(symbol);
        m_loop.Send(c.upstream, w.Finish());
      }
      return;
    }
    default:
      ServerLog("client %llu: unknown frame type %u of %zu bytes dropped",
                static_cast<unsigned long long>(id), unsigned(type), size);
      return;
  }
}

// Connect returns the connection id at once; success or failure comes later through OnConnected.
void CDataManager::StartUpstream(ConnId clientId, Client& c) {
  c.retryPending = false;
  c.upstream = m_loop.Connect(m_options.serverHost, m_options.serverPort);
  m_upstreamClient[c.upstream] = clientId;
}

// A failed connect schedules a retry. A successful one logs on as a tick-server client with the
// client's own user name and password.
void CDataManager::OnConnected(ConnId id, bool ok) {
  auto up = m_upstreamClient.find(id);
  if (up == m_upstreamClient.end()) return;
  auto it = m_clients.find(up->second);
  if (it == m_clients.end()) {
    m_upstreamClient.erase(up);
    m_loop.Close(id);
    return;
  }
  Client& c = it->second;
  if (!ok) {
    m_upstreamClient.erase(up);
    c.upstream = 0;
    UpstreamLost(it->first, c);
    return;
  }
  CWireWriter w(kFrameLogon);
  w.U16(kWireVersion);
  w.U16(uint16_t(MDCAPI_CONN_TIC));
  w.Str(c.user);
  w.Str(c.password);
  w.Str("mdcdm");
  m_loop.Send(id, w.Finish());
}

// Logs only when an upstream that was up is lost, so repeated failed retries stay quiet.
// Unconfirmed clients get no status frame.
void CDataManager::UpstreamLost(ConnId clientId, Client& c) {
  const bool wasUp = c.upstreamUp;
  c.upstreamUp = false;
  c.retryPending = true;
  c.retryAt = Clock::now() + std::chrono::milliseconds(m_options.retryMs);
  if (wasUp) {
    ServerLog("client %llu: lost the server %s:%d, trying again",
              static_cast<unsigned long long>(clientId), m_options.serverHost.c_str(),
              m_options.serverPort);
  }
  if (c.confirmed) SendStatus(clientId, c, MDCAPI_MODE_RECONNECT);
}

void CDataManager::SendStatus(ConnId clientId, Client& c, int32_t mode) {
  // Repeated modes are not resent, so each client sees a change only once.
  if (c.mode == mode) return;
  c.mode = mode;
  CWireWriter w(kFrameStatus);
  w.I32(mode);
  m_loop.Send(clientId, w.Finish());
}

// Writes the message type, a zero, the symbol and a length-prefixed payload.
void CDataManager::SendMessage(ConnId clientId, int32_t type, const std::string& symbol,
                               const std::vector<uint8_t>& payload) {
  CWireWriter w(kFrameMessage);
  w.I32(type);
  w.I32(0);
  w.Str(symbol);
  w.U32(uint32_t(payload.size()));
  w.Bytes(payload.data(), payload.size());
  m_loop.Send(clientId, w.Finish());
}

void CDataManager::UpstreamFrame(ConnId up, ConnId clientId, Client& c, uint16_t type,
                                 const uint8_t* body, size_t size) {
  switch (type) {
    // The first acceptance confirms the client. Every acceptance, including one after a reconnect,
    // sets the mode to normal and subscribes all of the client's symbols, because the new upstream
    // connection has none of them.
    case kFrameLogonOk: {
      c.upstreamUp = true;
      if (!c.confirmed) {
        c.confirmed = true;
        CWireWriter w(kFrameLogonOk);
        w.Str("mdcdm");
        m_loop.Send(clientId, w.Finish());
        ServerLog("client %llu: log-on of \"%s\" confirmed",
                  static_cast<unsigned long long>(clientId), EscapeControls(c.user).c_str());
      }
      SendStatus(clientId, c, MDCAPI_MODE_NORMAL);
      const std::string text = std::string(MDCAPI_DM_GOOD_TEXT) + ": connected to " +
                               m_options.serverHost + ":" + std::to_string(m_options.serverPort);
      SendMessage(clientId, MDCAPI_DM_MESSAGE, MDCAPI_DM_GOOD_TEXT,
                  std::vector<uint8_t>(text.begin(), text.end()));
      for (const std::string& symbol : c.symbols) {
        CWireWriter w(kFrameLiveAdd);
        w.I32(m_options.quoteMs);
        w.Str(symbol);
        m_loop.Send(up, w.Finish());
      }
      return;
    }
    // Before confirmation, the client gets the refusal text and is closed. After confirmation,
    // meaning on a reconnect, the account no longer works, so the client is dropped.
    case kFrameLogonRefused: {
      ServerLog("client %llu: the server refused the log-on of \"%s\"",
                static_cast<unsigned long long>(clientId), EscapeControls(c.user).c_str());
      m_loop.Close(up);
      m_upstreamClient.erase(up);
      c.upstream = 0;
      if (c.confirmed) {
        DropClient(clientId, "the server no longer accepts the account");
        return;
      }
      CWireWriter w(kFrameLogonRefused);
      w.Str(kRefusedText);
      m_loop.Send(clientId, w.Finish());
      m_loop.CloseAfterFlush(clientId);
      m_clients.erase(clientId);
      return;
    }
    case kFrameLiveQuote: {
      CLiveQuote q;
      if (!ReadLiveQuote(body, size, &q)) {
        ServerLog("client %llu: malformed live quote from the server dropped",
                  static_cast<unsigned long long>(clientId));
        return;
      }
      // Quotes for a symbol removed after its subscription went out are discarded here.
      if (c.symbols.count(q.symbol)) SendQuoteRecords(clientId, q);
      return;
    }
    case kFrameClock:
      // A replay's clock: the program's own tick-server connection hears it; quotes carry
      // their own times.
      return;
    default:
      ServerLog("client %llu: unknown frame type %u from the server dropped",
                static_cast<unsigned long long>(clientId), unsigned(type));
      return;
  }
}

void CDataManager::SendQuoteRecords(ConnId clientId, const CLiveQuote& q) {
  const int32_t type =
      IsInternational(q.symbol) ? MDCAPI_DM_INTERNATIONALLONG : MDCAPI_DM_GENERALLONG;
  SendMessage(clientId, type, q.symbol, QuoteRecordOf(q));
  // Trade quotes get only the quote record; snapshots also get the LRT record.
  if (!q.trade) SendMessage(clientId, MDCAPI_DM_LRT, q.symbol, LrtRecordOf(q));
}

// A closed upstream schedules a retry for its client. A closed client takes its upstream with it.
void CDataManager::OnClosed(ConnId id) {
  if (auto up = m_upstreamClient.find(id); up != m_upstreamClient.end()) {
    const ConnId clientId = up->second;
    m_upstreamClient.erase(up);
    auto c = m_clients.find(clientId);
    if (c == m_clients.end()) return;
    c->second.upstream = 0;
    UpstreamLost(clientId, c->second);
    return;
  }
  auto c = m_clients.find(id);
  if (c == m_clients.end()) return;
  if (c->second.upstream) {
    m_loop.Close(c->second.upstream);
    m_upstreamClient.erase(c->second.upstream);
  }
  m_clients.erase(c);
}

// StartUpstream changes only m_upstreamClient and the Client it is given, so the loop over
// m_clients is not disturbed.
void CDataManager::OnTimer() {
  const Clock::time_point now = Clock::now();
  for (auto& [id, c] : m_clients) {
    if (c.retryPending && now >= c.retryAt) StartUpstream(id, c);
  }
}

}  // namespace mdc
