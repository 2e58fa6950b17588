/*
 * Runs a single-threaded poll loop over a wake pipe, the listening sockets and a map of
 * connections keyed by ever-increasing ids. Each pass rebuilds the poll set and first reports
 * failed connects and peer closes to the handler. It then accepts, finishes connects, cuts
 * incoming bytes into frames for the handler and flushes queued output. Outgoing bytes wait in
 * each connection's buffer behind a sent position, and POLLOUT finishes what the socket did not
 * take. Handler callbacks may close or send on any connection, so after each one the code looks
 * the connection up again before touching it.
 */
#include "mdc/serverloop.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mdc/serverlog.h"
#include "mdc/wire.h"

namespace mdc {

CServerLoop::CServerLoop(IServerHandler* handler) : m_handler(handler) {
  // A self-pipe lets Stop wake poll from another thread; if it cannot be made, both ends stay -1,
  // poll ignores that entry, and Run notices m_stop only when poll times out.
  if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
}

CServerLoop::~CServerLoop() {
  for (auto& [id, c] : m_conns) CloseSocket(c.fd);
  for (int fd : m_listens) CloseSocket(fd);
  CloseSocket(m_wake[0]);
  CloseSocket(m_wake[1]);
}

bool CServerLoop::Listen(const std::string& host, int port, std::string* error) {
  // With port 0 the first address picks the port and the others must get the same one; another
  // program may hold it there, so a few fresh picks are tried.
  const int attempts = port == 0 ? 8 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::vector<CSockAddress> addresses =
        host.empty() ? LoopbackAddresses(port) : ResolveTcp(host, port, true, error);
    if (addresses.empty()) return false;
    std::vector<int> fds;
    std::string text;
    int bound = port;
    bool retry = false;
    for (CSockAddress& address : addresses) {
      // After the first bind every later address takes the same port: the first binds port 0 and
      // gets P, so the next binds P.
      if (bound != 0) address.SetPort(bound);
      const int fd = ListenAddress(address, error);
      if (fd < 0) {
        const int err = errno;
        // An address the machine cannot use is skipped, and sockets already bound are kept.
        if (err == EADDRNOTAVAIL || err == EAFNOSUPPORT) {
          ServerLog("%s; passed over", error->c_str());
          continue;
        }
        for (int open : fds) CloseSocket(open);
        fds.clear();
        // Only port 0's shared pick is retried, and only when a later address finds P taken; any
        // other failure closes this attempt's sockets and gives up.
        retry = port == 0 && bound != 0 && err == EADDRINUSE;
        break;
      }
      fds.push_back(fd);
      bound = LocalPort(fd);
      address.SetPort(bound);
      text += (text.empty() ? "" : ", ") + address.Text();
    }
    // One bound socket is enough for success, even if some addresses were skipped.
    if (!fds.empty()) {
      m_listens = std::move(fds);
      m_port = bound;
      m_listenText = text;
      return true;
    }
    if (!retry) break;
  }
  if (error->empty()) *error = "cannot listen on " + host + ":" + std::to_string(port);
  return false;
}

ConnId CServerLoop::Connect(const std::string& host, int port) {
  std::string error;
  std::vector<CSockAddress> addresses = ResolveTcp(host, port, false, &error);
  if (addresses.empty()) ServerLog("%s", error.c_str());
  return Connect(std::move(addresses), host + ":" + std::to_string(port));
}

ConnId CServerLoop::Connect(std::vector<CSockAddress> addresses, const std::string& peer) {
  // The id is taken even when no address works, so the caller always gets one and hears of the
  // failure through OnConnected on the loop's next pass.
  const ConnId id = m_next++;
  Conn& c = m_conns[id];
  c.peer = peer;
  c.connector = CTcpConnector(std::move(addresses));
  std::string error;
  c.fd = c.connector.Next(&error);
  c.connecting = true;
  if (c.fd < 0) {
    ServerLog("cannot connect to %s: %s", peer.c_str(), error.c_str());
    c.connectFailed = true;  // reported from the loop, never from inside this call
  }
  return id;
}

void CServerLoop::SetLoggedOn(ConnId id) {
  auto it = m_conns.find(id);
  if (it == m_conns.end()) return;
  it->second.loggedOn = true;
  it->second.in.SetMaxBody(kMaxFrameBody);
}

bool CServerLoop::Send(ConnId id, std::vector<uint8_t> frame) {
  auto it = m_conns.find(id);
  if (it == m_conns.end() || it->second.fd < 0 || it->second.closing) return false;
  Conn& c = it->second;
  // A drained buffer is replaced by the frame; otherwise the frame is appended after the unsent
  // tail.
  if (c.outPos == c.out.size()) {
    c.out = std::move(frame);
    c.outPos = 0;
  } else {
    if (c.out.size() - c.outPos + frame.size() > kMaxUnsent) {
      Drop(id, "the peer is not reading");
      return false;
    }
    // Once more than 1 MiB has been sent from the front, that part is erased so the buffer does
    // not keep growing with sent bytes.
    if (c.outPos > (1u << 20)) {
      c.out.erase(c.out.begin(), c.out.begin() + std::ptrdiff_t(c.outPos));
      c.outPos = 0;
    }
    c.out.insert(c.out.end(), frame.begin(), frame.end());
  }
  // Writes at once unless a connect is still under way; Flush may drop the connection, hence the
  // final lookup.
  if (!c.connecting) Flush(id, c);
  return m_conns.count(id) != 0;
}

