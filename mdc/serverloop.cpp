#include "mdc/serverloop.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mdc/serverlog.h"

CServerLoop::CServerLoop(IServerHandler* handler) : m_handler(handler) {
  if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
}

CServerLoop::~CServerLoop() {
  for (auto& [id, c] : m_conns) CloseSocket(c.fd);
  CloseSocket(m_listen);
  CloseSocket(m_wake[0]);
  CloseSocket(m_wake[1]);
}

bool CServerLoop::Listen(const std::string& host, int port, std::string* error) {
  m_listen = ListenTcp(host, port, error);
  if (m_listen < 0) return false;
  m_port = LocalPort(m_listen);
  return true;
}

ConnId CServerLoop::Connect(const std::string& host, int port) {
  const ConnId id = m_next++;
  Conn& c = m_conns[id];
  c.peer = host + ":" + std::to_string(port);
  std::string error;
  c.fd = ConnectTcp(host, port, &error);
  c.connecting = true;
  if (c.fd < 0) {
    ServerLog("%s", error.c_str());
    c.connectFailed = true;  // reported from the loop, never from inside this call
  }
  return id;
}

bool CServerLoop::Send(ConnId id, std::vector<uint8_t> frame) {
  auto it = m_conns.find(id);
  if (it == m_conns.end() || it->second.fd < 0 || it->second.closing) return false;
  Conn& c = it->second;
  if (c.outPos == c.out.size()) {
    c.out = std::move(frame);
    c.outPos = 0;
  } else {
    if (c.out.size() - c.outPos + frame.size() > kMaxUnsent) {
      Drop(id, "the peer is not reading");
      return false;
    }
    if (c.outPos > (1u << 20)) {
      c.out.erase(c.out.begin(), c.out.begin() + std::ptrdiff_t(c.outPos));
      c.outPos = 0;
    }
    c.out.insert(c.out.end(), frame.begin(), frame.end());
  }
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
  if (it->second.outPos == it->second.out.size()) Close(id);
}

void CServerLoop::Stop() {
  m_stop = true;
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
  const bool quiet = it->second.closing;
  CloseSocket(it->second.fd);
  m_conns.erase(it);
  // Told from the loop, never from inside a call the handler made.
  if (!quiet) m_closed.push_back(id);
}

void CServerLoop::Accept() {
  while (true) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd =
        accept4(m_listen, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const ConnId id = m_next++;
    Conn& c = m_conns[id];
    c.fd = fd;
    c.peer = "client";
    m_handler->OnAccepted(id);
  }
}

void CServerLoop::Flush(ConnId id, Conn& c) {
  while (c.outPos < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n > 0) {
      c.outPos += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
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
      auto it = m_conns.find(id);
      if (it == m_conns.end() || it->second.closing) return;  // the handler closed it
    }
  }
}

void CServerLoop::Run(int timerMs) {
  using Clock = std::chrono::steady_clock;
  auto nextTimer = Clock::now() + std::chrono::milliseconds(timerMs);
  std::vector<pollfd> fds;
  std::vector<ConnId> ids;
  while (!m_stop) {
    fds.clear();
    ids.clear();
    fds.push_back(pollfd{m_wake[0], POLLIN, 0});
    ids.push_back(0);
    if (m_listen >= 0) {
      fds.push_back(pollfd{m_listen, POLLIN, 0});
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
    for (ConnId id : failed) {
      m_conns.erase(id);
      m_handler->OnConnected(id, false);
    }
    if (!m_closed.empty()) {
      std::vector<ConnId> closed;
      closed.swap(m_closed);
      for (ConnId id : closed) m_handler->OnClosed(id);
    }
    if (!failed.empty() || !m_closed.empty()) continue;
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextTimer - Clock::now());
    const int timeout = int(std::max<long long>(0, wait.count()));
    const int n = poll(fds.data(), fds.size(), timeout);
    if (m_stop) break;
    if (n > 0) {
      if (fds[0].revents & POLLIN) {
        char drain[64];
        while (read(m_wake[0], drain, sizeof drain) > 0) {
        }
      }
      size_t first = 1;
      if (m_listen >= 0) {
        if (fds[1].revents & POLLIN) Accept();
        first = 2;
      }
      for (size_t i = first; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const ConnId id = ids[i];
        auto it = m_conns.find(id);
        if (it == m_conns.end() || it->second.fd != fds[i].fd) continue;
        Conn& c = it->second;
        if (c.connecting) {
          const int err = SocketError(c.fd);
          if (err != 0) {
            ServerLog("cannot connect to %s: %s", c.peer.c_str(), std::strerror(err));
            CloseSocket(c.fd);
            m_conns.erase(it);
            m_handler->OnConnected(id, false);
            continue;
          }
          c.connecting = false;
          m_handler->OnConnected(id, true);
          it = m_conns.find(id);
          if (it == m_conns.end()) continue;
          Flush(id, it->second);
          continue;
        }
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(id, c);
        it = m_conns.find(id);
        if (it != m_conns.end() && (fds[i].revents & POLLOUT)) Flush(id, it->second);
      }
    }
    if (Clock::now() >= nextTimer) {
      nextTimer = Clock::now() + std::chrono::milliseconds(timerMs);
      m_handler->OnTimer();
    }
  }
}
