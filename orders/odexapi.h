/*
 * odexapi.h - the interface between Veltrix and an order client plug-in.
 *
 * Orders leave Veltrix only through order client plug-ins: shared libraries, supplied by a
 * broker or by the maker of an order-entry program, that take an order and do the rest. This
 * header is all a plug-in author needs; it is plain C and includes only <stdint.h>.
 *
 * Installing a plug-in
 *   The library file is named "odex" + anything + ".so" (for example "odexmybroker.so") and is
 *   placed either in the "plugins" folder beside the veltrix program or in the "plugins"
 *   folder of the user's Veltrix home folder ($VELTRIX_HOME/plugins). Veltrix loads every
 *   such file once at start-up, by its full path (never from the current folder), and unloads
 *   them all at exit. A file placed there later is found at the next start.
 *
 * What a plug-in exports
 *   Four functions with C linkage and exactly these names (declare them with ODEX_EXPORT and
 *   ODEX_CALL as below). A library that lacks any of them, or whose version text is older
 *   than ODEX_API_VERSION, is not used: Veltrix names the file and the reason in a message
 *   and goes on with the next file.
 *
 *     const char* GetClientVersion(void);
 *       Called once while loading, before anything else. Returns the version of this
 *       interface the plug-in was built for; pass ODEX_API_VERSION. Veltrix compares the
 *       text with "1.01" byte by byte (strcmp): "1.01", "1.1" and "2.0" are accepted, "1.00"
 *       and "0.9" are out of date.
 *
 *     const char* GetClientName(void);
 *       Called once while loading, after all four functions were found. The name the user
 *       picks the plug-in by in a chart's order-execution settings: at most
 *       ODEX_CLIENT_NAME_SIZE - 1 bytes, compared exactly (case matters). When two plug-ins
 *       report the same name, the one loaded later is used: the user's folder is searched
 *       after the program's, and each folder in file-name order.
 *
 *     void SetupClient(void);
 *       Called when the user asks to set the client up (the settings page's "i" button). The
 *       plug-in may show its own window; Veltrix ignores what it does.
 *
 *     void MakeOrder(const char* symbol, const char* side, int32_t quantity,
 *                    const char* orderType, float price, const char* mode,
 *                    const char* account);
 *       Called once per automatic order (every order whose mode is not "MANUAL"):
 *         symbol     the symbol to trade
 *         side       ODEX_SIDE_BUY, ODEX_SIDE_SELL or ODEX_SIDE_SHORT
 *         quantity   shares or contracts, at least 1
 *         orderType  ODEX_TYPE_LIMIT or ODEX_TYPE_MARKET
 *         price      the order price, slippage already applied (also for market orders)
 *         mode       ODEX_MODE_FULL_AUTO or ODEX_MODE_SEMI_AUTO ("" when the chart's
 *                    settings name no method; Veltrix then treats the order as semi-automatic)
 *         account    the account text of the chart's settings (may be empty)
 *       Veltrix does not wait for, or learn, the outcome: a plug-in that fails reports it in
 *       its own way. MakeOrder should return promptly (queue slow work on a thread of its own).
 *
 * An optional export
 *   A fifth function, which a plug-in may export or leave out; plug-ins without it load and
 *   work as before.
 *
 *     void SetMarketClock(int32_t (*clock)(void));
 *       Called once while loading, after GetClientName. `clock` returns the market's time now,
 *       in seconds since 1970: the machine's clock normally, and while Veltrix's feed serves a
 *       replayed practice day, that day's clock. A plug-in that stamps its orders (a paper
 *       ledger, an order journal) should stamp them with it, so they match the bars they were
 *       made on. The function stays valid until the plug-in is unloaded and may be called from
 *       any thread.
 *
 * Strings and threads
 *   Every text is NUL-terminated single-byte text. The texts Veltrix passes are valid only
 *   during the call; copy what you keep. The texts a plug-in returns must stay valid until
 *   the plug-in is unloaded (static storage is the usual choice); Veltrix copies them at once.
 *   All the functions above are called on Veltrix's user-interface thread, one at a time.
 *
 * Calling convention
 *   The platform's C calling convention (ODEX_CALL). On the platforms Veltrix runs on there is
 *   only one, so ODEX_CALL is empty; it marks the functions for readers and keeps the
 *   declarations the same wherever the header is used.
 */
#ifndef VELTRIX_ODEXAPI_H
#define VELTRIX_ODEXAPI_H

