// The event loop of mdcd and mdcdm: one thread polls a listening socket, the accepted
// connections and any outgoing connections, cuts what arrives into checked frames and hands
// them to a handler. Everything except Stop runs on the loop's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mdc/net.h"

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

  explicit CServerLoop(IServerHandler* handler);
  ~CServerLoop();
  CServerLoop(const CServerLoop&) = delete;
  CServerLoop& operator=(const CServerLoop&) = delete;

  // Binds the listening socket; port 0 picks a free one. False with `error` set on failure.
  bool Listen(const std::string& host, int port, std::string* error);
  int Port() const { return m_port; }
  // Starts an outgoing connection; the outcome arrives through OnConnected.
  ConnId Connect(const std::string& host, int port);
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
  struct Conn {
    int fd = -1;
    bool connecting = false;
    bool connectFailed = false;
    bool closing = false;
    CFrameSplitter in;
    std::vector<uint8_t> out;
    size_t outPos = 0;
    std::string peer;
  };
  void Accept();
  void Flush(ConnId id, Conn& c);
  void Read(ConnId id, Conn& c);
  void Drop(ConnId id, const std::string& why);

  IServerHandler* m_handler;
  int m_listen = -1;
  int m_port = 0;
  int m_wake[2] = {-1, -1};
  std::atomic<bool> m_stop{false};
  ConnId m_next = 1;
  std::map<ConnId, Conn> m_conns;
  std::vector<ConnId> m_closed;  // failed connections not yet told to the handler
};
