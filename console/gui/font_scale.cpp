#include "console/gui/font_scale.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>
#include <cmath>

namespace sn::console::gui {
namespace {

// The reference font's average character width and line height in pixels.
constexpr double kReferenceCharWidth = 5.0;
constexpr double kReferenceLineHeight = 13.0;

}  // namespace

FontScale::FontScale(const QFont& font) {
  const QFontMetrics metrics(font);
  x_ = std::max(1.0, metrics.averageCharWidth() / kReferenceCharWidth);
  y_ = std::max(1.0, metrics.height() / kReferenceLineHeight);
}

int FontScale::Width(int referencePixels) const {
  return static_cast<int>(std::lround(referencePixels * x_));
}

int FontScale::Height(int referencePixels) const {
  return static_cast<int>(std::lround(referencePixels * y_));
}

QSize FontScale::Size(int referenceWidth, int referenceHeight) const {
  return {Width(referenceWidth), Height(referenceHeight)};
}

void FitFixedSize(QWidget* window, int referenceWidth, int referenceHeight) {
  const QSize scaled = FontScale(window->font()).Size(referenceWidth, referenceHeight);
  // Free first, so that the layout tells what it needs rather than the old fixed size.
  window->setMinimumSize(0, 0);
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QSize need = window->sizeHint();
  if (window->layout() != nullptr) {
    window->layout()->invalidate();
    need = need.expandedTo(window->layout()->minimumSize());
  }
  window->setFixedSize(scaled.expandedTo(need));
}

int CellWidthFor(const QAbstractItemView* view, const QString& text) {
  // The item delegate keeps a focus-frame margin and one pixel on either side of the text.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return QFontMetrics(view->font()).horizontalAdvance(text) + 2 * margin + 2;
}

int HeaderWidthFor(const QHeaderView* header, const QString& text) {
  QStyleOptionHeader opt;
  opt.initFrom(header);
  opt.text = text;
  opt.sortIndicator = QStyleOptionHeader::SortDown;
  // A section of the current column is drawn bold: measured so, it fits either way.
  QFont bold = header->font();
  bold.setBold(true);
  opt.fontMetrics = QFontMetrics(bold);
  const QSize size =
      header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header);
  // The arrow is part of the text here, so that it shows however the style draws arrows.
  return size.width() + opt.fontMetrics.horizontalAdvance(QStringLiteral(" ▼")) + 2;
}

std::vector<int> FitColumns(QAbstractItemView* view, QHeaderView* header,
                            const int* referenceWidths, int columns,
                            const QList<QStringList>& samples) {
  std::vector<int> widths;
  const FontScale scale(view->font());
  QAbstractItemModel* model = view->model();
  for (int c = 0; c < columns; ++c) {
    int width = scale.Width(referenceWidths[c]);
    if (model != nullptr && c < model->columnCount()) {
      const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      width = std::max(width, HeaderWidthFor(header, title));
    }
    if (c < samples.size())
      for (const QString& s : samples[c]) width = std::max(width, CellWidthFor(view, s));
    header->resizeSection(c, width);
    widths.push_back(width);
  }
  return widths;
}

}  // namespace sn::console::gui
