// The trade signal kinds are built with the trade signal; until then their indicators compute
// nothing.
#include "indicators/kinds.h"
#include "indicators/placeholder.h"

std::unique_ptr<CIndicator> MakeTradeSignal(std::string name, CBarSet* barSet) {
  return MakePlaceholder(std::move(name), barSet);
}
std::unique_ptr<CIndicator> MakeTradeSignal13(std::string name, CBarSet* barSet) {
  return MakePlaceholder(std::move(name), barSet);
}
