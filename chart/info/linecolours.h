// The line colour list: the twelve fixed colours that plot colours, bar colours and the info
// panel's colour table are chosen from. A colour is 24-bit RGB with red in the low byte.
// Read-only; any thread.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kLineColourCount = 12;

// The list in its fixed order. Position 11 repeats green (the picker draws "default" over it).
const std::array<uint32_t, kLineColourCount>& LineColours();

// The colour number of `colour` in a text whose colour table is the line colour list: its first
// position in the list plus one, or 0 (the default colour) when the list does not hold it.
int LineColourNumber(uint32_t colour);

// The colour made from its three components.
constexpr uint32_t RgbColour(int red, int green, int blue) {
  return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue) << 16;
}
