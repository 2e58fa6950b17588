// libmdcapi: connections to mdcd and mdcdm, run by one I/O thread of the library's own.
//
// All state sits behind one mutex. The I/O thread polls the sockets without holding it and
// takes it to handle what the poll found; the caller's operations take it for their whole
// (short) run. Notification callbacks and the log sink are called with the mutex held, which
// is why they must not call back into the library, and why no callback of a connection can
// run once MdcCloseConnection has returned.
#include "mdc/mdcapi.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/strprintf.h"
#include "mdc/net.h"
#include "mdc/payloads.h"
#include "mdc/wire.h"

namespace mdc {
namespace {

using Clock = std::chrono::steady_clock;

// A connection that never got as far as a log-on reports its failure no sooner than this
// after it was opened, so a caller that reopens at once on a failure does not spin.
constexpr auto kFailureReportDelay = std::chrono::milliseconds(1000);
// Bytes read from one connection per poll round, so one busy peer cannot starve the others.
constexpr size_t kReadPerRound = 1u << 20;
// Text of the disconnected notification when the server refuses the log-on. The server's own
// reason goes only to the log.
constexpr const char* kRefusedText = "Login refused";

// One notification waiting for the caller, in the shape MdcGetMessageEx hands out. It is built
// from a vendor message frame, a clock frame or a connection event; event messages leave tag and
// symbol empty.
struct Message {
  int32_t type = 0;
  int32_t tag = 0;
  std::string symbol;
  std::vector<uint8_t> data;
};

// A connection moves from kConnecting, through the proxy phases only when viaProxy is set, to
// kLoggingOn once the log-on frame is sent, then to kConnected on kFrameLogonOk. Any failure sets
// kClosed, and nothing here leads out of kClosed again.
enum class Phase {
  kConnecting,
  kProxyGreeting,
  kProxyAuth,
  kProxyConnect,
  kLoggingOn,
  kConnected,
  kClosed,
};

// One handle. After a failure the Conn stays in lib.conns with fd -1 and phase kClosed until
// MdcCloseConnection, so the caller can still read its queued messages and status.
struct Conn {
  MdcHandle handle = 0;
  int32_t kind = 0;
  bool viaProxy = false;
  CHostPort peer;
  std::string user;
  std::string password;
  MdcNotifyFn notify = nullptr;
  void* context = nullptr;

  int fd = -1;
  // The addresses of the server (or proxy), tried in turn until one takes the connection.
  CTcpConnector connector;
  Phase phase = Phase::kConnecting;
  Clock::time_point openedAt;
  // Server bytes waiting to become whole frames. They are fed by HandleReadable, and also by any
  // bytes that followed the proxy's last answer.
  CFrameSplitter in;
  // Proxy answer bytes, gathered until a whole answer is present.
  std::vector<uint8_t> proxyIn;
  // Bytes not yet taken by the socket start at outPos. The I/O thread asks for POLLOUT while
  // outPos < out.size().
  std::vector<uint8_t> out;
  size_t outPos = 0;

  std::deque<Message> queue;
  // A failure held back until kFailureReportDelay after opening.
  bool deferred = false;
  Message deferredMessage;
  // Set by Queue. The I/O thread calls notify once per poll round however many messages came, then
  // clears this flag.
  bool notifyDue = false;

