// CInfoPanel: the small floating window that shows everything known about a clicked bar. A
// borderless tool window over the main window: a text box that fills it (the bar's rich text,
// shown as HTML), a pin box and a close button in its top-right corner, and a pale yellow cross
// hatch behind the text. Holding the left button on the panel drags it. While pinned it stays
// where it is and stays visible; the close button unpins and hides it. Made once, on first use,
// and kept until exit. User-interface thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>

class QCheckBox;
class QTextBrowser;
class QToolButton;

inline constexpr const char* kInfoPanelTitle = "Info";
// The panel's background: a diagonal cross hatch in (255, 255, 153).
inline constexpr QRgb kInfoHatchColour = 0xFFFFFF99;

class CInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CInfoPanel(QWidget* parent = nullptr);

  // Shows the rich text `rtf` (converted to HTML) and fits the panel to it.
  void SetText(const std::string& rtf);
  // What the text box shows, as plain text.
  QString PlainText() const;
  bool Pinned() const;
  void SetPinned(bool pinned);
  // Moves the panel so that a click at the screen point `click` shows it beside the click,
  // inside the desktop; nothing moves while it is pinned.
  void PlaceAt(QPoint click);

  QCheckBox* PinBox() const { return m_pin; }
  QToolButton* CloseButton() const { return m_close; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdatePinPicture();

  QTextBrowser* m_text = nullptr;
  QCheckBox* m_pin = nullptr;
  QToolButton* m_close = nullptr;
  // Where the left button went down on the panel, while it is held.
  QPoint m_dragFrom{-1, -1};
};
