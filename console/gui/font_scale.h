#pragma once
#include <QFont>
#include <QSize>
#include <QStringList>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QWidget;

namespace sn::console::gui {

// The windows' pixel sizes are those of an 8-point reference font; this turns them into sizes
// for the font in use, keeping their proportions, and widens a size further where a text it
// has to show would be cut.
class FontScale {
 public:
  explicit FontScale(const QFont& font);

  int Width(int referencePixels) const;
  int Height(int referencePixels) const;
  QSize Size(int referenceWidth, int referenceHeight) const;

 private:
  double x_ = 1;
  double y_ = 1;
};

// Fixes `window`'s size at its reference size scaled by its font, or at what its layout needs
// for its texts when that is more; called again when the texts change.
void FitFixedSize(QWidget* window, int referenceWidth, int referenceHeight);

// What a cell of `view` needs for `text` on one line: the text and the item's margins.
int CellWidthFor(const QAbstractItemView* view, const QString& text);
// What a section of `header` needs for `text` with a sort arrow beside it.
int HeaderWidthFor(const QHeaderView* header, const QString& text);

// Column widths of a grid: each reference width scaled by the view's font and widened to fit
// its header (with room for a sort arrow) and its sample cells; `samples` holds, per column,
// the widest texts its cells take (may be shorter than the columns). Returns the widths (a
// stretched last section may show wider).
std::vector<int> FitColumns(QAbstractItemView* view, QHeaderView* header,
                            const int* referenceWidths, int columns,
                            const QList<QStringList>& samples);

}  // namespace sn::console::gui
