/*
 * Runs the click-to-inspect info panel of chart views. SetOn switches the mode, OnClick picks a
 * view and bar and shows the panel at the click, ShowBarInfo refreshes the text, and
 * OnMoveWithoutButton hides an unpinned panel. The panel is made on first need and then kept. Only
 * the clicked view updates it, and calls without the explicit flag update it only after the newest
 * bar was clicked.
 */
#include "chart/infomode.h"

#include "chart/childframe.h"
#include "chart/info/infotext.h"
#include "chart/split.h"
#include "chart/ui/infopanel.h"
#include "chart/veltrixview.h"
#include "data/barset.h"

CInfoMode::CInfoMode(QWidget* panelParent) : m_panelParent(panelParent) {}

CInfoMode::~CInfoMode() = default;

void CInfoMode::MakePanel() {
  if (!m_panel) m_panel = std::make_unique<CInfoPanel>(m_panelParent);
}

void CInfoMode::SetOn(bool on) {
  m_on = on;
  if (on) {
    MakePanel();
    // Clearing the last text makes the next ShowBarInfo send its text even if it has not changed.
    m_lastText.clear();
    return;
  }
  if (m_panel) {
    m_panel->SetPinned(false);
    m_panel->hide();
  }
  m_view = nullptr;
  m_followNewest = false;
}

void CInfoMode::OnClick(CVeltrixView* view, int index, QPoint global) {
  if (!m_on || view == nullptr) return;
  const CBarSet* set = view->Split()->BarSet();
  if (set == nullptr || index < 0 || index >= set->GetCount()) return;
  MakePanel();
  m_view = view;
  // Clicking the newest bar lets later calls without the explicit flag follow new bars.
  m_followNewest = index == set->GetCount() - 1;
  ShowBarInfo(view, index, true);
  m_panel->PlaceAt(global);
  m_panel->show();
}

void CInfoMode::ShowBarInfo(CVeltrixView* view, int index, bool explicitFlag) {
  if (!m_on || view == nullptr || view != m_view || !(explicitFlag || m_followNewest)) return;
  CSplit* split = view->Split();
  const CInfoChart chart{view->Request().m_symbol, split->BarSet(), &split->m_indicatorSettings};
  std::string text = BuildInfoText(chart, index);
  if (text.empty()) return;
  // The bar is recorded even when its text is unchanged, but the panel is only given text that
  // differs.
  m_shownBar = index;
  if (text == m_lastText) return;
  m_lastText = std::move(text);
  MakePanel();
  m_panel->SetText(m_lastText);
}

void CInfoMode::OnMoveWithoutButton() {
  if (!m_on || !m_panel || m_panel->Pinned()) return;
  m_panel->hide();
}