  // These values are only reported by MdcGetConnectionStatus. connects counts successful log-ons.
  int32_t reception = MDCAPI_RECEPTION_CONNECTING;
  int32_t mode = MDCAPI_MODE_NORMAL;
  int32_t framesIn = 0;
  int32_t framesOut = 0;
  int32_t dropped = 0;
  int32_t connects = 0;
};

// Set by MdcSetProxy and reset by MdcRelease. A connection decides at open whether it uses the
// proxy and resolves the proxy's address then; the greeting and proxy log-on read user and
// password when they are sent.
struct Proxy {
  bool set = false;
  std::string host;
  int port = 1080;
  std::string user;
  std::string password;
};

// wake is a non-blocking pipe: a byte written to wake[1] ends the I/O thread's poll, so it
// rebuilds its poll set after a connection is opened, closed or has output waiting.
struct Library {
  std::mutex mutex;
  bool initialised = false;
  bool stopping = false;
  std::thread io;
  int wake[2] = {-1, -1};
  std::map<MdcHandle, std::unique_ptr<Conn>> conns;
  MdcHandle nextHandle = 1;
  Proxy proxy;
  std::string clientName = "unknown";
  MdcLogFn sink = nullptr;
  void* sinkContext = nullptr;
};

// Never destroyed: the I/O thread may still be winding down while the process exits.
Library& Lib() {
  // A function-local static is initialised once even when the first calls come from several
  // threads.
  static Library* lib = new Library;
  return *lib;
}

// Caller holds the mutex.
void Log(Library& lib, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lines longer than the 512-byte buffer are cut short by vsnprintf. Without a sink they go to
// stderr with a prefix.
void Log(Library& lib, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (lib.sink) {
    lib.sink(lib.sinkContext, line);
  } else {
    std::fprintf(stderr, "mdcapi: %s\n", line);
  }
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case MDCAPI_CONN_DM:
      return "data manager";
    case MDCAPI_CONN_TIC:
      return "tick server";
    case MDCAPI_CONN_HIST:
      return "history server";
    default:
      return "server";
  }
}

// wake[1] is -1 before MdcInitialize and after MdcRelease. A failed write is ignored: the pipe is
// non-blocking, and a full pipe already wakes the poll.
void Wake(Library& lib) {
  if (lib.wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(lib.wake[1], &byte, 1);
  }
}

// The queue has no bound; it only shrinks as MdcGetMessageEx takes messages.
void Queue(Conn& c, Message message) {
  c.queue.push_back(std::move(message));
  c.notifyDue = true;
}

// The text is stored without a terminator; the caller learns its length from dataLength.
Message TextMessage(int32_t type, const std::string& text) {
  Message m;
  m.type = type;
  m.data.assign(text.begin(), text.end());
  return m;
}

// Unsent output is thrown away. The phase is left as it is, so MdcRelease and MdcCloseConnection
// can close without queuing any notification.
void CloseFd(Conn& c) {
  CloseSocket(c.fd);
  c.fd = -1;
  c.out.clear();
  c.outPos = 0;
}

// The connection has failed or was lost. Reported at once when it had been confirmed, else no
// sooner than kFailureReportDelay after it was opened.
void Fail(Library& lib, Conn& c, int32_t reception, const std::string& reason) {
  // Only the first failure is reported; later ones find kClosed and return.
  if (c.phase == Phase::kClosed) return;
  const bool wasConnected = c.phase == Phase::kConnected;
  Log(lib, "%s connection %d to %s:%d: %s", KindName(c.kind), c.handle, c.peer.host.c_str(),
      c.peer.port, reason.c_str());
  CloseFd(c);
  c.phase = Phase::kClosed;
  c.reception = reception;
  c.mode = MDCAPI_MODE_NORMAL;
  Message m;
  if (!wasConnected && c.kind == MDCAPI_CONN_DM && reception == MDCAPI_RECEPTION_LOST) {
    // The library is ready but no data manager answers: confirmed with a reception state
    // that says so, which is the caller's cue to start the data manager program.
    m.type = MDCAPI_NOTIFY_CONNECTED;
  } else {
    m = TextMessage(MDCAPI_NOTIFY_DISCONNECTED,
                    reception == MDCAPI_RECEPTION_REFUSED ? kRefusedText : reason);
  }
  // Example: a connection opened at t fails at t+200 ms, so the message is held back. The I/O
  // thread then polls with a timeout of about 801 ms and queues the message at t+1000 ms.
  if (wasConnected || Clock::now() >= c.openedAt + kFailureReportDelay) {
    Queue(c, std::move(m));
  } else {
    c.deferred = true;
    c.deferredMessage = std::move(m);
  }
}

// Appends the bytes, then writes as much as the socket takes. With empty bytes it only sends what
// is waiting, which is how HandleEvents uses it on POLLOUT. The buffer is compacted only when
// fully sent, so a partly sent frame keeps its place ahead of later bytes.
void Send(Library& lib, Conn& c, std::vector<uint8_t> bytes, bool frame) {
  if (c.fd < 0) return;
  if (c.outPos == c.out.size()) {
    c.out.clear();
    c.outPos = 0;
  }
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
  if (frame) ++c.framesOut;
  while (c.outPos < c.out.size()) {
    // MSG_NOSIGNAL makes a peer that has gone give an error here instead of raising SIGPIPE in the
    // process.
    const ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Wake(lib);  // the I/O thread sends the rest when the socket has room
      return;
    } else {
      Fail(lib, c, MDCAPI_RECEPTION_LOST, std::string("send failed: ") + std::strerror(errno));
      return;
    }
  }
}

// The log-on frame carries the wire version, the kind, user, password and the client name from
// MdcInitialize. The phase is set before Send, because Send may call Fail, and setting the phase
// afterwards would overwrite kClosed.
void SendLogon(Library& lib, Conn& c) {
  CWireWriter w(kFrameLogon);
  w.U16(kWireVersion);
  w.U16(uint16_t(c.kind));
  w.Str(c.user);
  w.Str(c.password);
  w.Str(lib.clientName);
  c.phase = Phase::kLoggingOn;
  c.reception = MDCAPI_RECEPTION_LOGGING_ON;
  Send(lib, c, w.Finish(), true);
}

// The SOCKS 5 greeting offers method 0 (no authentication) alone, or methods 0 and 2 (user and
// password) when a proxy user is set.
void SendProxyGreeting(Library& lib, Conn& c) {
  c.phase = Phase::kProxyGreeting;
  if (lib.proxy.user.empty()) {
    Send(lib, c, {5, 1, 0}, false);
  } else {
    Send(lib, c, {5, 2, 0, 2}, false);
  }
}

// The SOCKS 5 connect request names the server by host name (address type 3) with a one-byte
// length, followed by the port high byte first. Example: port 5000 gives bytes 19 and 136.
void SendProxyConnect(Library& lib, Conn& c) {
  std::vector<uint8_t> req = {5, 1, 0, 3, uint8_t(c.peer.host.size())};
  req.insert(req.end(), c.peer.host.begin(), c.peer.host.end());
  req.push_back(uint8_t(c.peer.port >> 8));
  req.push_back(uint8_t(c.peer.port));
  c.phase = Phase::kProxyConnect;
  Send(lib, c, std::move(req), false);
}

// Works through the proxy's answers. Bytes after the proxy's last answer belong to the
// server and go on to the frame splitter.
void HandleProxyBytes(Library& lib, Conn& c) {
  std::vector<uint8_t>& b = c.proxyIn;
  // One read may hold several proxy answers, so the loop goes on until a phase needs more bytes or
  // Fail has closed the socket.
  while (c.fd >= 0) {
    if (c.phase == Phase::kProxyGreeting) {
      if (b.size() < 2) return;
      const uint8_t method = b[1];
      // Method 2 is accepted only when a proxy user is set, because only then did the greeting
      // offer it.
      if (b[0] != 5 || (method != 0 && !(method == 2 && !lib.proxy.user.empty()))) {
        Fail(lib, c, MDCAPI_RECEPTION_LOST, "the proxy offers no usable log-on method");
        return;
      }
      b.erase(b.begin(), b.begin() + 2);
      if (method == 2) {
        // The user and password log-on has version 1, then each string after its one-byte length.
        // MdcSetProxy keeps both strings to 255 bytes, so each length fits in a byte.
        std::vector<uint8_t> auth = {1, uint8_t(lib.proxy.user.size())};
        auth.insert(auth.end(), lib.proxy.user.begin(), lib.proxy.user.end());
        auth.push_back(uint8_t(lib.proxy.password.size()));
        auth.insert(auth.end(), lib.proxy.password.begin(), lib.proxy.password.end());
        c.phase = Phase::kProxyAuth;
        Send(lib, c, std::move(auth), false);
      } else {
        SendProxyConnect(lib, c);
      }
    } else if (c.phase == Phase::kProxyAuth) {
      if (b.size() < 2) return;
      if (b[1] != 0) {
        Fail(lib, c, MDCAPI_RECEPTION_LOST, "the proxy refused the proxy log-on");
        return;
      }
      b.erase(b.begin(), b.begin() + 2);
      SendProxyConnect(lib, c);
    } else if (c.phase == Phase::kProxyConnect) {
      // Five bytes are enough to read the address type at b[3] and, for a name, its length at
      // b[4].
      if (b.size() < 5) return;
      if (b[0] != 5 || b[1] != 0) {
        Fail(lib, c, MDCAPI_RECEPTION_LOST,
             "the proxy could not reach the server (code " + std::to_string(b[1]) + ")");
        return;
      }
      // need is the whole reply: 4 header bytes, the address and 2 port bytes. Example: an IPv4
      // reply needs 4+4+2 = 10 bytes, and a name of 11 characters needs 5+11+2 = 18.
      size_t need = 0;
      switch (b[3]) {
        case 1:
          need = 4 + 4 + 2;
          break;
        case 3:
          need = 5 + size_t(b[4]) + 2;
          break;
        case 4:
          need = 4 + 16 + 2;
          break;
        default:
          Fail(lib, c, MDCAPI_RECEPTION_LOST, "the proxy's answer is not valid");
          return;
      }
      if (b.size() < need) return;
      // The server's bytes are copied out before proxyIn is cleared. SendLogon runs first so the
      // phase is kLoggingOn when HandleReadable's HandleFrames handles these bytes.
      std::vector<uint8_t> rest(b.begin() + std::ptrdiff_t(need), b.end());
      b.clear();
      SendLogon(lib, c);
      if (!rest.empty()) c.in.Append(rest.data(), rest.size());
      return;
    } else {
      return;
    }
  }
}

// A vendor message whose payload does not have the layout its type promises is not passed on.
bool PayloadFits(int32_t type, const uint8_t* data, size_t size, std::string* why) {
  // Answer payloads are checked by CheckAnswerPayload. Quote records must be at least
  // kQuoteRecordSize bytes, and longer ones pass. LRT records must parse, though the parsed fields
  // are discarded. Every other type passes unchecked.
  switch (type) {
    case MDCAPI_NOTIFY_HIST_RESPONSE:
    case MDCAPI_NOTIFY_BAR_RESPONSE:
    case MDCAPI_NOTIFY_TIC_RESPONSE_EX:
      return CheckAnswerPayload(type, data, size, why);
    case MDCAPI_DM_GENERALLONG:
    case MDCAPI_DM_INTERNATIONALLONG:
      if (size < kQuoteRecordSize) {
        *why = "quote record of " + std::to_string(size) + " bytes is too short";
        return false;
      }
      return true;
    case MDCAPI_DM_LRT: {
      std::vector<LrtField> fields;
      if (!ParseLrtPayload(std::vector<uint8_t>(data, data + size), &fields)) {
        *why = "LRT record is malformed";
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Each known case returns once handled, or breaks when the frame arrives in the wrong phase or
// does not parse. A break reaches the shared failure at the end, so such a frame drops the
// connection. Unknown types are only logged and counted.
void HandleFrame(Library& lib, Conn& c, uint16_t type, const uint8_t* body, size_t size) {
  ++c.framesIn;
  CWireReader r(body, size);
  switch (type) {
    case kFrameLogonOk: {
      std::string text;
      if (c.phase != Phase::kLoggingOn || !r.Str(&text)) break;
      c.phase = Phase::kConnected;
      c.reception = MDCAPI_RECEPTION_CONNECTED;
      ++c.connects;
      Message m;
      m.type = MDCAPI_NOTIFY_CONNECTED;
      Queue(c, std::move(m));
      return;
    }
    case kFrameLogonRefused: {
      std::string reason;
      if (c.phase != Phase::kLoggingOn || !r.Str(&reason)) break;
      // The server's reason is escaped before it reaches the log. The caller's notification
      // carries kRefusedText instead.
      Fail(lib, c, MDCAPI_RECEPTION_REFUSED, "log-on refused: " + EscapeControls(reason));
      return;
    }
    case kFrameStatus: {
      int32_t mode = 0;
      // A status frame must hold exactly one integer, the new mode.
      if (c.phase != Phase::kConnected || !r.I32(&mode) || !r.AtEnd()) break;
      c.mode = mode;
      return;
    }
    case kFrameMessage: {
      Message m;
      const uint8_t* data = nullptr;
      uint32_t length = 0;
      if (c.phase != Phase::kConnected || !r.I32(&m.type) || !r.I32(&m.tag) || !r.Str(&m.symbol) ||
          !r.Blob(&data, &length) || !r.AtEnd()) {
        break;
      }
      std::string why;
      // One message that does not fit its type closes the whole connection rather than being
      // skipped.
      if (!PayloadFits(m.type, data, length, &why)) {
        ++c.dropped;
        Fail(lib, c, MDCAPI_RECEPTION_LOST,
             "dropped message type " + std::to_string(m.type) + " for " + EscapeControls(m.symbol) +
                 ": " + why);
        return;
      }
      m.data.assign(data, data + length);
      Queue(c, std::move(m));
      return;
    }
    case kFrameClock: {
      CClockFrame clock;
      // The body is passed on whole as the payload, once ReadClockFrame has accepted it.
      if (c.phase != Phase::kConnected || !ReadClockFrame(body, size, &clock)) break;
      Message m;
      m.type = MDCAPI_NOTIFY_SERVER_CLOCK;
      m.data.assign(body, body + size);
      Queue(c, std::move(m));
      return;
    }
    default:
      ++c.dropped;
      Log(lib, "%s connection %d: unknown frame type %u of %zu bytes dropped", KindName(c.kind),
          c.handle, unsigned(type), size);
      return;
  }
  ++c.dropped;
  Fail(lib, c, MDCAPI_RECEPTION_LOST,
       "dropped malformed frame type " + std::to_string(type) + " of " + std::to_string(size) +
           " bytes");
}

// Handles whole frames until the splitter has none left, or until a frame has closed the
// connection.
void HandleFrames(Library& lib, Conn& c) {
  uint16_t type;
  const uint8_t* body;
  size_t size;
  while (c.fd >= 0 && c.phase != Phase::kClosed) {
    const CFrameSplitter::Result r = c.in.Next(&type, &body, &size);
    if (r == CFrameSplitter::Result::kNone) return;
    // A frame the splitter rejects closes the connection with the splitter's reason.
    if (r == CFrameSplitter::Result::kBad) {
      ++c.dropped;
      Fail(lib, c, MDCAPI_RECEPTION_LOST, "dropped frame: " + c.in.BadReason());
      return;
    }
    HandleFrame(lib, c, type, body, size);
  }
}

// Stops after kReadPerRound bytes. With the 64 KiB buffer that is at most 16 full reads; anything
// left stays in the socket, and the next poll reports it again.
void HandleReadable(Library& lib, Conn& c) {
  uint8_t buffer[65536];
  size_t total = 0;
  while (c.fd >= 0 && total < kReadPerRound) {
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      total += size_t(n);
      // The phase is checked for each chunk. Once the proxy's last answer has been read, later
      // chunks go straight to the frame splitter.
      if (c.phase == Phase::kProxyGreeting || c.phase == Phase::kProxyAuth ||
          c.phase == Phase::kProxyConnect) {
        c.proxyIn.insert(c.proxyIn.end(), buffer, buffer + n);
        HandleProxyBytes(lib, c);
      } else {
        c.in.Append(buffer, size_t(n));
      }
      // Frames are also handled after proxy bytes, since the bytes that followed the proxy's
      // answer were handed to the splitter.
      HandleFrames(lib, c);
    } else if (n == 0) {
      Fail(lib, c, MDCAPI_RECEPTION_LOST, "the server closed the connection");
      return;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return;
    } else {
      Fail(lib, c, MDCAPI_RECEPTION_LOST, std::string("receive failed: ") + std::strerror(errno));
      return;
    }
  }
}

void HandleEvents(Library& lib, Conn& c, short revents) {
  if (c.phase == Phase::kConnecting) {
    // A non-blocking connect finishes by the socket becoming writable, or by an error or hang-up.
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
    const int err = SocketError(c.fd);
    if (err != 0) {
      std::string error = "cannot connect to " + c.connector.Current() + ": " + std::strerror(err);
      CloseSocket(c.fd);
      c.fd = c.connector.Next(&error);  // the host's next address, if it has one
      if (c.fd < 0) Fail(lib, c, MDCAPI_RECEPTION_LOST, error);
      return;
    }
    if (c.viaProxy) {
      SendProxyGreeting(lib, c);
    } else {
      SendLogon(lib, c);
    }
    return;
  }
  // Hang-ups and errors go through reading, so recv supplies the reason: 0 for a close, or errno.
  if (revents & (POLLIN | POLLHUP | POLLERR)) HandleReadable(lib, c);
  // The fd is checked again because reading may have failed the connection.
  if (c.fd >= 0 && (revents & POLLOUT)) Send(lib, c, {}, false);
}

// Each round builds the poll set under the mutex, polls without it, then takes it again to handle
// events, release held-back failures and call notify callbacks.
void IoThread() {
  Library& lib = Lib();
  std::vector<pollfd> fds;
  std::vector<MdcHandle> handles;
  std::unique_lock<std::mutex> lock(lib.mutex);
  while (!lib.stopping) {
    // Slot 0 is always the wake pipe. handles[0] is a placeholder so that handles[i] matches
    // fds[i].
    fds.assign(1, pollfd{lib.wake[0], POLLIN, 0});
    handles.assign(1, 0);
    // The poll waits without limit unless a held-back failure falls due.
    int timeoutMs = -1;
    const Clock::time_point now = Clock::now();
    for (auto& [handle, c] : lib.conns) {
      if (c->deferred) {
        const auto due = c->openedAt + kFailureReportDelay;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
        // Example: a failure due in 250 ms gives a wait of 251 ms. The extra millisecond keeps the
        // poll from waking just before the due time and going round again. The clamp keeps the
        // wait between 0 and 60000 ms.
        const int wait = int(std::clamp<long long>(ms + 1, 0, 60000));
        timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
      }
      if (c->fd < 0) continue;
      short events = POLLIN;
      // POLLOUT is asked for only while connecting or while output waits; otherwise a writable
      // socket would end every poll at once.
      if (c->phase == Phase::kConnecting || c->outPos < c->out.size()) events |= POLLOUT;
      fds.push_back(pollfd{c->fd, events, 0});
      handles.push_back(handle);
    }
    lock.unlock();
    const int n = poll(fds.data(), fds.size(), timeoutMs);
    lock.lock();
    if (lib.stopping) break;
    if (n > 0 && (fds[0].revents & POLLIN)) {
      char drain[64];
      // Every wake byte is drained so that the next poll can block again.
      while (read(lib.wake[0], drain, sizeof drain) > 0) {
      }
    }
    for (size_t i = 1; n > 0 && i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = lib.conns.find(handles[i]);
      if (it == lib.conns.end() || it->second->fd != fds[i].fd) continue;  // closed meanwhile
      HandleEvents(lib, *it->second, fds[i].revents);
    }
    const Clock::time_point after = Clock::now();
    for (auto& [handle, c] : lib.conns) {
      // Held-back failures are queued here, after this round's events, once their delay has
      // passed.
      if (c->deferred && after >= c->openedAt + kFailureReportDelay) {
        c->deferred = false;
        Queue(*c, std::move(c->deferredMessage));
      }
      if (c->notifyDue) {
        c->notifyDue = false;
        if (c->notify) c->notify(c->context);
      }
    }
  }
}

Conn* Find(Library& lib, MdcHandle handle) {
  auto it = lib.conns.find(handle);
  return it == lib.conns.end() ? nullptr : it->second.get();
}

// Null and empty text are rejected. The limit excludes the terminator: with max 255, a
// 255-character text fits.
bool TextFits(const char* text, size_t max) {
  return text && text[0] != '\0' && std::strlen(text) <= max;
}

// The variable must be a whole decimal number from 1 to 65535. For example "5000x", "0" or "70000"
// give the fallback.
int DefaultPort(const char* variable, int fallback) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  char* end = nullptr;
  const long port = std::strtol(value, &end, 10);
  return (*end == '\0' && port > 0 && port <= 65535) ? int(port) : fallback;
}

// A request over a logged-on connection of `kind`.
int SendRequest(MdcHandle handle, int32_t kind, std::vector<uint8_t> frame) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!lib.initialised) return MDCAPI_ERR_NOT_INITIALISED;
  Conn* c = Find(lib, handle);
  if (!c) return MDCAPI_ERR_BAD_HANDLE;
  if (c->kind != kind) return MDCAPI_ERR_WRONG_KIND;
  if (c->phase != Phase::kConnected) return MDCAPI_ERR_NOT_CONNECTED;
  Send(lib, *c, std::move(frame), true);
  return c->phase == Phase::kConnected ? MDCAPI_SUCCESS : MDCAPI_ERR_NOT_CONNECTED;
}

}  // namespace
}  // namespace mdc

