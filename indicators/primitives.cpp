#include "indicators/primitives.h"

#include <dlfcn.h>

#include <atomic>
#include <type_traits>

#include "base/fileio.h"
#include "base/log.h"
#include "base/prompts.h"
#include "sigcalc/sigcalc.h"

const char* const kInstallationProblemText =
    "A problem occurred while initialising the Veltrix indicator functions.\n"
    "Please check that the program's library files are correctly installed.\n"
    "Veltrix cannot be operated until this problem is corrected.";

namespace {

// The log lines of a failed binding.
constexpr const char* kUnableToLoad = "unable to load sigcalc.DLL";
constexpr const char* kUnableToGetFunction = "unable to get function %s";

// Stores a looked-up address in its table entry. The entry's type must be the library's own
// signature, or every call through it would pass its arguments in the wrong registers.
template <auto Slot, typename Declared>
void Store(CPrimitiveTable& table, void* address) {
  using Entry = std::remove_reference_t<decltype(table.*Slot)>;
  static_assert(std::is_same_v<Entry, Declared>, "table entry differs from the export");
  table.*Slot = reinterpret_cast<Entry>(address);
}

struct CBinding {
  const char* name;
  void (*store)(CPrimitiveTable&, void*);
};

// The exports in the order they are bound and checked.
constexpr CBinding kBindingOrder[] = {
    {"KOVERAT", Store<&CPrimitiveTable::KOVERAT, decltype(&::KOVERAT)>},
    {"KOVEJES", Store<&CPrimitiveTable::KOVEJES, decltype(&::KOVEJES)>},
    {"KOVEMAS101", Store<&CPrimitiveTable::KOVEMAS101, decltype(&::KOVEMAS101)>},
    {"KOVEMAS102", Store<&CPrimitiveTable::KOVEMAS102, decltype(&::KOVEMAS102)>},
    {"KOVECON131", Store<&CPrimitiveTable::KOVECON131, decltype(&::KOVECON131)>},
    {"KOVECON141", Store<&CPrimitiveTable::KOVECON141, decltype(&::KOVECON141)>},
    {"KOVECON132", Store<&CPrimitiveTable::KOVECON132, decltype(&::KOVECON132)>},
    {"KOVECON142", Store<&CPrimitiveTable::KOVECON142, decltype(&::KOVECON142)>},
    {"BSTOP", Store<&CPrimitiveTable::BSTOP, decltype(&::BSTOP)>},
    {"SSTOP", Store<&CPrimitiveTable::SSTOP, decltype(&::SSTOP)>},
    {"KOVEBS105", Store<&CPrimitiveTable::KOVEBS105, decltype(&::KOVEBS105)>},
    {"KOVESS105", Store<&CPrimitiveTable::KOVESS105, decltype(&::KOVESS105)>},
    {"KOVEBS0", Store<&CPrimitiveTable::KOVEBS0, decltype(&::KOVEBS0)>},
    {"KOVESS0", Store<&CPrimitiveTable::KOVESS0, decltype(&::KOVESS0)>},
    {"KOVESIG101", Store<&CPrimitiveTable::KOVESIG101, decltype(&::KOVESIG101)>},
    {"KOVESIG102", Store<&CPrimitiveTable::KOVESIG102, decltype(&::KOVESIG102)>},
    {"KOVESIG103", Store<&CPrimitiveTable::KOVESIG103, decltype(&::KOVESIG103)>},
    {"KOVECM20", Store<&CPrimitiveTable::KOVECM20, decltype(&::KOVECM20)>},
    {"KOVECM21", Store<&CPrimitiveTable::KOVECM21, decltype(&::KOVECM21)>},
    {"KOVECM22", Store<&CPrimitiveTable::KOVECM22, decltype(&::KOVECM22)>},
    {"KOVECM02", Store<&CPrimitiveTable::KOVECM02, decltype(&::KOVECM02)>},
    {"KOVECM07", Store<&CPrimitiveTable::KOVECM07, decltype(&::KOVECM07)>},
    {"KOVECM08", Store<&CPrimitiveTable::KOVECM08, decltype(&::KOVECM08)>},
    {"KOVECM111", Store<&CPrimitiveTable::KOVECM111, decltype(&::KOVECM111)>},
    {"KOVECM121", Store<&CPrimitiveTable::KOVECM121, decltype(&::KOVECM121)>},
    {"KOVEBENTRY", Store<&CPrimitiveTable::KOVEBENTRY, decltype(&::KOVEBENTRY)>},
    {"KOVESENTRY", Store<&CPrimitiveTable::KOVESENTRY, decltype(&::KOVESENTRY)>},
};

// Fills `table` from `library` in binding order, stopping at the first missing export.
// Returns that export's name, or null when all were found.
const char* BindAll(void* library, CPrimitiveTable* table) {
  for (const CBinding& binding : kBindingOrder) {
    void* address = dlsym(library, binding.name);
    if (!address) return binding.name;
    binding.store(*table, address);
  }
  return nullptr;
}

// The library beside the program first, then wherever the normal search finds it.
void* OpenLibrary(const std::string& libraryPath) {
  const int mode = RTLD_NOW | RTLD_LOCAL;
  if (!libraryPath.empty()) return dlopen(libraryPath.c_str(), mode);
  const std::string folder = RunningProgramFolder();
  if (!folder.empty()) {
    const std::string beside = folder + "/" + kPrimitivesLibraryName;
    if (void* library = dlopen(beside.c_str(), mode)) return library;
  }
  return dlopen(kPrimitivesLibraryName, mode);
}

CPrimitiveTable g_table{};
std::atomic<bool> g_bound{false};

}  // namespace

bool BindPrimitives(const std::string& libraryPath) {
  if (libraryPath.empty() && g_bound.load(std::memory_order_acquire)) return true;

  void* library = OpenLibrary(libraryPath);
  if (!library) {
    LogPrintf("%s", kUnableToLoad);
    UserPrompts().ShowMessage(kInstallationProblemText);
    return false;
  }
  CPrimitiveTable table{};
  if (const char* missing = BindAll(library, &table)) {
    LogPrintf(kUnableToGetFunction, missing);
    dlclose(library);
    UserPrompts().ShowMessage(kInstallationProblemText);
    return false;
  }
  // The library stays loaded for the life of the process: the table points into it. The first
  // good table is kept, so code already calling through it never sees it change.
  if (!g_bound.load(std::memory_order_acquire)) {
    g_table = table;
    g_bound.store(true, std::memory_order_release);
  }
  return true;
}

bool PrimitivesBound() {
  return g_bound.load(std::memory_order_acquire);
}

const CPrimitiveTable& Prims() {
  return g_table;
}
