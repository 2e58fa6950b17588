// libmdcapi: the market-data vendor's client library. It keeps connections to the tick server
// (kind 2) and the history server (kind 4) of `mdcd` and to the local data manager `mdcdm`
// (kind 1), sends data requests over them and queues the answers and quote records as messages
// that the caller copies out one at a time with MdcGetMessageEx. It also holds the reader for
// LRT quote records.
//
// Threads: every operation except the LRT record reader is meant for one thread (the feed
// worker); the library is nevertheless safe against calls from several threads. The library
// runs one I/O thread of its own that reads the sockets and calls the notification callbacks.
// The record reader works on payloads already copied out and may be used on any thread, one
// reader object per thread.
//
// Results are 0 (MDCAPI_SUCCESS) or a negative code below. Times are seconds since 1970 UTC.
#pragma once

#include <cstdint>

// The library exports its C API and nothing else: it is built with hidden visibility and every
// function below is marked to be seen.
#define MDCAPI_EXPORT extern "C" __attribute__((visibility("default")))

// ---- results ------------------------------------------------------------------------------
inline constexpr int MDCAPI_SUCCESS = 0;
inline constexpr int MDCAPI_ERR_FAILED = -1;            // unspecified failure (see the log)
inline constexpr int MDCAPI_ERR_BAD_ARGUMENT = -2;      // null pointer, empty or over-long text
inline constexpr int MDCAPI_ERR_NOT_INITIALISED = -3;   // MdcInitialize not called (or released)
inline constexpr int MDCAPI_ERR_BUFFER_TOO_SMALL = -4;  // the length holds the size needed
inline constexpr int MDCAPI_ERR_BAD_HANDLE = -5;        // no such open connection
inline constexpr int MDCAPI_ERR_NOT_CONNECTED = -6;     // the connection is not logged on
inline constexpr int MDCAPI_ERR_WRONG_KIND = -7;        // request sent over the wrong connection
inline constexpr int MDCAPI_ERR_BUILD_TOO_OLD = -8;     // the library is older than required
inline constexpr int MDCAPI_ERR_NO_MESSAGE = -109;      // no message waits

// ---- the library -------------------------------------------------------------------------
// The build this library reports; callers refuse anything below the build they need.
inline constexpr int32_t MDCAPI_BUILD = 80;

// What the calling program tells about itself.
struct MdcClientInfo {
  char name[12];  // zero-terminated, e.g. "Veltrix"
  int32_t number;
  int32_t month;
  int32_t day;
  int32_t year;
};

// What the library tells about itself.
struct MdcLibraryInfo {
  char version[64];  // zero-terminated text for an About box
  int32_t build;     // MDCAPI_BUILD
};

// Starts the library (and its I/O thread). `library` is always filled when not null. Returns
// MDCAPI_ERR_BUILD_TOO_OLD when MDCAPI_BUILD < requiredBuild. Calling it again while running
// is harmless and returns MDCAPI_SUCCESS.
MDCAPI_EXPORT int MdcInitialize(int32_t requiredBuild, const MdcClientInfo* client,
                                MdcLibraryInfo* library);

// Closes every connection, ends the I/O thread and forgets the proxy. Handles become invalid.
// Must not be called from a notification callback.
MDCAPI_EXPORT void MdcRelease();

// A SOCKS5 proxy for the connections opened with MDCAPI_OPEN_PROXY. `version` must be 5;
// `port` <= 0 means 1080. An empty user name means no proxy authentication. The password is
// kept in memory only and never logged.
MDCAPI_EXPORT int MdcSetProxy(const char* host, int32_t port, int32_t version, const char* user,
                              const char* password);

// ---- connections --------------------------------------------------------------------------
inline constexpr int32_t MDCAPI_CONN_DM = 1;    // local data manager (mdcdm), always localhost
inline constexpr int32_t MDCAPI_CONN_TIC = 2;   // tick server (mdcd)
inline constexpr int32_t MDCAPI_CONN_HIST = 4;  // history server (mdcd)