size_t CServerLoop::Unsent(ConnId id) const {
  auto it = m_conns.find(id);
  return it == m_conns.end() ? 0 : it->second.out.size() - it->second.outPos;
}

void CServerLoop::Close(ConnId id) {
  auto it = m_conns.find(id);
  if (it == m_conns.end()) return;
  CloseSocket(it->second.fd);
  m_conns.erase(it);
}

void CServerLoop::CloseAfterFlush(ConnId id) {
  auto it = m_conns.find(id);
  if (it == m_conns.end()) return;
  it->second.closing = true;
  // With nothing queued it closes now; otherwise Flush closes it when the buffer empties.
  if (it->second.outPos == it->second.out.size()) Close(id);
}

void CServerLoop::Stop() {
  m_stop = true;
  // Only an atomic store and a one-byte write, which the loop sees at once as POLLIN on the wake
  // pipe.
  if (m_wake[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(m_wake[1], &byte, 1);
  }
}

void CServerLoop::Drop(ConnId id, const std::string& why) {
  auto it = m_conns.find(id);
  if (it == m_conns.end()) return;
  ServerLog("connection %llu (%s): %s; closing it", static_cast<unsigned long long>(id),
            it->second.peer.c_str(), why.c_str());
  // A connection already closing was closed by the handler's request, so its end is not reported
  // back.
  const bool quiet = it->second.closing;
  CloseSocket(it->second.fd);
  m_conns.erase(it);
  // Told from the loop, never from inside a call the handler made.
  if (!quiet) m_closed.push_back(id);
}

size_t CServerLoop::AcceptedCount() const {
  size_t n = 0;
  for (const auto& [id, c] : m_conns) n += c.inbound ? 1 : 0;
  return n;
}

void CServerLoop::Accept(int listenFd) {
  size_t accepted = AcceptedCount();
  // Accepts until accept4 has nothing more, counting inbound connections against kMaxAccepted.
  while (true) {
    CSockAddress from;
    from.length = sizeof from.storage;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from.storage), &from.length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The waiting connection stays in the backlog and the listening socket stays ready:
        // polling it again at once would spin. Try again after a pause.
        if (!m_acceptFailureLogged) {
          ServerLog("cannot accept a connection: %s; accepting pauses", std::strerror(errno));
          m_acceptFailureLogged = true;
        }
        m_acceptPausedUntil = Clock::now() + kAcceptPause;
      }
      return;
    }
    m_acceptFailureLogged = false;
    // Over the limit a connection is accepted and closed at once, which takes it out of the
    // backlog.
    if (accepted >= kMaxAccepted) {
      ServerLog("connection from %s refused: %zu connections are open, the most allowed",
                from.Text().c_str(), accepted);
      CloseSocket(fd);
      continue;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const ConnId id = m_next++;
    Conn& c = m_conns[id];
    c.fd = fd;
    c.peer = from.Text();
    c.inbound = true;
    c.acceptedAt = Clock::now();
    // Until SetLoggedOn only small frames are taken from this peer.
    c.in.SetMaxBody(kMaxFrameBeforeLogon);
    ++accepted;
    m_handler->OnAccepted(id);
  }
}

void CServerLoop::DropSilentPeers() {
  const Clock::time_point deadline = Clock::now() - m_logonTimeout;
  std::vector<ConnId> silent;
  for (const auto& [id, c] : m_conns) {
    // Ids are gathered first because Drop erases from the map being walked.
    if (c.inbound && !c.loggedOn && !c.closing && c.acceptedAt <= deadline) silent.push_back(id);
  }
  for (ConnId id : silent) Drop(id, "no log-on in time");
}

// Drop or Close inside may erase the connection, so callers look it up again instead of using c
// afterwards.
void CServerLoop::Flush(ConnId id, Conn& c) {
  while (c.outPos < c.out.size()) {
    // MSG_NOSIGNAL makes a closed peer give an error here instead of SIGPIPE.
    const ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The rest stays queued; Run asks for POLLOUT while outPos is short of the end.
      return;
    } else {
      Drop(id, std::string("send failed: ") + std::strerror(errno));
      return;
    }
  }
  c.out.clear();
  c.outPos = 0;
  if (c.closing) Close(id);
}

