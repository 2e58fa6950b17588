// Where the info panel goes when a click in a chart shows it: at the click point, flipped to
// the left of it or above it when it would run past the right or bottom edge of the desktop,
// and pushed back when the flip took it past the left or top edge. Plain geometry in screen
// pixels; any thread.
#pragma once

struct CInfoRect {
  int left = 0;
  int top = 0;
  int right = 0;   // one past the last column
  int bottom = 0;  // one past the last row
};

struct CInfoPoint {
  int x = 0;
  int y = 0;
  bool operator==(const CInfoPoint&) const = default;
};

// The top-left corner of a panel of `width` × `height` shown for a click at `click` on a
// desktop `desktop`. The panel is not moved at all while it is pinned: the caller keeps it
// where it is.
CInfoPoint PlaceInfoPanel(CInfoPoint click, int width, int height, const CInfoRect& desktop);
