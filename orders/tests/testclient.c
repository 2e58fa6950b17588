/* A configurable order client for the loading and dispatch tests, in plain C against the public
   header. Each build picks its version text, its name, an identity and the exports it leaves
   out. MakeOrder appends one line per call to the file named by ODEX_TEST_LOG. */
#include <stdio.h>
#include <stdlib.h>

#include "orders/odexapi.h"

#ifndef CLIENT_VERSION
#define CLIENT_VERSION ODEX_API_VERSION
#endif
#ifndef CLIENT_NAME
#define CLIENT_NAME "Test Client"
#endif
#ifndef CLIENT_ID
#define CLIENT_ID "test"
#endif

#ifndef OMIT_GET_CLIENT_VERSION
ODEX_EXPORT const char* ODEX_CALL GetClientVersion(void) {
  return CLIENT_VERSION;
}
#endif

#ifndef OMIT_GET_CLIENT_NAME
ODEX_EXPORT const char* ODEX_CALL GetClientName(void) {
  return CLIENT_NAME;
}
#endif

#ifndef OMIT_SETUP_CLIENT
ODEX_EXPORT void ODEX_CALL SetupClient(void) {
  const char* path = getenv("ODEX_TEST_LOG");
  FILE* log = path != NULL ? fopen(path, "a") : NULL;
  if (log != NULL) {
    fprintf(log, "%s|setup\n", CLIENT_ID);
    fclose(log);
  }
}
#endif

#ifndef OMIT_MAKE_ORDER
ODEX_EXPORT void ODEX_CALL MakeOrder(const char* symbol, const char* side, int32_t quantity,
                                     const char* orderType, float price, const char* mode,
                                     const char* account) {
  OdexOrder order;
  const char* path = getenv("ODEX_TEST_LOG");
  FILE* log = path != NULL ? fopen(path, "a") : NULL;
  OdexFillOrder(&order, symbol, side, quantity, orderType, price, mode, account);
  if (log != NULL) {
    fprintf(log, "%s|%s|%s|%d|%s|%.4f|%s|%s\n", CLIENT_ID, order.symbol, order.side,
            (int)order.quantity, order.orderType, (double)order.price, order.mode, order.account);
    fclose(log);
  }
}
#endif
