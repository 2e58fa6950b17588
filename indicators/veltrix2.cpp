// Stub: this kind is being built.
#include "indicators/kinds.h"
#include "indicators/placeholder.h"

std::unique_ptr<CIndicator> MakeVeltrix2(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