// The C API is global; what it is made of lies in mdc.
using namespace mdc;

// The library info is filled in before the build check, so a caller turned away can still read the
// build. The client name is replaced on every call, but a second call starts no second thread.
extern "C" int MdcInitialize(int32_t requiredBuild, const MdcClientInfo* client,
                             MdcLibraryInfo* library) {
  if (library) {
    std::memset(library, 0, sizeof *library);
    std::snprintf(library->version, sizeof library->version, "MDCAPI %d.%d build %d", 1, 0,
                  MDCAPI_BUILD);
    library->build = MDCAPI_BUILD;
  }
  if (requiredBuild > MDCAPI_BUILD) return MDCAPI_ERR_BUILD_TOO_OLD;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (client)
    lib.clientName = std::string(client->name, strnlen(client->name, sizeof client->name));
  if (lib.initialised) return MDCAPI_SUCCESS;
  // Both pipe ends are non-blocking, so Wake never blocks and the drain loop ends. O_CLOEXEC keeps
  // the pipe out of child programs.
  if (pipe2(lib.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    Log(lib, "cannot start: %s", std::strerror(errno));
    return MDCAPI_ERR_FAILED;
  }
  lib.stopping = false;
  lib.io = std::thread(IoThread);
  lib.initialised = true;
  return MDCAPI_SUCCESS;
}

// Connections are dropped without any notification, and the proxy setting is reset. The client
// name and the log sink stay as they were.
extern "C" void MdcRelease() {
  Library& lib = Lib();
  std::unique_lock<std::mutex> lock(lib.mutex);
  if (!lib.initialised) return;
  lib.stopping = true;
  Wake(lib);
  // The join happens without the mutex, because the I/O thread must take the mutex to see stopping
  // and leave its loop.
  std::thread io = std::move(lib.io);
  lock.unlock();
  if (io.joinable()) io.join();
  lock.lock();
  for (auto& [handle, c] : lib.conns) CloseFd(*c);
  lib.conns.clear();
  CloseSocket(lib.wake[0]);
  CloseSocket(lib.wake[1]);
  lib.wake[0] = lib.wake[1] = -1;
  lib.proxy = Proxy();
  lib.initialised = false;
}

// Only version 5 is accepted. A port of 0 or below means 1080. Connections already open keep the
// address they resolved when they were opened.
extern "C" int MdcSetProxy(const char* host, int32_t port, int32_t version, const char* user,
                           const char* password) {
  if (!TextFits(host, 255) || version != 5 || port > 65535) return MDCAPI_ERR_BAD_ARGUMENT;
  const std::string u = user ? user : "";
  const std::string p = password ? password : "";
  if (u.size() > 255 || p.size() > 255) return MDCAPI_ERR_BAD_ARGUMENT;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!lib.initialised) return MDCAPI_ERR_NOT_INITIALISED;
  lib.proxy.set = true;
  lib.proxy.host = host;
  lib.proxy.port = port > 0 ? port : 1080;
  lib.proxy.user = u;
  lib.proxy.password = p;
  return MDCAPI_SUCCESS;
}

