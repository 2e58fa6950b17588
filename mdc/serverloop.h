// The event loop of mdcd and mdcdm: one thread polls the listening sockets, the accepted
// connections and any outgoing connections, cuts what arrives into checked frames and hands
// them to a handler. Everything except Stop runs on the loop's thread.
//
// Accepted connections are held to what a peer that has not logged on deserves: at most
// kMaxAccepted of them at a time (more are refused with a log line), frames no larger than
// kMaxFrameBeforeLogon, and a log-on within the log-on timeout, until the handler calls
// SetLoggedOn. When accept fails for want of descriptors the loop stops accepting for
// kAcceptPause instead of polling the listening socket again at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mdc/net.h"

namespace mdc {

using ConnId = uint64_t;

class IServerHandler {
 public:
  virtual ~IServerHandler() = default;
  virtual void OnAccepted(ConnId id) {}
  // An outgoing connection has been made (`ok`) or could not be made.
  virtual void OnConnected(ConnId id, bool ok) {}
  // One complete frame whose header has been checked; the body is valid during the call.
  virtual void OnFrame(ConnId id, uint16_t type, const uint8_t* body, size_t size) = 0;
  // The peer closed the connection or it failed (not called for Close or CloseAfterFlush).
  virtual void OnClosed(ConnId id) {}
  // Called about every timer interval.
  virtual void OnTimer() {}
};

class CServerLoop {
 public:
  // A connection whose unsent bytes grow beyond this is closed: its peer is not reading.
  static constexpr size_t kMaxUnsent = size_t(256) << 20;
  static constexpr size_t kMaxAccepted = 64;
  // A log-on frame (two u16 and three strings of at most 255 bytes) is well below it.
  static constexpr size_t kMaxFrameBeforeLogon = 1024;
  static constexpr std::chrono::milliseconds kDefaultLogonTimeout{10000};
  static constexpr std::chrono::milliseconds kAcceptPause{100};

  explicit CServerLoop(IServerHandler* handler);
  ~CServerLoop();
  CServerLoop(const CServerLoop&) = delete;
  CServerLoop& operator=(const CServerLoop&) = delete;

  // Binds the listening sockets: an empty `host` means the loopback address of each family the
  // machine has, otherwise every address the host resolves to. Port 0 picks one free port for
  // all of them. An address whose family the machine lacks is passed over; false with `error`
  // set when none can be bound or another one cannot.
  bool Listen(const std::string& host, int port, std::string* error);
  int Port() const { return m_port; }
  // The addresses listened on, for the log.
  std::string ListenText() const { return m_listenText; }
  // Starts an outgoing connection to each address of the host in turn until one takes it; the
  // outcome arrives through OnConnected.
  ConnId Connect(const std::string& host, int port);
  ConnId Connect(std::vector<CSockAddress> addresses, const std::string& peer);
  // The peer of an accepted connection has logged on: frames of any size are taken from it and
  // the log-on timeout no longer applies.
  void SetLoggedOn(ConnId id);
  void SetLogonTimeout(std::chrono::milliseconds timeout) { m_logonTimeout = timeout; }
  // Queues a frame; false when the connection is gone.
  bool Send(ConnId id, std::vector<uint8_t> frame);
  void Close(ConnId id);
  // Closes once everything queued has been sent; frames that arrive meanwhile are ignored.
  void CloseAfterFlush(ConnId id);
  bool IsOpen(ConnId id) const { return m_conns.count(id) != 0; }
  size_t Unsent(ConnId id) const;

  // Runs until Stop. `timerMs` is the interval of OnTimer.
  void Run(int timerMs);
  // Any thread: makes Run return soon.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Conn {
    int fd = -1;
    bool inbound = false;   // accepted by a listening socket
    bool loggedOn = false;  // an inbound peer has logged on
    Clock::time_point acceptedAt;
    CTcpConnector connector;  // of an outgoing connection
    bool connecting = false;
    bool connectFailed = false;
    bool closing = false;
    CFrameSplitter in;
    std::vector<uint8_t> out;
    size_t outPos = 0;
    std::string peer;
  };
  void Accept(int listenFd);
  void DropSilentPeers();
  size_t AcceptedCount() const;
  void Flush(ConnId id, Conn& c);
  void Read(ConnId id, Conn& c);
  void Drop(ConnId id, const std::string& why);

  IServerHandler* m_handler;
  std::vector<int> m_listens;
  int m_port = 0;
  std::string m_listenText;
  std::chrono::milliseconds m_logonTimeout = kDefaultLogonTimeout;
  Clock::time_point m_acceptPausedUntil;
  bool m_acceptFailureLogged = false;
  int m_wake[2] = {-1, -1};
  std::atomic<bool> m_stop{false};
  ConnId m_next = 1;
  std::map<ConnId, Conn> m_conns;
  std::vector<ConnId> m_closed;  // failed connections not yet told to the handler
};

}  // namespace mdc
