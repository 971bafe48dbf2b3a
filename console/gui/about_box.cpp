#include "console/gui/about_box.h"

#include <QGridLayout>
#include <QPushButton>

#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"

namespace sn::console::gui {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("О программе");
  setAutoFillBackground(true);

  auto* icon = new QLabel;
  icon->setPixmap(LogoPicture(40));
  auto* product = new QLabel("Sonaro");
  product->setFont(QFont("Tahoma", 14, QFont::Bold));
  auto* version = new QLabel("Version 5.3");
  internetLabel_ = new QLabel("Internet:");
  mailLabel_ = new QLabel("E-Mail:");
  auto link = [](const QString& text) {
    auto* l = new ClickableLabel(text);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet("color: blue;");
    return l;
  };
  auto* web = link(kMakerWebAddress);
  web->setObjectName("Label1");
  auto* mail = link(kSupportMailAddress);
  mail->setObjectName("Label2");
  connect(web, &ClickableLabel::clicked, this, &AboutBox::webAddressClicked);
  connect(mail, &ClickableLabel::clicked, this, &AboutBox::mailAddressClicked);
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(product, 0, 1);
  grid->addWidget(version, 1, 1);
  grid->addWidget(internetLabel_, 2, 0);
  grid->addWidget(web, 2, 1);
  grid->addWidget(mailLabel_, 3, 0);
  grid->addWidget(mail, 3, 1);
  grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
  Fit();
}

void AboutBox::Fit() {
  FitFixedSize(this, 230, 200);
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(AboutBackground(size())));
  setPalette(pal);
}

void AboutBox::ApplyTexts(const Session& s) {
  setWindowTitle(Tx(s, 93));
  internetLabel_->setText(Tx(s, 94));
  mailLabel_->setText(Tx(s, 95));
  Fit();
}

}  // namespace sn::console::gui