// Arguments are checked before the mutex is taken. The default port depends on the kind and may
// come from the environment. The call succeeds even when resolving or connecting fails at once;
// the failure then arrives as a notification.
extern "C" int MdcOpenConnection(const char* host, const char* user, const char* password,
                                 int32_t kind, MdcHandle* handle, int32_t reserved,
                                 MdcNotifyFn notify, void* context, int32_t options) {
  if (handle) *handle = 0;
  if (!handle || !TextFits(host, 255) || !user || !password || std::strlen(user) > 255 ||
      std::strlen(password) > 255 || reserved != 0) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  if (kind != MDCAPI_CONN_DM && kind != MDCAPI_CONN_TIC && kind != MDCAPI_CONN_HIST) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  const int defaultPort = kind == MDCAPI_CONN_DM
                              ? DefaultPort("MDCAPI_DM_PORT", MDCAPI_DEFAULT_DM_PORT)
                              : DefaultPort("MDCAPI_SERVER_PORT", MDCAPI_DEFAULT_SERVER_PORT);
  std::optional<CHostPort> peer = ParseHostPort(host, defaultPort);
  if (!peer || peer->port == 0) return MDCAPI_ERR_BAD_ARGUMENT;

  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (!lib.initialised) return MDCAPI_ERR_NOT_INITIALISED;
  auto c = std::make_unique<Conn>();
  c->handle = lib.nextHandle++;
  // Handles stay positive; 0 is what a failed call leaves in *handle.
  if (lib.nextHandle <= 0) lib.nextHandle = 1;
  c->kind = kind;
  c->peer = *peer;
  c->user = user;
  c->password = password;
  c->notify = notify;
  c->context = context;
  c->openedAt = Clock::now();
  // The proxy is used only with exactly MDCAPI_OPEN_PROXY and a proxy set; otherwise the
  // connection goes direct, with a log line.
  c->viaProxy = options == MDCAPI_OPEN_PROXY && lib.proxy.set;
  if (options == MDCAPI_OPEN_PROXY && !lib.proxy.set) {
    Log(lib, "%s connection asked for a proxy, but none is set: connecting directly",
        KindName(kind));
  }
  std::string error;
  c->connector =
      CTcpConnector(c->viaProxy ? ResolveTcp(lib.proxy.host, lib.proxy.port, false, &error)
                                : ResolveTcp(peer->host, peer->port, false, &error));
  c->fd = c->connector.Next(&error);
  // The connection has just been opened, so Fail holds the failure back for kFailureReportDelay,
  // and the caller still gets a handle.
  if (c->fd < 0) {
    c->phase = Phase::kConnecting;
    Fail(lib, *c, MDCAPI_RECEPTION_LOST, error);
  }
  *handle = c->handle;
  lib.conns.emplace(c->handle, std::move(c));
  // Wakes the I/O thread so it adds the new socket to its poll.
  Wake(lib);
  return MDCAPI_SUCCESS;
}

