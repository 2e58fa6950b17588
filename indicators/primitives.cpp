// Stub: the binding is being built.
#include "indicators/primitives.h"

const char* const kInstallationProblemText = "";
namespace {
CPrimitiveTable g_table{};
bool g_bound = false;
}  // namespace
bool BindPrimitives(const std::string& libraryPath) {
  return false;
}
bool PrimitivesBound() {
  return g_bound;
}
const CPrimitiveTable& Prims() {
  return g_table;
}
