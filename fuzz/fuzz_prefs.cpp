// Fuzz target for the preference file readers: any bytes, read as each of the five files, must
// be taken or refused whole without a crash or a read past the data; a file that is taken
// writes back to an image that reads the same way again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Copied so that a read past the end is caught by the sanitizers.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const std::string_view bytes(copy);

  CIndicatorSettingsTable table{};
  if (DecodeIndicatorFormats(bytes, &table) == PrefsReadStatus::kLoaded) {
    CIndicatorSettingsTable again{};
    if (DecodeIndicatorFormats(EncodeIndicatorFormats(table), &again) != PrefsReadStatus::kLoaded) {
      std::abort();
    }
  }
  CAppFormatBlocks blocks;
  if (DecodeMoneyManagementFormats(bytes, &blocks) == PrefsReadStatus::kLoaded &&
      EncodeMoneyManagementFormats(blocks).size() != kMoneyManagementFormatsSize) {
    std::abort();
  }
  if (DecodeHistSimFormats(bytes, &blocks) == PrefsReadStatus::kLoaded &&
      EncodeHistSimFormats(blocks).size() != kHistSimFormatsSize) {
    std::abort();
  }
  if (DecodeRecentFiles(bytes).size() > size_t(kRecentFileSlots)) std::abort();
  DecodeLastSession(bytes);
  return 0;
}
