// The records that cross between the user-interface thread and the feed thread: symbol
// requests (user interface -> feed, through the request queue) and feed records (feed -> user
// interface, through the message buffer), their flag bits, the notices between the two sides
// and the connection states. Plain records; whoever holds one owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/barset.h"

struct CFeedConfig;

// Window message numbers of the two sides, kept by name so the notices can be followed.
inline constexpr int WM_APP = 0x8000;
inline constexpr int WM_APP_INETIF_MAIN = WM_APP + 1;
inline constexpr int WM_APP_MDC_TIC = WM_APP + 2;
inline constexpr int WM_APP_MDC_HIST = WM_APP + 3;
inline constexpr int WM_APP_MDC_DM = WM_APP + 4;
inline constexpr int WM_APP_INETIF_NOTIFY = WM_APP + 5;
inline constexpr int WM_APP_INETIF_QUIT = WM_APP + 6;
inline constexpr int WM_APP_RESET_TIC = WM_APP + 8;

// Kinds of the WM_APP_INETIF_MAIN notice.
inline constexpr int INETIF_BUFFER_WAITING = 2;
inline constexpr int INETIF_BS_CALLBACK = 6;
inline constexpr int INETIF_RESET_ALL = 7;

// Symbol request types.
inline constexpr int32_t REQ_SYMBOL = 1;
inline constexpr int32_t REQ_STOP_SYMBOL = 3;
inline constexpr int32_t REQ_REINITIALISE = 4;
inline constexpr int32_t REQ_QUOTES_ONLY = 5;

// Symbol request flag bits.
inline constexpr uint32_t REQF_REFUSED = 0x1;
inline constexpr uint32_t REQF_TIC_REFUSED = 0x2;
inline constexpr uint32_t REQF_HIST_REFUSED = 0x4;
inline constexpr uint32_t REQF_DM_REFUSED = 0x8;
inline constexpr uint32_t REQF_PARKED = 0x10;
inline constexpr uint32_t REQF_PARKED_TIC = 0x20;
inline constexpr uint32_t REQF_PARKED_HIST = 0x40;
inline constexpr uint32_t REQF_PARKED_DM = 0x80;
inline constexpr uint32_t REQF_HISTORY_REQUESTED = 0x400;
inline constexpr uint32_t REQF_DM_SYMBOL_ADDED = 0x800;
inline constexpr uint32_t REQF_NO_HISTORY = 0x4000;

// Feed record kinds.
inline constexpr uint32_t AI_BUF_VENDOR_MESSAGE = 0;
inline constexpr uint32_t AI_BUF_SERVER_STATUS = 0x2000;
// A text for the user from the feed thread (the record's symbol holds it).
inline constexpr uint32_t AI_BUF_USER_MESSAGE = 0x4000;
// The vendor library's version text (the record's symbol holds it), for the About box.
inline constexpr uint32_t AI_BUF_LIBRARY_VERSION = 0x8000;

// Servers as the status records name them, and their connection states.
inline constexpr int SERVER_TIC = 1;
inline constexpr int SERVER_HIST = 2;
inline constexpr int SERVER_DM = 3;
inline constexpr int CONN_CLOSED = 1;
inline constexpr int CONN_OPENED = 2;  // waiting for the vendor's confirmation
inline constexpr int CONN_CONNECTED = 3;

struct CSymbolRequest {
  int32_t type = REQ_SYMBOL;
  std::string symbol;
  BarInterval interval = BarInterval::Minutes;
  int32_t start = 0;
  int32_t end = 0;
  int32_t minutes = 0;
  uint16_t barSetId = 0;  // sent to the vendor as the request tag
  uint32_t sequence = 0;  // per-process counter, from 1
  uint32_t flags = 0;
  // REQ_REINITIALISE: the account and connection settings to log on with again.
  std::shared_ptr<const CFeedConfig> config;
};

struct CFeedRecord {
  int32_t type = 0;  // vendor message type
  int32_t tag = 0;
  std::string symbol;  // at most 255 characters
  std::vector<uint8_t> payload;
  uint32_t kindFlags = AI_BUF_VENDOR_MESSAGE;  // bit 0x1: a request error with its flags
  int32_t server = 0;                          // AI_BUF_SERVER_STATUS only
  int32_t state = 0;                           // AI_BUF_SERVER_STATUS only
};
