#include "console/gui/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "console/gui/font_scale.h"
#include "console/gui/gui_text.h"
#include "console/gui/pictures.h"

namespace sn::console::gui {
namespace {

constexpr int kColumnWidth = 210;

QFont NavigationFont() {
  QFont f("Tahoma", 9);
  f.setUnderline(true);
  f.setBold(true);
  return f;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("MainWindow");
  setWindowTitle("SNConsole");
  setWindowIcon(LogoPicture(32));
  setFont(QFont("Tahoma", 8));
  const FontScale scale(font());
  QSize start = scale.Size(977, 595);
  if (const QScreen* shown = screen()) start = start.boundedTo(shown->availableSize());
  resize(start);
  setMinimumWidth(scale.Width(800));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* logo = new ClickableLabel;
  logo->setObjectName("Image1");
  logo->setPixmap(LogoPicture(64));
  connect(logo, &ClickableLabel::pressed, this, &MainWindow::logoPressed);
  product_ = new QLabel("Sonaro");
  product_->setObjectName("Label16");
  QFont productFont("Tahoma", 20, QFont::Bold);
  product_->setFont(productFont);
  QPalette productPal = product_->palette();
  productPal.setColor(QPalette::WindowText, QColor(208, 5, 0));
  product_->setPalette(productPal);
  auto* head = new QHBoxLayout;
  head->addWidget(logo);
  head->addWidget(product_);
  head->addWidget(new QLabel("_"));
  head->addStretch();
  column->addLayout(head);
  title0_ = new QLabel("ПО для");
  title1_ = new QLabel("работы с системами записи");
  title2_ = new QLabel("телефонных        разговоров");
  title0_->setObjectName("Label11");
  title1_->setObjectName("Label12");
  title2_->setObjectName("Label14");
  for (QLabel* l : {title0_, title1_, title2_}) column->addWidget(l);
  column->addSpacing(16);

  AddLink(Link::kDevices, column, "УСТРОЙСТВА/ЛИНИИ");
  AddLink(Link::kGeneral, column, "ОБЩИЕ ПАРАМЕТРЫ");
  AddLink(Link::kUsers, column, "ПОЛЬЗОВАТЕЛИ");
  column->addSpacing(8);
  AddLink(Link::kRecords, column, "ЗАПИСИ:");
  auto* records = new QVBoxLayout;
  records->setContentsMargins(16, 0, 0, 0);
  AddLink(Link::kNewQuery, records, "НОВЫЙ ЗАПРОС");
  AddLink(Link::kOpened, records, "ОТКРЫТЫЙ");
  column->addLayout(records);
  AddLink(Link::kReport, column, "ОТЧЕТ");
  column->addSpacing(8);
  AddLink(Link::kHelp, column, "ПОМОЩЬ");
  AddLink(Link::kAbout, column, "О ПРОГРАММЕ");
  column->addStretch();
  languageLabel_ = new QLabel("ЯЗЫК:");
  languageLabel_->setObjectName("Label2");
  languageList_ = new QComboBox;
  languageList_->setObjectName("cxComboBox1");
  column->addWidget(languageLabel_);
  column->addWidget(languageList_);
  connect(languageList_, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    if (!fillingLanguages_) emit languageChosen(name);
  });

  auto* right = new QVBoxLayout;
  devicesHeading_ = new QLabel("НАСТРОЙКИ УСТРОЙСТВ");
  devicesHeading_->setObjectName("Label10");
  devicesHeading_->setFont(QFont("Tahoma", 10, QFont::Bold));
  right->addWidget(devicesHeading_);
  pageArea_ = new QStackedWidget;
  pageArea_->setObjectName("PageArea");
  for (int i = 0; i < kPageCount; ++i) {
    pages_[i] = new ConsolePage;
    pageArea_->addWidget(pages_[i]);
  }
  right->addWidget(pageArea_, 1);

