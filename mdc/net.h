// Socket helpers shared by libmdcapi, mdcd and mdcdm: host:port texts, listening and
// non-blocking connecting TCP sockets, and the splitter that cuts a byte stream into checked
// frames. Any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mdc {

struct CHostPort {
  std::string host;
  int port = 0;
};

// "host", "host:port" or "[v6addr]:port"; the port must be 0-65535. Empty on a malformed text.
std::optional<CHostPort> ParseHostPort(std::string_view text, int defaultPort);

// One address of a TCP peer or of a listening socket.
struct CSockAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int Family() const { return storage.ss_family; }
  void SetPort(int port);
  // "127.0.0.1:27500" or "[::1]:27500".
  std::string Text() const;
};

// Every address `host` resolves to for TCP on `port`, in the resolver's order (blocking; hosts
// are local or numeric in practice). `passive` resolves for listening. Empty with `error` set
// when the name does not resolve.
std::vector<CSockAddress> ResolveTcp(const std::string& host, int port, bool passive,
                                     std::string* error);

// A non-blocking listening socket bound to the first address of host:port that takes it (port 0
// picks a free one), or -1 with `error` set.
int ListenTcp(const std::string& host, int port, std::string* error);
// A non-blocking listening socket bound to one address, or -1 with `error` set.
int ListenAddress(const CSockAddress& address, std::string* error);
// The loopback addresses of the families this machine has, IPv4 first: 127.0.0.1, and ::1 when
// an IPv6 loopback exists (some containers have none).
std::vector<CSockAddress> LoopbackAddresses(int port);
// The local port a socket is bound to, or -1.
int LocalPort(int fd);

// Connects to the addresses of a peer one after another, in order, until one takes the
// connection: a name such as "localhost" may resolve to ::1 first where only 127.0.0.1 listens.
// The caller polls the socket Next returns and, when its connect fails, asks for the next one.
class CTcpConnector {
 public:
  CTcpConnector() = default;
  explicit CTcpConnector(std::vector<CSockAddress> addresses) : m_addresses(std::move(addresses)) {}
  // A non-blocking socket whose connect to the next untried address has been started (it may
  // already be complete), or -1 when every address has been tried; `error` then says why the
  // last one failed. Addresses whose connect fails at once are passed over here.
  int Next(std::string* error);
  // The address of the socket Next returned last.
  std::string Current() const;

 private:
  std::vector<CSockAddress> m_addresses;
  size_t m_next = 0;
};

// A non-blocking socket whose connection to host:port has been started with the first address
// that accepts a connect attempt, or -1 with `error` set. Callers that must survive an address
// that refuses later use CTcpConnector.
int ConnectTcp(const std::string& host, int port, std::string* error);
// The pending error of a socket whose connect has finished (0 when it succeeded).
int SocketError(int fd);
void CloseSocket(int fd);

// Cuts the bytes received on a connection into frames, checking each header before use.
class CFrameSplitter {
 public:
  enum class Result { kNone, kFrame, kBad };
  // Frames whose body is larger than `maxBody` (at most kMaxFrameBody) are bad: a peer that has
  // not logged on yet is only allowed small ones.
  void SetMaxBody(size_t maxBody) { m_maxBody = maxBody; }
  void Append(const uint8_t* data, size_t size);
  // The next complete frame: its type, and its body which stays valid until the next call.
  // kBad when a header announces a body larger than the maximum body or its reserved field is not
  // zero; the stream cannot be trusted after that and the connection should be closed.
  Result Next(uint16_t* type, const uint8_t** body, size_t* size);
  size_t Buffered() const { return m_bytes.size() - m_pos; }
  std::string BadReason() const { return m_badReason; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
  size_t m_maxBody = size_t(-1);
  std::string m_badReason;
};

}  // namespace mdc
