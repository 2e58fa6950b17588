#include "mdc/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "mdc/wire.h"

std::optional<CHostPort> ParseHostPort(std::string_view text, int defaultPort) {
  CHostPort out;
  out.port = defaultPort;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else {
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && text.find(':') == colon) {
      out.host = std::string(text.substr(0, colon));
      portText = text.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    } else {
      out.host = std::string(text);  // a bare name, or an IPv6 address without a port
    }
  }
  if (out.host.empty()) return std::nullopt;
  if (!portText.empty()) {
    int port = -1;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
      return std::nullopt;
    }
    out.port = port;
  }
  return out;
}

namespace {

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

addrinfo* Resolve(const std::string& host, int port, bool passive, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* result = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
  if (rc != 0) {
    *error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
    return nullptr;
  }
  return result;
}

}  // namespace

int ListenTcp(const std::string& host, int port, std::string* error) {
  addrinfo* list = Resolve(host, port, true, error);
  if (!list) return -1;
  int fd = -1;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && listen(fd, 64) == 0 && SetNonBlocking(fd)) {
      break;
    }
    *error = std::string("cannot listen on ") + host + ":" + std::to_string(port) + ": " +
             std::strerror(errno);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(list);
  return fd;
}

int LocalPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return -1;
}

int ConnectTcp(const std::string& host, int port, std::string* error) {
  addrinfo* list = Resolve(host, port, false, error);
  if (!list) return -1;
  int fd = -1;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (SetNonBlocking(fd) &&
        (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS)) {
      break;
    }
    *error = std::string("cannot connect to ") + host + ":" + std::to_string(port) + ": " +
             std::strerror(errno);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(list);
  return fd;
}

int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

void CloseSocket(int fd) {
  if (fd >= 0) close(fd);
}

void CFrameSplitter::Append(const uint8_t* data, size_t size) {
  if (m_pos > 0 && m_pos == m_bytes.size()) {
    m_bytes.clear();
    m_pos = 0;
  } else if (m_pos > (1u << 16) && m_pos * 2 > m_bytes.size()) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_pos));
    m_pos = 0;
  }
  m_bytes.insert(m_bytes.end(), data, data + size);
}

CFrameSplitter::Result CFrameSplitter::Next(uint16_t* type, const uint8_t** body, size_t* size) {
  const size_t avail = m_bytes.size() - m_pos;
  if (avail < kFrameHeaderSize) return Result::kNone;
  const uint8_t* head = m_bytes.data() + m_pos;
  const uint32_t length = GetU32(head);
  if (length > kMaxFrameBody) {
    m_badReason = "frame of " + std::to_string(length) + " bytes is larger than allowed";
    return Result::kBad;
  }
  if (GetU16(head + 6) != 0) {
    m_badReason = "frame header is not valid";
    return Result::kBad;
  }
  if (avail - kFrameHeaderSize < length) return Result::kNone;
  *type = GetU16(head + 4);
  *body = head + kFrameHeaderSize;
  *size = length;
  m_pos += kFrameHeaderSize + length;
  return Result::kFrame;
}