// Messages still queued are discarded with the connection. This call does not check that the
// library is initialised.
extern "C" int MdcCloseConnection(MdcHandle handle) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  auto it = lib.conns.find(handle);
  if (it == lib.conns.end()) return MDCAPI_ERR_BAD_HANDLE;
  CloseFd(*it->second);
  lib.conns.erase(it);
  Wake(lib);
  return MDCAPI_SUCCESS;
}

// status must hold MDCAPI_STATUS_INTS integers; slots not set below are left at 0.
extern "C" int MdcGetConnectionStatus(MdcHandle handle, int32_t* status) {
  if (!status) return MDCAPI_ERR_BAD_ARGUMENT;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  Conn* c = Find(lib, handle);
  if (!c) return MDCAPI_ERR_BAD_HANDLE;
  std::fill(status, status + MDCAPI_STATUS_INTS, 0);
  status[MDCAPI_STATUS_KIND] = c->kind;
  status[MDCAPI_STATUS_PORT] = c->peer.port;
  status[MDCAPI_STATUS_FRAMES_IN] = c->framesIn;
  status[MDCAPI_STATUS_FRAMES_OUT] = c->framesOut;
  status[MDCAPI_STATUS_QUEUED] = int32_t(c->queue.size());
  status[MDCAPI_STATUS_DROPPED] = c->dropped;
  status[MDCAPI_STATUS_CONNECTS] = c->connects;
  status[MDCAPI_STATUS_MODE] = c->mode;
  status[MDCAPI_STATUS_RECEPTION_STATE] = c->reception;
  return MDCAPI_SUCCESS;
}