// Open options.
inline constexpr int32_t MDCAPI_OPEN_DIRECT = 1;
inline constexpr int32_t MDCAPI_OPEN_PROXY = 3;  // through the proxy of MdcSetProxy

// The vendor's default server host and ports. A host text may carry its own port
// ("host:port", or "[v6addr]:port"); otherwise the tick and history servers use
// MDCAPI_DEFAULT_SERVER_PORT (or the environment variable MDCAPI_SERVER_PORT when set) and the
// data manager uses MDCAPI_DEFAULT_DM_PORT (or MDCAPI_DM_PORT).
inline constexpr const char* MDCAPI_DEFAULT_SERVER_HOST = "127.0.0.1";
inline constexpr int MDCAPI_DEFAULT_SERVER_PORT = 27500;
inline constexpr int MDCAPI_DEFAULT_DM_PORT = 27501;

using MdcHandle = int32_t;  // > 0 while valid

// Called on the library's I/O thread each time one or more messages have been queued for the
// connection (also for the connected and disconnected messages). The callee must return
// quickly and must not call back into the library from inside the call: it should only post a
// notice (for example a queued call) to the thread that then drains the messages.
using MdcNotifyFn = void (*)(void* context);

// Starts opening a connection of `kind` to `host` and logging on with `user` and `password`
// (the password is kept in memory only and never logged). Returns MDCAPI_SUCCESS with the new
// handle when the attempt has started; the outcome arrives as a message: type 0 when the
// server has accepted the log-on, type 1 when the connection failed, was refused or was lost
// later (a refused log-on carries the text "Login refused" as its payload). A connection that
// never got as far as a log-on reports its failure no sooner than a second after it was opened,
// so a caller that reopens at once does not spin. A data manager connection that cannot be
// made at all is reported as type 0 with the reception state MDCAPI_RECEPTION_LOST: the library
// is ready, the data manager program is not running. `reserved` must be 0. `notify` may be null
// (then the caller polls).
MDCAPI_EXPORT int MdcOpenConnection(const char* host, const char* user, const char* password,
                                    int32_t kind, MdcHandle* handle, int32_t reserved,
                                    MdcNotifyFn notify, void* context, int32_t options);

// Closes the connection and drops its waiting messages; the handle becomes invalid. No
// callback for it runs after this returns.
MDCAPI_EXPORT int MdcCloseConnection(MdcHandle handle);

// The status block: MDCAPI_STATUS_INTS ints.
inline constexpr int MDCAPI_STATUS_INTS = 27;
inline constexpr int MDCAPI_STATUS_KIND = 0;              // the connection's kind
inline constexpr int MDCAPI_STATUS_PORT = 1;              // the peer's port
inline constexpr int MDCAPI_STATUS_FRAMES_IN = 2;         // frames received
inline constexpr int MDCAPI_STATUS_FRAMES_OUT = 3;        // frames sent
inline constexpr int MDCAPI_STATUS_QUEUED = 4;            // messages waiting
inline constexpr int MDCAPI_STATUS_DROPPED = 5;           // bad frames dropped
inline constexpr int MDCAPI_STATUS_CONNECTS = 6;          // times this connection was confirmed
inline constexpr int MDCAPI_STATUS_MODE = 24;             // data manager mode, below
inline constexpr int MDCAPI_STATUS_RECEPTION_STATE = 26;  // reception state, below
// Reception states.
inline constexpr int32_t MDCAPI_RECEPTION_CLOSED = 0;
inline constexpr int32_t MDCAPI_RECEPTION_CONNECTING = 1;  // TCP (or proxy) connection under way
inline constexpr int32_t MDCAPI_RECEPTION_LOGGING_ON = 2;  // log-on sent, no answer yet
inline constexpr int32_t MDCAPI_RECEPTION_CONNECTED = 3;
inline constexpr int32_t MDCAPI_RECEPTION_LOST = 4;     // the connection failed or was lost
inline constexpr int32_t MDCAPI_RECEPTION_REFUSED = 5;  // the server refused the log-on
// Data manager modes.
inline constexpr int32_t MDCAPI_MODE_NORMAL = 0;
// The data manager has lost its own server connection: the client should reconnect to it, and
// after the reconnection wait for its "Good" message before asking for data again.
inline constexpr int32_t MDCAPI_MODE_RECONNECT = 2;

