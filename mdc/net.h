// Socket helpers shared by libmdcapi, mdcd and mdcdm: host:port texts, listening and
// non-blocking connecting TCP sockets, and the splitter that cuts a byte stream into checked
// frames. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CHostPort {
  std::string host;
  int port = 0;
};

// "host", "host:port" or "[v6addr]:port"; the port must be 0-65535. Empty on a malformed text.
std::optional<CHostPort> ParseHostPort(std::string_view text, int defaultPort);

// A non-blocking listening socket bound to host:port (port 0 picks a free one), or -1 with
// `error` set.
int ListenTcp(const std::string& host, int port, std::string* error);
// The local port a socket is bound to, or -1.
int LocalPort(int fd);
// A non-blocking socket whose connection to host:port has been started (it may already be
// complete), or -1 with `error` set. The host is resolved first (blocking; hosts are local or
// numeric in practice).
int ConnectTcp(const std::string& host, int port, std::string* error);
// The pending error of a socket whose connect has finished (0 when it succeeded).
int SocketError(int fd);
void CloseSocket(int fd);

// Cuts the bytes received on a connection into frames, checking each header before use.
class CFrameSplitter {
 public:
  enum class Result { kNone, kFrame, kBad };
  void Append(const uint8_t* data, size_t size);
  // The next complete frame: its type, and its body which stays valid until the next call.
  // kBad when a header announces a body larger than kMaxFrameBody or its reserved field is not
  // zero; the stream cannot be trusted after that and the connection should be closed.
  Result Next(uint16_t* type, const uint8_t** body, size_t* size);
  size_t Buffered() const { return m_bytes.size() - m_pos; }
  std::string BadReason() const { return m_badReason; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_pos = 0;
  std::string m_badReason;
};