  column_ = new QWidget;
  column_->setObjectName("NavigationColumn");
  column_->setLayout(column);
  FitColumnWidth();
  auto* top = new QHBoxLayout(this);
  top->addWidget(column_);
  top->addLayout(right, 1);
  ShowPage(Page::kDevices);
}

void MainWindow::FitColumnWidth() {
  // The designed width in this font, or what the widest text of the column needs.
  column_->layout()->invalidate();
  column_->setFixedWidth(
      std::max(FontScale(font()).Width(kColumnWidth), column_->layout()->sizeHint().width()));
}

ClickableLabel* MainWindow::AddLink(Link which, QLayout* layout, const QString& text) {
  static const char* kNames[] = {"Label4", "Label13", "Label5", "Label1", "Label6",
                                 "Label7", "Label3",  "Label8", "Label9"};
  auto* label = new ClickableLabel(text);
  label->setObjectName(kNames[static_cast<int>(which)]);
  label->setFont(NavigationFont());
  links_[static_cast<int>(which)] = label;
  layout->addWidget(label);
  connect(label, &ClickableLabel::clicked, this, [this, which] { emit linkClicked(which); });
  return label;
}

void MainWindow::SetPage(Page which, ConsolePage* page) {
  const int i = static_cast<int>(which);
  const bool current = pageArea_->currentIndex() == i;
  QWidget* old = pages_[i];
  pageArea_->insertWidget(i, page);
  pageArea_->removeWidget(old);
  old->deleteLater();
  pages_[i] = page;
  if (current) pageArea_->setCurrentIndex(i);
}

void MainWindow::ShowPage(Page which) {
  pageArea_->setCurrentIndex(static_cast<int>(which));
  devicesHeading_->setVisible(which == Page::kDevices);
  // The link of the page in view is navy, the other page links black.
  static constexpr Link kPageLinks[kPageCount] = {Link::kDevices, Link::kGeneral, Link::kUsers,
                                                  Link::kRecords};
  const Link current = kPageLinks[static_cast<int>(which)];
  for (Link l :
       {Link::kDevices, Link::kGeneral, Link::kUsers, Link::kRecords, Link::kHelp, Link::kAbout}) {
    QPalette pal = link(l)->palette();
    pal.setColor(QPalette::WindowText, l == current ? kCurrentLinkColour : QColor(Qt::black));
    link(l)->setPalette(pal);
  }
}

QColor MainWindow::linkColour(Link which) const {
  return link(which)->palette().color(QPalette::Active, QPalette::WindowText);
}

MainWindow::Page MainWindow::currentPage() const {
  return static_cast<Page>(pageArea_->currentIndex());
}

void MainWindow::ApplyTexts(const Session& s) {
  title0_->setText(Tx(s, 0));
  title1_->setText(Tx(s, 108));
  title2_->setText(Tx(s, 109));
  static constexpr int kLinkTexts[] = {1, 2, 3, 4, 5, 6, 152, 7, 8};
  for (int i = 0; i < 9; ++i) links_[i]->setText(Tx(s, kLinkTexts[i]));
  languageLabel_->setText(Tx(s, 9));
  devicesHeading_->setText(Tx(s, 16));
  fillingLanguages_ = true;
  if (languageList_->count() != static_cast<int>(s.languages.size())) {
    languageList_->clear();
    for (const Language& lan : s.languages) languageList_->addItem(Qs(lan.name));
  }
  languageList_->setCurrentIndex(s.currentLanguage);
  fillingLanguages_ = false;
  for (ConsolePage* p : pages_) p->ApplyTexts(s);
  FitColumnWidth();
}

void MainWindow::ShowSession(const Session& s) {
  link(Link::kGeneral)->setEnabled(s.MayChangeSettings());
  link(Link::kUsers)->setEnabled(s.MayChangeSettings());
  link(Link::kReport)->setEnabled(s.numberMode == 3);
  ApplyTexts(s);
  for (ConsolePage* p : pages_) p->ShowSession(s);
  ShowPage(Page::kDevices);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  event->accept();
}

}  // namespace sn::console::gui
