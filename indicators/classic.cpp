// Stub: the classic kinds are being built.
#include "indicators/kinds.h"
#include "indicators/placeholder.h"

std::unique_ptr<CIndicator> MakeMovingAverage(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeStochastic(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeVolume(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeExponentialAverage(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeMacd(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakePercentR(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeRsi(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeWeightedAverage(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeBollingerBands(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
std::unique_ptr<CIndicator> MakeSupportResistance(std::string n, CBarSet* s) {
  return MakePlaceholder(n, s);
}
