// Placing the info panel at a click point on the desktop.
#include "chart/info/infoplace.h"

#include <gtest/gtest.h>

namespace {

// Traced on 1920×1080: a 300-wide panel clicked at x 1621 would reach 1921, so it goes left to
// 1621−300 = 1321. At y 900 a 400-tall panel would pass 1080, so it goes up to 500.
TEST(InfoPlace, FlipsAtTheRightAndBottomEdgesAndBackWhenThatDoesNotFit) {
  const CInfoRect desktop{0, 0, 1920, 1080};
  // Each case carries its own desktop, so a desktop with a negative left edge can be checked.
  const struct {
    const char* what;
    CInfoPoint click;
    int width;
    int height;
    CInfoRect desktop;
    CInfoPoint at;
  } cases[] = {
      {"room on both sides: at the click", {100, 200}, 300, 400, desktop, {100, 200}},
      {"just fits to the right edge", {1620, 200}, 300, 400, desktop, {1620, 200}},
      {"past the right edge: left of the click", {1621, 200}, 300, 400, desktop, {1321, 200}},
      {"past the bottom: above the click", {100, 900}, 300, 400, desktop, {100, 500}},
      {"past both: up and left", {1800, 1000}, 300, 400, desktop, {1500, 600}},
      {"too wide for either side: back at the click", {200, 100}, 1800, 400, desktop, {200, 100}},
      {"too tall for either side: back at the click", {100, 300}, 300, 1000, desktop, {100, 300}},
      {"a desktop that does not start at 0",
       {-500, 50},
       300,
       400,
       {-1280, 0, 1920, 1080},
       {-500, 50}},
  };
  // The case's text names the failing case in the message.
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceInfoPanel(c.click, c.width, c.height, c.desktop), c.at) << c.what;
  }
}

}  // namespace
