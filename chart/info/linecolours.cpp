/*
 * Keeps the line colour list in a function-local constant array and maps a colour back to its
 * one-based position in that list.
 */
#include "chart/info/linecolours.h"

const std::array<uint32_t, kLineColourCount>& LineColours() {
  static constexpr std::array<uint32_t, kLineColourCount> kColours = {
      RgbColour(0, 255, 0),    RgbColour(255, 255, 0),   RgbColour(255, 0, 0),
      RgbColour(255, 0, 255),  RgbColour(255, 255, 255), RgbColour(0, 255, 255),
      RgbColour(0, 0, 255),    RgbColour(2, 119, 11),    RgbColour(128, 0, 255),
      RgbColour(254, 115, 16), RgbColour(0, 0, 0),       RgbColour(0, 255, 0),
  };
  return kColours;
}

int LineColourNumber(uint32_t colour) {
  const auto& colours = LineColours();
  for (int k = 0; k < kLineColourCount; ++k) {
    // The top byte is masked off before comparing, so 0xFF00FF00 matches green at position 0 and
    // gives 1. The second green, at position 11, is never reached.
    if (colours[k] == (colour & 0xFFFFFF)) return k + 1;
  }
  return 0;
}
