/*
 * Gives dialogs a caption, a font and an OK and cancel pair whose texts can be replaced when the
 * language changes.
 */
#include "console/gui/texted_dialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "console/gui/gui_text.h"

namespace sn::console::gui {

TextedDialog::TextedDialog(const char* name, const QString& caption, int captionText,
                           QWidget* parent)
    : QDialog(parent), captionText_(captionText) {
  setObjectName(name);
  setWindowTitle(caption);
  setFont(QFont("Tahoma", 8));
}

// The given captions show until ApplyTexts replaces them by index. accept and reject are virtual,
// so a subclass's override runs on the click.
void TextedDialog::AddOkCancel(QGridLayout* grid, int row, const QString& ok, int okText,
                               const QString& cancel, int cancelText, int cancelColumn) {
  auto* okButton = Bound(new QPushButton(ok), okText);
  auto* cancelButton = Bound(new QPushButton(cancel), cancelText);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  grid->addWidget(okButton, row, 0);
  grid->addWidget(cancelButton, row, cancelColumn);
}

void TextedDialog::ApplyTexts(const Session& s) {
  // A negative index keeps the caption given to the constructor.
  if (captionText_ >= 0) setWindowTitle(Tx(s, captionText_));
  texts_.Apply(s);
}

}  // namespace sn::console::gui
