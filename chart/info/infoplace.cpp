#include "chart/info/infoplace.h"

CInfoPoint PlaceInfoPanel(CInfoPoint click, int width, int height, const CInfoRect& desktop) {
  CInfoPoint at = click;
  if (at.x + width > desktop.right) at.x -= width;
  if (at.y + height > desktop.bottom) at.y -= height;
  // A panel wider or taller than the room on either side of the click goes back where it was.
  if (at.x < desktop.left) at.x += width;
  if (at.y < desktop.top) at.y += height;
  return at;
}