// Fills `status` (MDCAPI_STATUS_INTS ints; unused ones 0). MDCAPI_SUCCESS for a valid handle.
MDCAPI_EXPORT int MdcGetConnectionStatus(MdcHandle handle, int32_t* status);

// ---- messages -----------------------------------------------------------------------------
inline constexpr int32_t MDCAPI_NOTIFY_CONNECTED = 0;
inline constexpr int32_t MDCAPI_NOTIFY_DISCONNECTED = 1;
inline constexpr int32_t MDCAPI_NOTIFY_HIST_RESPONSE = 3;
inline constexpr int32_t MDCAPI_NOTIFY_TIC_RESPONSE_EX = 6;
inline constexpr int32_t MDCAPI_NOTIFY_BAR_RESPONSE = 7;
inline constexpr int32_t MDCAPI_DM_GENERALLONG = 19;
inline constexpr int32_t MDCAPI_DM_INTERNATIONALLONG = 23;
inline constexpr int32_t MDCAPI_DM_LRT = 28;
inline constexpr int32_t MDCAPI_DM_MESSAGE = 29;
// On a tick-server connection to a server that replays a past day: the replayed day's clock.
// It comes after the connected message and again whenever the clock starts or stops; a server
// that serves the present never sends it. Payload, little-endian: i32 the clock's time when the
// server sent it, i32 speed (replayed seconds per real second; 0 while the clock stands), i32
// the time where the clock stops. Older callers may ignore it.
inline constexpr int32_t MDCAPI_NOTIFY_SERVER_CLOCK = 90;
inline constexpr int32_t MDCAPI_SERVER_CLOCK_SIZE = 12;
// The symbol text of the data manager's message once it is connected to its server again.
inline constexpr const char* MDCAPI_DM_GOOD_TEXT = "Good";

// Symbols are at most this many characters (a message's symbol buffer holds one more).
inline constexpr int32_t MDCAPI_MAX_SYMBOL = 255;

// Copies the oldest waiting message of the connection out and removes it. `symbolLength` holds
// the capacity of `symbol` in chars on the way in (the symbol is cut to fit and always
// zero-terminated) and the symbol's length on the way out. `dataLength` holds the capacity of
// `data` on the way in and the payload's length on the way out. Returns
// MDCAPI_ERR_BUFFER_TOO_SMALL with `dataLength` set to the size needed when the payload does
// not fit (the message stays queued), MDCAPI_ERR_NO_MESSAGE when none waits.
MDCAPI_EXPORT int MdcGetMessageEx(MdcHandle handle, int32_t* type, int32_t* tag, char* symbol,
                                  int32_t* symbolLength, void* data, int32_t* dataLength);

// ---- requests -----------------------------------------------------------------------------
// N-minute bars of `symbol` from `start` to `end` over a tick-server connection; answered in
// type 7 packets carrying `tag`, the last one with the last-packet flag.
MDCAPI_EXPORT int MdcRequestBarData(MdcHandle tickHandle, const char* symbol, int32_t start,
                                    int32_t end, int32_t minutes, int32_t reserved, int32_t tag);
// Trades of `symbol` from `start` to `end` over a tick-server connection; type 6 packets.
MDCAPI_EXPORT int MdcRequestTicDataEx(MdcHandle tickHandle, const char* symbol, int32_t start,
                                      int32_t end, int32_t reserved, int32_t tag);
