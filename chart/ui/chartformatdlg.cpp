/*
 * Shows the chart format in a dialog that edits a private copy. The constructor lays out the
 * controls, wires the buttons and calls Fill, which copies m_format into the controls. Store reads
 * the controls back into m_format and must succeed before OK closes the dialog or custom defaults
 * are saved. The two font buttons write straight into m_format, outside Fill and Store. The reset
 * buttons overwrite m_format and then refill the controls.
 */
#include "chart/ui/chartformatdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/kit/graph.h"
#include "chart/ui/colorcombo.h"
#include "gui/helpwindow.h"
#include "gui/msgdlg.h"

CChartFormatDlg::CChartFormatDlg(const CChartFormat& working, const CChartFormat& factory,
                                 std::string customDefaultsPath, QWidget* parent)
    : QDialog(parent),
      m_format(working),
      m_factory(factory),
      m_customPath(std::move(customDefaultsPath)) {
  setWindowTitle(kChartFormatCaption);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(kChartFormatScopeText));
  auto* grid = new QGridLayout;
  // The names follow the order of m_pickers, which Fill and Store index the same way (axis, grid,
  // background, splitter), and the pickers take grid rows 0 to 3.
  const char* names[4] = {"Axis Lines", "Grid Lines", "Background", "Splitter Bar"};
  for (int i = 0; i < 4; ++i) {
    m_pickers[i] = new CColorCombo(ColourList::Chart);
    grid->addWidget(new QLabel(names[i]), i, 0);
    grid->addWidget(m_pickers[i], i, 1);
  }
  m_showGrid = new QCheckBox("Show Grid");
  m_showStatus = new QCheckBox("Show Status Line");
  grid->addWidget(m_showGrid, 0, 2);
  grid->addWidget(m_showStatus, 1, 2);
  m_barSpacing = new QLineEdit;
  // The validator is parented to its edit and goes with it; QIntValidator without a range still
  // lets a minus sign or an empty field through, so Store checks the width itself.
  m_barSpacing->setValidator(new QIntValidator(m_barSpacing));
  m_maxBarWidth = new QLineEdit;
  m_maxBarWidth->setValidator(new QIntValidator(m_maxBarWidth));
  grid->addWidget(new QLabel("Bar Spacing (1-180)"), 4, 0);
  grid->addWidget(m_barSpacing, 4, 1);
  grid->addWidget(new QLabel("Max. Bar Width"), 5, 0);
  grid->addWidget(m_maxBarWidth, 5, 1);
  grid->addWidget(new QLabel("0 for autmatic"), 5, 2);
  auto* labelFont = new QPushButton("Label Font");
  auto* statusFont = new QPushButton("Status Font");
  grid->addWidget(labelFont, 2, 2);
  grid->addWidget(statusFont, 3, 2);
  top->addLayout(grid);

  auto* defaults = new QGridLayout;
  auto* factoryButton = new QPushButton("Reset to Veltrix Defaults");
  auto* saveCustom = new QPushButton("Save As Custom Defaults");
  auto* resetCustom = new QPushButton("Reset to Custom Defaults");
  auto* deleteCustom = new QPushButton("Delete Custom Defaults");
  defaults->addWidget(factoryButton, 0, 0);
  defaults->addWidget(saveCustom, 0, 1);
  defaults->addWidget(resetCustom, 1, 0);
  defaults->addWidget(deleteCustom, 1, 1);
  top->addLayout(defaults);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Help);
  top->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CChartFormatDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChartFormatDlg::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [] { ShowHelpTopic(kChartFormatHelpTopic); });
  connect(labelFont, &QPushButton::clicked, this, [this] { ChooseFont(false); });
  connect(statusFont, &QPushButton::clicked, this, [this] { ChooseFont(true); });
  connect(factoryButton, &QPushButton::clicked, this, &CChartFormatDlg::ResetToFactory);
  connect(saveCustom, &QPushButton::clicked, this, &CChartFormatDlg::SaveAsCustom);
  connect(resetCustom, &QPushButton::clicked, this, &CChartFormatDlg::ResetToCustom);
  connect(deleteCustom, &QPushButton::clicked, this, &CChartFormatDlg::DeleteCustom);
  // Fill dereferences every picker, check box and edit, so it can only run once all of them exist.
  Fill();
}