// Hands out the oldest message. When the data buffer is too small, the needed size is written back
// and the message stays queued, so the caller can retry with a larger buffer.
extern "C" int MdcGetMessageEx(MdcHandle handle, int32_t* type, int32_t* tag, char* symbol,
                               int32_t* symbolLength, void* data, int32_t* dataLength) {
  if (!type || !tag || !symbol || !symbolLength || *symbolLength < 1 || !dataLength ||
      *dataLength < 0 || (!data && *dataLength > 0)) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  Conn* c = Find(lib, handle);
  if (!c) return MDCAPI_ERR_BAD_HANDLE;
  if (c->queue.empty()) return MDCAPI_ERR_NO_MESSAGE;
  Message& m = c->queue.front();
  const int32_t size = int32_t(m.data.size());
  if (*dataLength < size) {
    *dataLength = size;
    return MDCAPI_ERR_BUFFER_TOO_SMALL;
  }
  if (size > 0) std::memcpy(data, m.data.data(), size_t(size));
  *dataLength = size;
  // *symbolLength comes in as the buffer size with its terminator. Example: a size of 4 and symbol
  // "ABCDE" give "ABC" with length 3.
  const size_t n = std::min(m.symbol.size(), size_t(*symbolLength - 1));
  std::memcpy(symbol, m.symbol.data(), n);
  symbol[n] = '\0';
  *symbolLength = int32_t(n);
  *type = m.type;
  *tag = m.tag;
  c->queue.pop_front();
  return MDCAPI_SUCCESS;
}

