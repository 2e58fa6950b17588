// An indicator that computes nothing: stands in for a kind whose computation is not built.
#pragma once

#include <memory>
#include <string>

#include "indicators/indicator.h"

class CPlaceholderIndicator final : public CIndicatorOf<CIndicatorBar> {
 public:
  using CIndicatorOf::CIndicatorOf;
  void UpdateFrom(int index) override {}
};

inline std::unique_ptr<CIndicator> MakePlaceholder(std::string name, CBarSet* barSet) {
  return std::make_unique<CPlaceholderIndicator>(std::move(name), barSet);
}
