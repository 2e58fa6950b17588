/*
 * Socket and framing helpers built on the POSIX socket API. The parsing and address helpers turn
 * host:port text and resolver results into CSockAddress values. Those values feed either
 * ListenAddress/ListenTcp, which give non-blocking listening sockets, or CTcpConnector, which
 * starts non-blocking connects one address at a time. CFrameSplitter sits on the bytes a
 * connection receives: Append adds bytes, and Next hands back checked frames whose bodies point
 * into the splitter's own buffer.
 */
#include "mdc/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "mdc/wire.h"

namespace mdc {

std::optional<CHostPort> ParseHostPort(std::string_view text, int defaultPort) {
  CHostPort out;
  out.port = defaultPort;
  std::string_view portText;
  // Bracketed form: "[::1]:27500" gives host "::1" and port 27500, and "[::1]" keeps the default
  // port. A trailing ":" with nothing after it, or anything other than ':' after ']', is
  // malformed.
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
    // A port is split off only when the text has exactly one colon. "::1" has several, so it
    // becomes the whole host with the default port, while "host:" is malformed.
    if (colon != std::string_view::npos && text.find(':') == colon) {
      out.host = std::string(text.substr(0, colon));
      portText = text.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    } else {
      out.host = std::string(text);  // a bare name, or an IPv6 address without a port
    }
  }
  // "[]" or ":80" leave the host empty and are rejected.
  if (out.host.empty()) return std::nullopt;
  if (!portText.empty()) {
    int port = -1;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // from_chars must consume every character, so "80x" or "+80" fail, as do values outside
    // 0-65535.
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

// CSockAddress starts zero-filled, so only family, port and address are written here, and length
// is set to the exact sockaddr size for bind or connect.
CSockAddress NumericAddress(int family, const char* text, int port) {
  CSockAddress a;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, text, &in->sin_addr);
    a.length = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(uint16_t(port));
    inet_pton(AF_INET6, text, &in6->sin6_addr);
    a.length = sizeof(sockaddr_in6);
  }
  return a;
}

// True when the machine has an IPv6 loopback: a socket can be bound to ::1.
bool HasIpv6Loopback() {
  // Binding port 0 on ::1 only probes for the address, and the socket is closed straight away.
  const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const CSockAddress any = NumericAddress(AF_INET6, "::1", 0);
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&any.storage), any.length) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::string CSockAddress::Text() const {
  char host[INET6_ADDRSTRLEN] = {};
  if (Family() == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
  }
  if (Family() == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    // The IPv6 address is bracketed so the colon before the port cannot be mistaken for part of
    // the address. This matches the form ParseHostPort accepts.
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
  }
  return "unknown address";
}

void CSockAddress::SetPort(int port) {
  if (Family() == AF_INET)
    reinterpret_cast<sockaddr_in*>(&storage)->sin_port = htons(uint16_t(port));
  if (Family() == AF_INET6) {
    reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port = htons(uint16_t(port));
  }
}

std::vector<CSockAddress> ResolveTcp(const std::string& host, int port, bool passive,
                                     std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = passive ? AI_PASSIVE : 0;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  std::vector<CSockAddress> out;
  if (rc != 0) {
    *error = std::string("cannot resolve ") + host + ": " + gai_strerror(rc);
    return out;
  }
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    // An entry too large for sockaddr_storage is skipped rather than copied past the buffer.
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    CSockAddress a;
    std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
    a.length = ai->ai_addrlen;
    out.push_back(a);
  }
  freeaddrinfo(list);
  // `error` is only written on failure, so a successful call leaves whatever text it held before.
  if (out.empty()) *error = "cannot resolve " + host + ": no TCP address";
  return out;
}