void CServerLoop::Read(ConnId id, Conn& c) {
  uint8_t buffer[65536];
  // At most 16 reads of 64 KiB per wake, so one busy peer cannot hold the loop; what is left stays
  // readable for the next poll.
  for (int round = 0; round < 16; ++round) {
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      Drop(id, "closed by the peer");
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        Drop(id, std::string("receive failed: ") + std::strerror(errno));
      }
      return;
    }
    // Bytes are still read so the socket does not stay readable, but they are thrown away.
    if (c.closing) continue;  // nothing more is taken from a connection being closed
    c.in.Append(buffer, size_t(n));
    while (true) {
      uint16_t type;
      const uint8_t* body;
      size_t size;
      const CFrameSplitter::Result r = c.in.Next(&type, &body, &size);
      if (r == CFrameSplitter::Result::kNone) break;
      if (r == CFrameSplitter::Result::kBad) {
        Drop(id, "dropped frame: " + c.in.BadReason());
        return;
      }
      m_handler->OnFrame(id, type, body, size);
      // The handler may close or drop the connection; a map entry's reference stays valid only
      // while the entry exists, hence the lookup.
      auto it = m_conns.find(id);
      if (it == m_conns.end() || it->second.closing) return;  // the handler closed it
    }
  }
}

void CServerLoop::Run(int timerMs) {
  auto nextTimer = Clock::now() + std::chrono::milliseconds(timerMs);
  std::vector<pollfd> fds;
  std::vector<ConnId> ids;
  while (!m_stop) {
    fds.clear();
    ids.clear();
    // fds[0] is the wake pipe, then the listening sockets, then one entry per connection; ids runs
    // alongside with 0 for the first two kinds.
    fds.push_back(pollfd{m_wake[0], POLLIN, 0});
    ids.push_back(0);
    // While accepting is paused, the listening sockets are left out of the poll.
    const bool accepting = Clock::now() >= m_acceptPausedUntil;
    const size_t listens = accepting ? m_listens.size() : 0;
    for (size_t i = 0; i < listens; ++i) {
      fds.push_back(pollfd{m_listens[i], POLLIN, 0});
      ids.push_back(0);
    }
    std::vector<ConnId> failed;
    for (auto& [id, c] : m_conns) {
      if (c.connectFailed) {
        failed.push_back(id);
        continue;
      }
      short events = POLLIN;
      if (c.connecting || c.outPos < c.out.size()) events |= POLLOUT;
      fds.push_back(pollfd{c.fd, events, 0});
      ids.push_back(id);
    }
    // Failed connects are erased before the handler hears of them, so IsOpen is already false
    // inside OnConnected.
    for (ConnId id : failed) {
      m_conns.erase(id);
      m_handler->OnConnected(id, false);
    }
    if (!m_closed.empty()) {
      std::vector<ConnId> closed;
      closed.swap(m_closed);
      for (ConnId id : closed) m_handler->OnClosed(id);
    }
    // Handler calls may have changed connections, so the poll set is built again before waiting.
    if (!failed.empty() || !m_closed.empty()) continue;
    Clock::time_point wake = nextTimer;
    if (!accepting && !m_listens.empty()) wake = std::min(wake, m_acceptPausedUntil);
    // The wait ends at the next timer or at the end of an accept pause, and is never below zero.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
    const int timeout = int(std::max<long long>(0, wait.count()));
    const int n = poll(fds.data(), fds.size(), timeout);
    if (m_stop) break;
    if (n > 0) {
      if (fds[0].revents & POLLIN) {
        char drain[64];
        // Drains every wake byte so the pipe does not stay readable.
        while (read(m_wake[0], drain, sizeof drain) > 0) {
        }
      }
      const size_t first = 1 + listens;
      for (size_t i = 1; i < first; ++i) {
        if (fds[i].revents & POLLIN) Accept(fds[i].fd);
      }
      for (size_t i = first; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const ConnId id = ids[i];
        auto it = m_conns.find(id);
        // Skips entries whose connection is gone or no longer has the polled socket.
        if (it == m_conns.end() || it->second.fd != fds[i].fd) continue;
        Conn& c = it->second;
        if (c.connecting) {
          // A finished non-blocking connect reports its result through the socket's pending error.
          const int err = SocketError(c.fd);
          if (err != 0) {
            std::string error =
                "cannot connect to " + c.connector.Current() + ": " + std::strerror(err);
            CloseSocket(c.fd);
            c.fd = c.connector.Next(&error);  // the host's next address, if it has one
            if (c.fd >= 0) continue;
            ServerLog("cannot connect to %s: %s", c.peer.c_str(), error.c_str());
            m_conns.erase(it);
            m_handler->OnConnected(id, false);
            continue;
          }
          c.connecting = false;
          // The handler may close the connection in OnConnected, hence the lookup before sending
          // what was queued while connecting.
          m_handler->OnConnected(id, true);
          it = m_conns.find(id);
          if (it == m_conns.end()) continue;
          Flush(id, it->second);
          continue;
        }
        // Hang-ups and errors go to Read, where recv reports them and the connection is dropped.
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(id, c);
        it = m_conns.find(id);
        if (it != m_conns.end() && (fds[i].revents & POLLOUT)) Flush(id, it->second);
      }
    }
    // Runs after every pass, and poll wakes at least at each timer, so a silent peer is dropped
    // within about one timer interval of its deadline.
    DropSilentPeers();
    if (Clock::now() >= nextTimer) {
      // The next timer counts from now, so a late pass delays later ones instead of firing several
      // at once.
      nextTimer = Clock::now() + std::chrono::milliseconds(timerMs);
      m_handler->OnTimer();
    }
  }
}

}  // namespace mdc