// Daily bars of `symbol` whose day starts from `start` to `end` over a history-server
// connection; type 3 packets. `reserved1`, `reserved2` are 0 and `daily` is 1.
MDCAPI_EXPORT int MdcRequestHistData(MdcHandle histHandle, const char* symbol, int32_t start,
                                     int32_t end, int32_t reserved1, int32_t reserved2,
                                     int32_t daily, int32_t tag);
// With `flag` 1: quotes of `symbol` follow as messages 19, 23 and 28. With `flag` 0 the text is
// a record format command such as "101,59,QSCOMMAND_DEFAULT,60,6". MDCAPI_ERR_NOT_CONNECTED
// unless the data manager connection is logged on.
MDCAPI_EXPORT int MdcAddDMSymbol(MdcHandle dmHandle, const char* symbol, int32_t flag);
// Stops the quotes of `symbol`.
MDCAPI_EXPORT int MdcRemoveDMSymbol(MdcHandle dmHandle, const char* symbol);

// ---- LRT record reader ---------------------------------------------------------------------
// An LRT payload is a list of fields, each an id, a kind and a value.
inline constexpr int32_t MDCAPI_LRT_BYTE = 1;  // one byte
inline constexpr int32_t MDCAPI_LRT_LONG = 2;  // i32
inline constexpr int32_t MDCAPI_LRT_TIME = 3;  // i32 seconds since 1970 UTC
inline constexpr int32_t MDCAPI_LRT_REAL = 4;  // f64
inline constexpr int32_t MDCAPI_LRT_TEXT = 5;  // 0-255 bytes (two-byte fields are texts of 2)

struct MdcLrtReader;  // opaque

// Null when out of memory.
MDCAPI_EXPORT MdcLrtReader* MdcLrtCreate();
MDCAPI_EXPORT void MdcLrtDestroy(MdcLrtReader* reader);
// Copies and checks a type 28 payload. MDCAPI_ERR_FAILED (and an empty reader) when the payload
// is malformed: a field that runs past the end or a value whose size does not fit its kind.
MDCAPI_EXPORT int MdcLrtLoad(MdcLrtReader* reader, const void* data, int32_t length);
// Moves to the first (next) field; MDCAPI_ERR_NO_MESSAGE when there is none.
MDCAPI_EXPORT int MdcLrtFirstField(MdcLrtReader* reader);
MDCAPI_EXPORT int MdcLrtNextField(MdcLrtReader* reader);
// Id and kind of the current field; -1 when there is none.
MDCAPI_EXPORT int32_t MdcLrtFieldId(const MdcLrtReader* reader);
MDCAPI_EXPORT int32_t MdcLrtFieldKind(const MdcLrtReader* reader);
// The current field's value. MDCAPI_ERR_WRONG_KIND when it is of another kind.
MDCAPI_EXPORT int MdcLrtByteValue(const MdcLrtReader* reader, uint8_t* value);
MDCAPI_EXPORT int MdcLrtLongValue(const MdcLrtReader* reader, int32_t* value);
MDCAPI_EXPORT int MdcLrtTimeValue(const MdcLrtReader* reader, int32_t* value);
MDCAPI_EXPORT int MdcLrtRealValue(const MdcLrtReader* reader, double* value);
// Copies up to *length bytes and sets *length to the text's length; when `text` has room for
// one more byte it is zero-terminated. MDCAPI_ERR_BUFFER_TOO_SMALL (nothing copied, *length
// the size needed) when it does not fit.
MDCAPI_EXPORT int MdcLrtTextValue(const MdcLrtReader* reader, char* text, int32_t* length);

// ---- log -------------------------------------------------------------------------------------
// Where the library's log lines go (dropped frames, refused log-ons, lost connections). By
// default they go to standard error. The sink is called on any of the library's threads, one
// line at a time, and must not call back into the library. Null restores the default.
using MdcLogFn = void (*)(void* context, const char* line);
MDCAPI_EXPORT void MdcSetLogSink(MdcLogFn sink, void* context);