#include <stdint.h>

/* The interface version a plug-in built against this header reports. */
#define ODEX_API_VERSION "1.01"

#define ODEX_CALL

#ifdef __cplusplus
#define ODEX_EXTERN_C extern "C"
#else
#define ODEX_EXTERN_C
#endif

/* Marks a function the plug-in exports. */
#define ODEX_EXPORT ODEX_EXTERN_C __attribute__((visibility("default")))

/* The texts of the order's fields. */
#define ODEX_SIDE_BUY "BUY"
#define ODEX_SIDE_SELL "SELL"
#define ODEX_SIDE_SHORT "SHORT"
#define ODEX_TYPE_LIMIT "LIMIT"
#define ODEX_TYPE_MARKET "MARKET"
#define ODEX_MODE_FULL_AUTO "FULL AUTO"
#define ODEX_MODE_SEMI_AUTO "SEMI AUTO"
#define ODEX_MODE_MANUAL "MANUAL"

/* Field sizes, each with room for the terminating NUL. */
#define ODEX_CLIENT_NAME_SIZE 20
#define ODEX_ACCOUNT_SIZE 50
#define ODEX_SYMBOL_SIZE 32
#define ODEX_SIDE_SIZE 8
#define ODEX_TYPE_SIZE 8
#define ODEX_MODE_SIZE 12

/*
 * One order as MakeOrder receives it, for plug-ins that keep orders (for example in a queue
 * for a worker thread). Veltrix itself passes the seven values as separate arguments; fill a
 * record with OdexFillOrder. Longer texts are cut to the field size minus one; the record
 * then tells it through `truncated`.
 */
typedef struct OdexOrder {
  char symbol[ODEX_SYMBOL_SIZE];
  char side[ODEX_SIDE_SIZE];
  int32_t quantity;
  char orderType[ODEX_TYPE_SIZE];
  float price;
  char mode[ODEX_MODE_SIZE];
  char account[ODEX_ACCOUNT_SIZE];
  int32_t truncated; /* non-zero when some text did not fit its field */
} OdexOrder;

/* Copies `text` (null counts as empty) into a field of `size` bytes; returns 1 when it was
   cut. */
static inline int OdexCopyField(char* field, int size, const char* text) {
  int i = 0;
  if (text != 0) {
    for (; i < size - 1 && text[i] != '\0'; ++i) field[i] = text[i];
  }
  field[i] = '\0';
  return text != 0 && text[i] != '\0';
}

static inline void OdexFillOrder(OdexOrder* order, const char* symbol, const char* side,
                                 int32_t quantity, const char* orderType, float price,
                                 const char* mode, const char* account) {
  int cut = 0;
  cut |= OdexCopyField(order->symbol, ODEX_SYMBOL_SIZE, symbol);
  cut |= OdexCopyField(order->side, ODEX_SIDE_SIZE, side);
  order->quantity = quantity;
  cut |= OdexCopyField(order->orderType, ODEX_TYPE_SIZE, orderType);
  order->price = price;
  cut |= OdexCopyField(order->mode, ODEX_MODE_SIZE, mode);
  cut |= OdexCopyField(order->account, ODEX_ACCOUNT_SIZE, account);
  order->truncated = cut;
}

/* The four entry points as Veltrix looks them up. */
typedef const char*(ODEX_CALL* OdexGetClientVersionFn)(void);
typedef const char*(ODEX_CALL* OdexGetClientNameFn)(void);
typedef void(ODEX_CALL* OdexSetupClientFn)(void);
typedef void(ODEX_CALL* OdexMakeOrderFn)(const char* symbol, const char* side, int32_t quantity,
                                         const char* orderType, float price, const char* mode,
                                         const char* account);

/* The optional export (see above) and the clock it is given. */
typedef int32_t(ODEX_CALL* OdexMarketClockFn)(void);
typedef void(ODEX_CALL* OdexSetMarketClockFn)(OdexMarketClockFn clock);

/* The exports' names. */
#define ODEX_GET_CLIENT_VERSION "GetClientVersion"
#define ODEX_GET_CLIENT_NAME "GetClientName"
#define ODEX_SETUP_CLIENT "SetupClient"
#define ODEX_MAKE_ORDER "MakeOrder"
#define ODEX_SET_MARKET_CLOCK "SetMarketClock"

#endif /* VELTRIX_ODEXAPI_H */
