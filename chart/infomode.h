// CInfoMode: the application's info mode and its panel. While info mode is on, a left click on a
// bar of a chart makes that chart view the info view, builds the bar's text and shows the info
// panel at the click; the panel follows new bars when the clicked bar was the newest, and stays
// on its bar otherwise. A move without a button hides the panel unless it is pinned; a move with
// the left button held clicks again, so the panel follows the mouse. Leaving info mode closes
// the panel.
//
// One per program (the main window's), reached by the chart views through their chart context;
// the panel is made on first use and kept until exit. User-interface thread only.
#pragma once

#include <QPoint>
#include <QPointer>
#include <memory>
#include <string>

class CInfoPanel;
class CVeltrixView;
class QWidget;

class CInfoMode {
 public:
  // `panelParent` (may be null) is the window the panel floats over.
  explicit CInfoMode(QWidget* panelParent = nullptr);
  ~CInfoMode();
  CInfoMode(const CInfoMode&) = delete;
  CInfoMode& operator=(const CInfoMode&) = delete;

  bool On() const { return m_on; }
  // Switching on makes the panel (once) and forgets the last text; switching off closes the
  // panel.
  void SetOn(bool on);

  // A left click on bar `index` of `view` at the screen point `global` (in info mode only).
  void OnClick(CVeltrixView* view, int index, QPoint global);
  // The view's ShowBarInfo: rebuilds the text for bar `index` when info mode is on, `view` is the
  // info view, and either `explicitFlag` is set or the panel follows the newest bar.
  void ShowBarInfo(CVeltrixView* view, int index, bool explicitFlag);
  // A mouse move over a chart with no button held.
  void OnMoveWithoutButton();

  // --- state ---
  CInfoPanel* Panel() const { return m_panel.get(); }
  CVeltrixView* InfoView() const { return m_view; }
  int ShownBar() const { return m_shownBar; }
  bool FollowsNewest() const { return m_followNewest; }
  const std::string& LastText() const { return m_lastText; }

 private:
  void MakePanel();

  QWidget* m_panelParent;
  std::unique_ptr<CInfoPanel> m_panel;
  QPointer<CVeltrixView> m_view;
  int m_shownBar = -1;
  bool m_followNewest = false;
  bool m_on = false;
  std::string m_lastText;
};
