// The two fixed colour lists behind every colour picker of the program, and CColorCombo, the
// picker: a drop-down of colour swatches without text (the last entry of the line colour list
// says "default"). Colours are stored RGB values, red in the low byte. A stored colour list
// index is a position in one of the lists. User-interface thread only.
#pragma once

#include <QComboBox>
#include <cstdint>
#include <span>

// The line colour list: bar colours, plot colours, the info panel's colours.
inline constexpr uint32_t kLineColours[12] = {0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
                                              0xFFFFFF, 0xFFFF00, 0xFF0000, 0x0B7702,
                                              0xFF0080, 0x1073FE, 0x000000, 0x00FF00};
// The chart colour list: the four pickers of "Chart Format".
inline constexpr uint32_t kChartColours[17] = {
    0x000000, 0xFF0000, 0x800000, 0xFFFFFF, 0x000080, 0x0B7702, 0xE6E6E6, 0xCDCDCD, 0x666666,
    0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFF00, 0xFF0000, 0xFF0080, 0x1073FE};

enum class ColourList { Line, Chart };

class CColorCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CColorCombo(ColourList list, QWidget* parent = nullptr);

  // Selects `rgb`; a colour not in the list selects position 0.
  void SelectColour(uint32_t rgb);
  void SelectPosition(int position);
  // The selected colour, 0 when nothing is selected.
  uint32_t Colour() const;
  // The selected position, -1 when nothing is selected.
  int Position() const { return currentIndex(); }

 private:
  std::span<const uint32_t> m_colours;
};