int ListenAddress(const CSockAddress& address, std::string* error) {
  const int fd = socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = "cannot listen on " + address.Text() + ": " + std::strerror(errno);
    return -1;
  }
  const int one = 1;
  // SO_REUSEADDR lets a restarted server bind the port again while old connections on it are still
  // closing.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // An IPv6 socket takes IPv6 only, so the IPv4 socket of the same port can be bound beside it.
  if (address.Family() == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0 &&
      listen(fd, 64) == 0 && SetNonBlocking(fd)) {
    return fd;
  }
  // errno is saved before close, which may change it.
  const int err = errno;
  *error = "cannot listen on " + address.Text() + ": " + std::strerror(err);
  close(fd);
  errno = err;  // the caller may tell a missing address family from a port in use
  return -1;
}

int ListenTcp(const std::string& host, int port, std::string* error) {
  // Each resolved address is tried in order. When all fail, `error` holds the reason for the last
  // one, or the resolver's message when nothing resolved.
  for (const CSockAddress& address : ResolveTcp(host, port, true, error)) {
    const int fd = ListenAddress(address, error);
    if (fd >= 0) return fd;
  }
  return -1;
}

std::vector<CSockAddress> LoopbackAddresses(int port) {
  std::vector<CSockAddress> out = {NumericAddress(AF_INET, "127.0.0.1", port)};
  // IPv4 always comes first; ::1 is added only when the probe bind succeeds.
  if (HasIpv6Loopback()) out.push_back(NumericAddress(AF_INET6, "::1", port));
  return out;
}

// After listening on port 0, this reports the port the system picked.
int LocalPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  return -1;
}

int CTcpConnector::Next(std::string* error) {
  while (m_next < m_addresses.size()) {
    // m_next moves past the address before it is tried, so an address that failed is never tried
    // again by later calls.
    const CSockAddress& a = m_addresses[m_next++];
    const int fd = socket(a.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      *error = "cannot connect to " + a.Text() + ": " + std::strerror(errno);
      continue;
    }
    const int one = 1;
    // TCP_NODELAY sends small frames at once instead of holding them back to merge with later
    // data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (SetNonBlocking(fd) &&
        (connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 ||
         errno == EINPROGRESS)) {
      return fd;
    }
    *error = "cannot connect to " + a.Text() + ": " + std::strerror(errno);
    close(fd);
  }
  // With an empty address list, an error already set by the resolver is kept.
  if (m_addresses.empty() && error->empty()) *error = "no address to connect to";
  return -1;
}

std::string CTcpConnector::Current() const {
  // Before the first Next this is an empty string.
  return m_next > 0 ? m_addresses[m_next - 1].Text() : std::string();
}

int ConnectTcp(const std::string& host, int port, std::string* error) {
  CTcpConnector connector(ResolveTcp(host, port, false, error));
  return connector.Next(error);
}

int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  // When getsockopt itself fails, its own errno is returned in place of the socket's error.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

void CloseSocket(int fd) {
  if (fd >= 0) close(fd);
}

void CFrameSplitter::Append(const uint8_t* data, size_t size) {
  // A fully consumed buffer is emptied. A consumed prefix over 64 KiB that is more than half the
  // buffer is cut off: with m_pos 100000 and 150000 bytes, 200000 > 150000, so 50000 bytes remain.
  // Either way, body pointers from an earlier Next are invalid after Append.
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
  // Header: body length at offset 0, frame type at 4, and a reserved 16-bit field at 6 that must
  // be zero.
  const uint32_t length = le::GetU32(head);
  // The announced length is checked before the body has arrived, so an oversized frame is rejected
  // without buffering it. The limit is the smaller of kMaxFrameBody and SetMaxBody's value.
  if (length > std::min<size_t>(kMaxFrameBody, m_maxBody)) {
    m_badReason = "frame of " + std::to_string(length) + " bytes is larger than allowed";
    return Result::kBad;
  }
  if (le::GetU16(head + 6) != 0) {
    m_badReason = "frame header is not valid";
    return Result::kBad;
  }
  // An incomplete body returns kNone without moving m_pos, so the same header is read again after
  // the next Append.
  if (avail - kFrameHeaderSize < length) return Result::kNone;
  *type = le::GetU16(head + 4);
  *body = head + kFrameHeaderSize;
  *size = length;
  m_pos += kFrameHeaderSize + length;
  return Result::kFrame;
}

}  // namespace mdc