// Pickers are set from the stored list positions, not from the RGB values; an index outside the
// list, such as 17 in the 17-entry chart list, selects position 0.
void CChartFormatDlg::Fill() {
  m_pickers[0]->SelectPosition(m_format.m_axisColourIndex);
  m_pickers[1]->SelectPosition(m_format.m_gridColourIndex);
  m_pickers[2]->SelectPosition(m_format.m_backgroundColourIndex);
  m_pickers[3]->SelectPosition(m_format.m_splitterColourIndex);
  m_showGrid->setChecked(m_format.m_showGrid != 0);
  m_showStatus->setChecked(m_format.m_showStatusLine != 0);
  m_barSpacing->setText(QString::number(m_format.m_barSpacing));
  m_maxBarWidth->setText(QString::number(m_format.m_maxBarWidth));
}

bool CChartFormatDlg::Store() {
  bool ok = false;
  const int width = m_maxBarWidth->text().toInt(&ok);
  // The width is checked before anything is written, so a refused value such as 1500, or an empty
  // field for which toInt reports failure, leaves m_format as it was.
  if (!ok || width < 0 || width > 1000) {
    CMessageDlg(kMaxBarWidthRangeText, this).Run();
    m_maxBarWidth->setFocus();
    return false;
  }
  struct CPick {
    uint32_t* colour;
    int32_t* index;
  };
  const CPick picks[4] = {{&m_format.m_axisColour, &m_format.m_axisColourIndex},
                          {&m_format.m_gridColour, &m_format.m_gridColourIndex},
                          {&m_format.m_backgroundColour, &m_format.m_backgroundColourIndex},
                          {&m_format.m_splitterColour, &m_format.m_splitterColourIndex}};
  // Each picker writes both its colour and its position; with nothing selected these are colour 0
  // and position -1.
  for (int i = 0; i < 4; ++i) {
    *picks[i].colour = m_pickers[i]->Colour();
    *picks[i].index = m_pickers[i]->Position();
  }
  m_format.m_showGrid = m_showGrid->isChecked() ? 1 : 0;
  m_format.m_showStatusLine = m_showStatus->isChecked() ? 1 : 0;
  // The label names 1 to 180; the value itself is taken as typed.
  m_format.m_barSpacing = m_barSpacing->text().toInt();
  m_format.m_maxBarWidth = width;
  return true;
}

void CChartFormatDlg::accept() {
  if (Store()) QDialog::accept();
}

// Works on the status font when `status` is true and on the label font otherwise, through
// references to the four matching fields; cancelling the font dialog leaves them untouched.
void CChartFormatDlg::ChooseFont(bool status) {
  std::string& face = status ? m_format.m_statusFace : m_format.m_labelFace;
  int32_t& size = status ? m_format.m_statusSize : m_format.m_labelSize;
  int32_t& bold = status ? m_format.m_statusBold : m_format.m_labelBold;
  int32_t& italic = status ? m_format.m_statusItalic : m_format.m_labelItalic;
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, KitFont(face, size, bold != 0, italic != 0), this);
  if (!ok) return;
  face = chosen.family().toStdString();
  // A font sized in pixels reports a point size of -1, and in that case the previous size is kept.
  size = chosen.pointSize() > 0 ? chosen.pointSize() : size;
  // Only a weight exactly equal to QFont::Bold stores 1.
  bold = chosen.weight() == QFont::Bold ? 1 : 0;
  italic = chosen.italic() ? 1 : 0;
}

// Every field is replaced, fonts included, and nothing is saved.
void CChartFormatDlg::ResetToFactory() {
  m_format = m_factory;
  Fill();
}

// Store runs first so the file holds what the controls show; when the width is refused, nothing is
// written.
void CChartFormatDlg::SaveAsCustom() {
  if (Store()) SaveCustomChartFormat(m_customPath, m_format);
}

// The controls are refilled only when the custom format was loaded.
void CChartFormatDlg::ResetToCustom() {
  if (ResetToCustomChartFormat(m_customPath, &m_format)) Fill();
}

// Only the file is removed; m_format and the controls keep their current values.
void CChartFormatDlg::DeleteCustom() {
  DeleteCustomChartFormat(m_customPath);
}