// minutes must be positive. The request goes only over a logged-on tick connection.
extern "C" int MdcRequestBarData(MdcHandle tickHandle, const char* symbol, int32_t start,
                                 int32_t end, int32_t minutes, int32_t reserved, int32_t tag) {
  if (!TextFits(symbol, MDCAPI_MAX_SYMBOL) || minutes <= 0 || reserved != 0) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  CWireWriter w(kFrameReqBars);
  w.I32(tag);
  w.I32(start);
  w.I32(end);
  w.I32(minutes);
  w.Str(symbol);
  return SendRequest(tickHandle, MDCAPI_CONN_TIC, w.Finish());
}

extern "C" int MdcRequestTicDataEx(MdcHandle tickHandle, const char* symbol, int32_t start,
                                   int32_t end, int32_t reserved, int32_t tag) {
  if (!TextFits(symbol, MDCAPI_MAX_SYMBOL) || reserved != 0) return MDCAPI_ERR_BAD_ARGUMENT;
  CWireWriter w(kFrameReqTicks);
  w.I32(tag);
  w.I32(start);
  w.I32(end);
  w.Str(symbol);
  return SendRequest(tickHandle, MDCAPI_CONN_TIC, w.Finish());
}

extern "C" int MdcRequestHistData(MdcHandle histHandle, const char* symbol, int32_t start,
                                  int32_t end, int32_t reserved1, int32_t reserved2, int32_t daily,
                                  int32_t tag) {
  // Only daily bars are asked for: daily must be 1 and both reserved values 0.
  if (!TextFits(symbol, MDCAPI_MAX_SYMBOL) || reserved1 != 0 || reserved2 != 0 || daily != 1) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  CWireWriter w(kFrameReqHist);
  w.I32(tag);
  w.I32(start);
  w.I32(end);
  w.Str(symbol);
  return SendRequest(histHandle, MDCAPI_CONN_HIST, w.Finish());
}

// flag must be 0 or 1; it is sent on unchanged ahead of the symbol.
extern "C" int MdcAddDMSymbol(MdcHandle dmHandle, const char* symbol, int32_t flag) {
  if (!TextFits(symbol, MDCAPI_MAX_SYMBOL) || (flag != 0 && flag != 1)) {
    return MDCAPI_ERR_BAD_ARGUMENT;
  }
  CWireWriter w(kFrameDMAdd);
  w.I32(flag);
  w.Str(symbol);
  return SendRequest(dmHandle, MDCAPI_CONN_DM, w.Finish());
}

extern "C" int MdcRemoveDMSymbol(MdcHandle dmHandle, const char* symbol) {
  if (!TextFits(symbol, MDCAPI_MAX_SYMBOL)) return MDCAPI_ERR_BAD_ARGUMENT;
  CWireWriter w(kFrameDMRemove);
  w.Str(symbol);
  return SendRequest(dmHandle, MDCAPI_CONN_DM, w.Finish());
}

// Without a sink the context is cleared, and log lines go to stderr again.
extern "C" void MdcSetLogSink(MdcLogFn sink, void* context) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.sink = sink;
  lib.sinkContext = sink ? context : nullptr;
}
