/*
 * Runs the mdcd market-data server. It accepts connections through an event loop, checks each
 * log-on against an accounts file, answers bar, tick and daily-bar requests from the market data,
 * and streams live quotes of subscribed symbols to tick-server connections. Each connection has a
 * Session keyed by its ConnId that lives from OnAccepted until OnClosed or Drop, and OnFrame
 * routes every frame by that session's state. A CServerClock gives the market time: either the
 * present shifted by an offset, or a replayed past day that waits for the first live subscription.
 * OnTimer, run every kTimerMs, sends delayed refusals, clock changes, trades that have come due
 * and periodic snapshots.
 */
#include "mdc/mdcd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "base/localtime.h"
#include "base/strprintf.h"
#include "mdc/mdcapi.h"
#include "mdc/payloads.h"
#include "mdc/serverlog.h"
#include "mdc/wire.h"

namespace mdc {

namespace {

// Period in milliseconds of OnTimer, passed to the loop's Run. Trades are released and snapshots
// sent at most this often.
constexpr int kTimerMs = 20;
// Trading days looked back for the last complete day of a symbol.
constexpr int kLookBackDays = 12;

const char* KindText(int32_t kind) {
  return kind == MDCAPI_CONN_TIC    ? "tick server"
         : kind == MDCAPI_CONN_HIST ? "history server"
                                    : "unknown";
}

// True on weekdays 1 to 5 when the local minute of the day lies in [kSessionOpenMinute,
// kSessionCloseMinute). The close minute itself already counts as closed.
bool InSession(int32_t now) {
  const LocalFields f = LocalTimeFields(now);
  const int minute = f.hour * 60 + f.minute;
  return f.weekday >= 1 && f.weekday <= 5 && minute >= kSessionOpenMinute &&
         minute < kSessionCloseMinute;
}

}  // namespace

namespace {

// A replay day makes a clock that runs the given day at clockSpeed. Otherwise the present is
// anchored to the wall time and the steady clock at this moment, shifted by clockOffset.
CServerClock ClockOf(const CMdcdOptions& o) {
  if (o.replay) return CServerClock(*o.replay, o.clockSpeed, o.replayLead);
  return CServerClock(o.clockOffset, o.clockSpeed, int64_t(std::time(nullptr)),
                      std::chrono::steady_clock::now());
}

std::string ClockText(int32_t t) {
  const LocalFields f = LocalTimeFields(t);
  return StrPrintf("%02d:%02d:%02d", f.hour, f.minute, f.second);
}

}  // namespace

CMdcServer::CMdcServer(CMdcdOptions options)
    : m_options(std::move(options)),
      m_clock(ClockOf(m_options)),
      m_loop(this),
      m_market(m_options.dataFolder) {
  // SendPackets advances by packetRecords each round. With 0 and any records to send, it would
  // never advance and would loop forever.
  if (m_options.packetRecords == 0) m_options.packetRecords = 1;
}

// Missing or unreadable accounts do not stop the start: the server still listens, and only the log
// tells of it. The only failure returned is Listen's.
bool CMdcServer::Start(std::string* error) {
  std::string why;
  if (m_options.accountsFile.empty()) {
    ServerLog("no accounts file given: every log-on is refused");
  } else if (!m_accounts.Load(m_options.accountsFile, &why)) {
    ServerLog("%s: every log-on is refused", why.c_str());
  } else {
    ServerLog("%zu account(s) loaded from %s", m_accounts.Count(), m_options.accountsFile.c_str());
  }
  // Set before Listen, so the timeout is in place before the first connection can arrive.
  m_loop.SetLogonTimeout(m_options.logonTimeout);
  if (!m_loop.Listen(m_options.listenHost, m_options.port, error)) return false;
  ServerLog("mdcd listening on %s, data from %s", m_loop.ListenText().c_str(),
            m_options.dataFolder.empty() ? "the market model" : m_options.dataFolder.c_str());
  if (const auto& day = m_clock.Replay()) {
    ServerLog(
        "replaying %s at %d times real speed from %s to %s; the clock waits at %s for the "
        "first live subscription",
        DateText(day->midnight).c_str(), m_clock.Speed(), ClockText(day->start).c_str(),
        ClockText(day->end).c_str(), ClockText(day->start).c_str());
  }
  return true;
}

void CMdcServer::Run() {
  m_loop.Run(kTimerMs);
}

int32_t CMdcServer::Now() const {
  return m_clock.Now(Clock::now());
}

void CMdcServer::OnAccepted(ConnId id) {
  m_sessions[id] = Session();
}

void CMdcServer::OnClosed(ConnId id) {
  m_sessions.erase(id);
}

// Erasing the session as well as closing means any frame still delivered for this id is ignored by
// OnFrame's lookup.
void CMdcServer::Drop(ConnId id, const std::string& why) {
  ServerLog("connection %llu: %s; closing it", static_cast<unsigned long long>(id), why.c_str());
  m_loop.Close(id);
  m_sessions.erase(id);
}

void CMdcServer::OnFrame(ConnId id, uint16_t type, const uint8_t* body, size_t size) {
  auto it = m_sessions.find(id);
  if (it == m_sessions.end()) return;
  Session& s = it->second;
  // A refused session ignores every frame until OnTimer sends the refusal and erases it.
  if (s.refusing) return;  // the refusal is on its way
  if (!s.loggedOn) {
    if (type != kFrameLogon) {
      // Before a log-on, only the log-on frame is accepted; anything else closes the connection.
      Drop(id, "frame type " + std::to_string(type) + " before the log-on");
      return;
    }
    Logon(id, s, body, size);
    return;
  }
  switch (type) {
    case kFrameReqBars:
    case kFrameReqTicks:
    case kFrameReqHist:
      Answer(id, type, body, size);
      return;
    case kFrameLiveAdd:
      LiveAdd(id, s, body, size);
      return;
    case kFrameLiveRemove: {
      CWireReader r(body, size);
      std::string symbol;
      if (!r.Str(&symbol) || !r.AtEnd()) {
        Drop(id, "malformed live remove frame");
        return;
      }
      // Removing a symbol that was never added is harmless, since erase of a missing key does
      // nothing.
      s.live.erase(symbol);
      return;
    }
    default:
      // Unknown frame types are only logged; the connection stays open.
      ServerLog("connection %llu: unknown frame type %u of %zu bytes dropped",
                static_cast<unsigned long long>(id), unsigned(type), size);
      return;
  }
}

void CMdcServer::Logon(ConnId id, Session& s, const uint8_t* body, size_t size) {
  CWireReader r(body, size);
  uint16_t version = 0;
  uint16_t kind = 0;
  std::string user;
  std::string password;
  std::string client;
  // A malformed log-on closes the connection at once, without a refusal message.
  if (!r.U16(&version) || !r.U16(&kind) || !r.Str(&user) || !r.Str(&password) || !r.Str(&client) ||
      !r.AtEnd()) {
    Drop(id, "malformed log-on frame");
    return;
  }
  std::string reason;
  // The checks run in order (version, then kind, then account), and the first failure gives the
  // reason that is logged.
  if (version != kWireVersion) {
    reason = "protocol version " + std::to_string(version) + " is not spoken here";
  } else if (kind != MDCAPI_CONN_TIC && kind != MDCAPI_CONN_HIST) {
    reason = "connection kind " + std::to_string(kind) + " is not served here";
  } else if (!m_accounts.Check(user, password)) {
    reason = "wrong user name or password";
  }
  if (!reason.empty()) {
    ServerLog("log-on of \"%s\" (%s) from %s refused: %s", EscapeControls(user).c_str(),
              KindText(kind), EscapeControls(client).c_str(), reason.c_str());
    // The answer is held back by refusalDelayMs. OnTimer then sends a fixed refusal text whatever
    // the logged reason was, and closes after the flush.
    s.refusing = true;
    s.user = user;
    s.refuseAt = Clock::now() + std::chrono::milliseconds(m_options.refusalDelayMs);
    return;
  }
  s.loggedOn = true;
  m_loop.SetLoggedOn(id);
  s.kind = kind;
  s.user = user;
  ServerLog("log-on of \"%s\" (%s) from %s accepted", EscapeControls(user).c_str(), KindText(kind),
            EscapeControls(client).c_str());
  CWireWriter w(kFrameLogonOk);
  w.Str("mdcd");
  m_loop.Send(id, w.Finish());
  // A client asks the time of the market of its tick server: during a replay, this clock.
  if (kind == MDCAPI_CONN_TIC) SendClock(id, Clock::now());
}

void CMdcServer::SendClock(ConnId id, Clock::time_point tick) {
  if (!m_clock.IsReplay()) return;
  CClockFrame frame;
  frame.time = m_clock.Now(tick);
  // RunningSpeed is 0 while the replay clock stands, as the client API describes for this message.
  frame.speed = m_clock.RunningSpeed(tick);
  frame.end = m_clock.Replay()->end;
  m_loop.Send(id, WriteClockFrame(frame));
}

void CMdcServer::BroadcastClockChange(Clock::time_point tick) {
  const int speed = m_clock.RunningSpeed(tick);
  // Clients are told only when the running speed differs from the last one broadcast, so a running
  // clock is not resent on each timer tick.
  if (speed == m_clockSpeedTold) return;
  m_clockSpeedTold = speed;
  for (const auto& [id, s] : m_sessions) {
    if (s.loggedOn && s.kind == MDCAPI_CONN_TIC) SendClock(id, tick);
  }
}

void CMdcServer::Answer(ConnId id, uint16_t type, const uint8_t* body, size_t size) {
  // The session is there, because OnFrame found it before calling this.
  Session& s = m_sessions[id];
  CWireReader r(body, size);
  int32_t tag = 0, start = 0, end = 0, minutes = 0;
  std::string symbol;
  r.I32(&tag);
  r.I32(&start);
  r.I32(&end);
  if (type == kFrameReqBars) r.I32(&minutes);
  r.Str(&symbol);
  if (!r.AtEnd()) {
    Drop(id, "malformed request frame type " + std::to_string(type));
    return;
  }
  const int32_t wantKind = type == kFrameReqHist ? MDCAPI_CONN_HIST : MDCAPI_CONN_TIC;
  // A request over the wrong kind of connection is logged and gets no answer, and the connection
  // stays open.
  if (s.kind != wantKind) {
    ServerLog("connection %llu: request type %u over the %s dropped",
              static_cast<unsigned long long>(id), unsigned(type), KindText(s.kind));
    return;
  }
  const int32_t now = Now();
  // An empty symbol, or a bar width outside 1 to 1440 minutes, still gets an answer: zero records,
  // which SendPackets turns into one empty packet flagged last.
  const bool valid = !symbol.empty() && (type != kFrameReqBars || (minutes > 0 && minutes <= 1440));
  if (type == kFrameReqHist) {
    std::vector<CHistRecord> bars;
    if (valid) bars = m_market.DailyBars(symbol, start, end, now);
    SendPackets(id, MDCAPI_NOTIFY_HIST_RESPONSE, symbol, tag, start, end, 0, bars.size(),
                bars.data());
  } else if (type == kFrameReqBars) {
    std::vector<CBarRecord> bars;
    if (valid) bars = m_market.MinuteBars(symbol, start, end, minutes, now);
    SendPackets(id, MDCAPI_NOTIFY_BAR_RESPONSE, symbol, tag, start, end, minutes, bars.size(),
                bars.data());
  } else {
    std::vector<CTickRecord> ticks;
    if (valid) ticks = m_market.Ticks(symbol, start, end, now);
    SendPackets(id, MDCAPI_NOTIFY_TIC_RESPONSE_EX, symbol, tag, start, end, 0, ticks.size(),
                ticks.data());
  }
}

void CMdcServer::SendPackets(ConnId id, int32_t type, const std::string& symbol, int32_t tag,
                             int32_t start, int32_t end, int minutes, size_t count,
                             const void* records) {
  CAnswerHeader h;
  h.symbol = symbol;
  // The header keeps only the low 16 bits of the tag, while the frame below carries the full i32
  // tag.
  h.tag = uint16_t(tag);
  h.start = start;
  h.end = end;
  const size_t per = m_options.packetRecords;
  size_t done = 0;
  // The do-while sends at least one packet, even for zero records. For example, 250 records at 100
  // per packet go out as 100, 100 and 50, with the last flag set only on the third.
  do {
    const size_t n = std::min(per, count - done);
    h.last = done + n == count ? 1 : 0;
    std::vector<uint8_t> payload;
    if (type == MDCAPI_NOTIFY_HIST_RESPONSE) {
      payload = MakeHistPacket(h, static_cast<const CHistRecord*>(records) + done, n);
    } else if (type == MDCAPI_NOTIFY_BAR_RESPONSE) {
      payload = MakeBarPacket(h, minutes, static_cast<const CBarRecord*>(records) + done, n);
    } else {
      payload = MakeTickPacket(h, static_cast<const CTickRecord*>(records) + done, n);
    }
    CWireWriter w(kFrameMessage);
    w.I32(type);
    w.I32(tag);
    w.Str(symbol);
    w.U32(uint32_t(payload.size()));
    w.Bytes(payload.data(), payload.size());
    // If a send fails, the remaining packets are abandoned.
    if (!m_loop.Send(id, w.Finish())) return;
    done += n;
  } while (done < count);
}

void CMdcServer::LiveAdd(ConnId id, Session& s, const uint8_t* body, size_t size) {
  CWireReader r(body, size);
  int32_t ms = 0;
  std::string symbol;
  // A malformed frame or an empty symbol closes the connection. A wrong connection kind only drops
  // the request.
  if (!r.I32(&ms) || !r.Str(&symbol) || !r.AtEnd() || symbol.empty()) {
    Drop(id, "malformed live add frame");
    return;
  }
  if (s.kind != MDCAPI_CONN_TIC) {
    ServerLog("connection %llu: live quotes asked over the %s dropped",
              static_cast<unsigned long long>(id), KindText(s.kind));
    return;
  }
  // The first live subscription starts a waiting replay clock; the log line is written when Begin
  // reports true.
  if (m_clock.Begin(Clock::now())) {
    ServerLog("replay of %s begins with the live quotes of %s",
              DateText(m_clock.Replay()->midnight).c_str(), EscapeControls(symbol).c_str());
  }
  // Adding a symbol again resets its subscription. The snapshot interval is clamped to 10 ms to 10
  // minutes, so 5 becomes 10.
  Live& live = s.live[symbol];
  live.symbol = symbol;
  live.snapshotMs = std::clamp(ms, 10, 600000);
  live.today = 0;
  const int32_t now = Now();
  RollDay(live, now);
  // An immediate snapshot is sent, and then the next one is scheduled one interval later.
  SendQuote(id, live, false, now);
  live.nextSnapshot = Clock::now() + std::chrono::milliseconds(live.snapshotMs);
}

void CMdcServer::RollDay(Live& live, int32_t now) {
  // Builds open, high, low, last and the volume totals from the first n trades; trades must be in
  // time order for last and time to be right.
  auto stateOf = [](const std::vector<CTrade>& trades, size_t n, DayState* state) {
    *state = DayState();
    for (size_t i = 0; i < n; ++i) {
      const CTrade& t = trades[i];
      if (i == 0) state->open = state->high = state->low = t.price;
      state->high = std::max(state->high, t.price);
      state->low = std::min(state->low, t.price);
      state->last = t.price;
      state->lastVolume = t.volume;
      state->totalVolume += t.volume;
      state->time = t.time;
      ++state->trades;
    }
  };
  // The last day before `midnight` with trades, complete.
  auto lastDayBefore = [&](int32_t midnight, std::vector<CTrade>* trades) -> int32_t {
    int64_t day = midnight;
    for (int i = 0; i < kLookBackDays; ++i) {
      // Twelve hours before a midnight is midday of the day before, so LocalMidnight of it is that
      // day's start. The loop walks back one calendar day per step, up to kLookBackDays, and
      // returns 0 when none of them had trades.
      day = LocalMidnight(day - 43200);
      *trades = m_market.DayTrades(live.symbol, int32_t(day), INT32_MAX);
      if (!trades->empty()) return int32_t(day);
    }
    trades->clear();
    return 0;
  };
  live.today = int32_t(LocalMidnight(now));
  live.trades = m_market.DayTrades(live.symbol, live.today, INT32_MAX);
  live.next = 0;
  while (live.next < live.trades.size() && live.trades[live.next].time <= now) ++live.next;
  stateOf(live.trades, live.next, &live.todayState);

  std::vector<CTrade> previous;
  const int32_t prevDay = lastDayBefore(live.today, &previous);
  stateOf(previous, previous.size(), &live.previousDay);
  live.todayState.prev = live.previousDay.last;
  if (prevDay != 0) {
    std::vector<CTrade> before;
    lastDayBefore(prevDay, &before);
    // The previous day's reference price is the close of the trading day before it, or its own
    // open when no earlier day is found.
    live.previousDay.prev = before.empty() ? live.previousDay.open : before.back().price;
  }
}

void CMdcServer::SendQuote(ConnId id, const Live& live, bool trade, int32_t now) {
  // Before today's first trade the quotes tell the last trading day, with the session closed.
  const bool today = live.next > 0;
  const DayState& d = today ? live.todayState : live.previousDay;
  if (d.trades == 0) return;  // nothing known about the symbol yet
  CLiveQuote q;
  q.symbol = live.symbol;
  q.time = d.time;
  q.trade = trade;
  q.sessionOpen = today && InSession(now);
  q.last = d.last;
  // Bid and ask sit one cent around the last price, with the bid floored at 0.01: a last of 10.00
  // gives 9.99 and 10.01.
  q.bid = std::max(0.01, double(d.last) - 0.01);
  q.ask = double(d.last) + 0.01;
  q.open = d.open;
  q.high = d.high;
  q.low = d.low;
  q.prev = d.prev;
  q.tradeVolume = d.lastVolume;
  // The 64-bit day volume is capped at INT32_MAX to fit the quote.
  q.totalVolume = int32_t(std::min<int64_t>(d.totalVolume, INT32_MAX));
  q.trades = d.trades;
  m_loop.Send(id, WriteLiveQuote(q));
}

void CMdcServer::OnTimer() {
  const Clock::time_point tick = Clock::now();
  const int32_t now = m_clock.Now(tick);
  // m_replayEndLogged makes this log line appear only once per run.
  if (!m_replayEndLogged && m_clock.Finished(tick)) {
    m_replayEndLogged = true;
    ServerLog("replay of %s has reached %s; the clock stays there",
              DateText(m_clock.Replay()->midnight).c_str(), ClockText(now).c_str());
  }
  BroadcastClockChange(tick);
  // Ids are collected first, because erasing from m_sessions while iterating over it would
  // invalidate the loop.
  std::vector<ConnId> refused;
  for (auto& [id, s] : m_sessions) {
    if (s.refusing && tick >= s.refuseAt) refused.push_back(id);
  }
  for (ConnId id : refused) {
    CWireWriter w(kFrameLogonRefused);
    w.Str("wrong user name or password");
    m_loop.Send(id, w.Finish());
    // The connection is closed only after the refusal frame has gone out, and the session is
    // erased now, so no more frames are handled.
    m_loop.CloseAfterFlush(id);
    m_sessions.erase(id);
  }
  for (auto& [id, s] : m_sessions) {
    for (auto& [symbol, live] : s.live) {
      // Crossing local midnight reloads the symbol's trades and both day states.
      if (LocalMidnight(now) != live.today) RollDay(live, now);
      while (live.next < live.trades.size() && live.trades[live.next].time <= now) {
        const CTrade& t = live.trades[live.next];
        DayState& d = live.todayState;
        // Same update as stateOf in RollDay. Each trade whose time has come is added and sent at
        // once as a trade quote, so several trades due in one tick give several quotes.
        if (live.next == 0) d.open = d.high = d.low = t.price;
        d.high = std::max(d.high, t.price);
        d.low = std::min(d.low, t.price);
        d.last = t.price;
        d.lastVolume = t.volume;
        d.totalVolume += t.volume;
        d.time = t.time;
        ++d.trades;
        ++live.next;
        SendQuote(id, live, true, now);
      }
      if (tick >= live.nextSnapshot) {
        SendQuote(id, live, false, now);
        // The next snapshot is timed from this tick, not from the previous due time.
        live.nextSnapshot = tick + std::chrono::milliseconds(live.snapshotMs);
      }
    }
  }
}

}  // namespace mdc
