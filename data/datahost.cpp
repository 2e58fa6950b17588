/*
 * Holds the process-wide data host, falling back to a default that ignores every request.
 */
#include "data/datahost.h"

namespace {

IDataHost g_defaultHost;
IDataHost* g_host = &g_defaultHost;

}  // namespace

void SetDataHost(IDataHost* host) {
  g_host = host ? host : &g_defaultHost;
}

IDataHost& DataHost() {
  return *g_host;
}
