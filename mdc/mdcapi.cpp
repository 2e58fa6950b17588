// Placeholder until the client is in: every connection operation fails cleanly.
#include "mdc/mdcapi.h"

#include <cstdio>
#include <cstring>

extern "C" int MdcInitialize(int32_t requiredBuild, const MdcClientInfo* client,
                             MdcLibraryInfo* library) {
  if (library) {
    std::snprintf(library->version, sizeof library->version, "mdcapi build %d", MDCAPI_BUILD);
    library->build = MDCAPI_BUILD;
  }
  return requiredBuild > MDCAPI_BUILD ? MDCAPI_ERR_BUILD_TOO_OLD : MDCAPI_SUCCESS;
}
extern "C" void MdcRelease() {}
extern "C" int MdcSetProxy(const char*, int32_t, int32_t, const char*, const char*) {
  return MDCAPI_ERR_FAILED;
}
extern "C" int MdcOpenConnection(const char*, const char*, const char*, int32_t, MdcHandle* handle,
                                 int32_t, MdcNotifyFn, void*, int32_t) {
  if (handle) *handle = 0;
  return MDCAPI_ERR_FAILED;
}
extern "C" int MdcCloseConnection(MdcHandle) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcGetConnectionStatus(MdcHandle, int32_t*) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcGetMessageEx(MdcHandle, int32_t*, int32_t*, char*, int32_t*, void*, int32_t*) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcRequestBarData(MdcHandle, const char*, int32_t, int32_t, int32_t, int32_t,
                                 int32_t) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcRequestTicDataEx(MdcHandle, const char*, int32_t, int32_t, int32_t, int32_t) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcRequestHistData(MdcHandle, const char*, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcAddDMSymbol(MdcHandle, const char*, int32_t) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" int MdcRemoveDMSymbol(MdcHandle, const char*) {
  return MDCAPI_ERR_BAD_HANDLE;
}
extern "C" void MdcSetLogSink(MdcLogFn, void*) {}
