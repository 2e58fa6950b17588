/*
 * Builds the modeless window and recomputes its list whenever a slider, the sorting choice or the
 * served chart changes. Each recomputation clears the list, reads the current settings back from
 * the controls and asks the stored source for the chart. It fills the list only when both the bar
 * set and the Veltrix2 indicator are present, with one row per level from ComputeSrDistribution.
 * Each row keeps the full line FormatSrLevel makes in its user data, and Lines returns those lines
 * so the window can be compared with the command-line tool. Release drops the source, so later
 * control changes only clear the list and update the value labels.
 */
#include "tools/ui/srdistdlg.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/localtime.h"

namespace {

QSlider* MakeSlider(int low, int high, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(low, high);
  // Starting at the low end matches the CSrSettings defaults, kSrBarsBackMin and kSrDegreeMin, so
  // Settings() agrees with a default CSrSettings before anything is moved.
  slider->setValue(low);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  return slider;
}

}  // namespace

CSrDistributionDlg::CSrDistributionDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(kSrCaption);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  m_barsBack = MakeSlider(kSrBarsBackMin, kSrBarsBackMax, this);
  m_degree = MakeSlider(kSrDegreeMin, kSrDegreeMax, this);
  m_barsBack->setTickInterval(10);
  m_barsBackText = new QLabel(this);
  m_degreeText = new QLabel(this);
  grid->addWidget(new QLabel("Bars Back:", this), 0, 0);
  grid->addWidget(m_barsBack, 0, 1);
  grid->addWidget(m_barsBackText, 0, 2);
  grid->addWidget(new QLabel("Degree:", this), 1, 0);
  grid->addWidget(m_degree, 1, 1);
  grid->addWidget(m_degreeText, 1, 2);
  layout->addLayout(grid);
  auto* order = new QHBoxLayout();
  m_byPrice = new QRadioButton("By Price", this);
  m_byTime = new QRadioButton("By Time", this);
  m_byPrice->setChecked(true);
  order->addWidget(m_byPrice);
  order->addWidget(m_byTime);
  order->addStretch();
  layout->addLayout(order);
  m_list = new QTreeWidget(this);
  m_list->setRootIsDecorated(false);
  m_list->setColumnCount(3);
  m_list->setHeaderLabels({kSrHeadings[0], kSrHeadings[1], kSrHeadings[2]});
  m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_list->setMinimumSize(360, 260);
  layout->addWidget(m_list);

  connect(m_barsBack, &QSlider::valueChanged, this, &CSrDistributionDlg::Recompute);
  connect(m_degree, &QSlider::valueChanged, this, &CSrDistributionDlg::Recompute);
  // The two buttons are exclusive, so checking either one toggles By Price on or off; this one
  // connection covers both choices.
  connect(m_byPrice, &QRadioButton::toggled, this, &CSrDistributionDlg::Recompute);
  // With no source served yet, this only clears the list and writes the starting slider values
  // into the labels.
  Recompute();
}

void CSrDistributionDlg::Serve(SrChartSource source) {
  m_source = std::move(source);
  Recompute();
}

void CSrDistributionDlg::Release() {
  m_source = nullptr;
  m_list->clear();
  hide();
}

CSrSettings CSrDistributionDlg::Settings() const {
  CSrSettings settings;
  settings.barsBack = m_barsBack->value();
  settings.degree = m_degree->value();
  settings.order = m_byTime->isChecked() ? SrOrder::kByTime : SrOrder::kByPrice;
  return settings;
}

void CSrDistributionDlg::Recompute() {
  m_list->clear();
  const CSrSettings settings = Settings();
  // The source is asked anew on every recomputation, so a chart that went away yields nulls and
  // leaves the list empty instead of being read.
  const CSrChart chart = m_source ? m_source() : CSrChart();
  if (chart.set && chart.veltrix2) {
    QList<QTreeWidgetItem*> items;
    for (const CSrLevel& level : ComputeSrDistribution(*chart.set, *chart.veltrix2, settings)) {
      auto* item = new QTreeWidgetItem(
          {QString::number(level.degree), QString::asprintf("%.4f", level.price),
           QString::fromStdString(FormatLocalTime(level.time, "%m/%d/%y %H:%M"))});
      item->setData(0, Qt::UserRole, QString::fromStdString(FormatSrLevel(level)));
      items.push_back(item);
    }
    m_list->addTopLevelItems(items);
  }
  // The value labels follow the sliders even when no chart is served.
  m_barsBackText->setText(QString::number(settings.barsBack));
  m_degreeText->setText(QString::number(settings.degree));
}

std::vector<std::string> CSrDistributionDlg::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    lines.push_back(m_list->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString());
  }
  return lines;
}
