#include "console/gui/settings/general_page.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "console/gui/gui_text.h"

namespace sn::console::gui {
namespace {

constexpr int kRemoteFolderText = 140;
constexpr int kConnectionErrorText = 145;

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QSpinBox* SpinBox(const char* name, int low, int high) {
  auto* box = Named(new QSpinBox, name);
  box->setRange(low, high);
  box->setFixedWidth(80);
  return box;
}

QFrame* Separator() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: rgb(222,232,232);");
  return line;
}

void SetItems(QComboBox* box, const std::vector<std::string>& items, int shown) {
  box->clear();
  for (const std::string& item : items) box->addItem(Qs(item));
  box->setCurrentIndex(shown);
}

}  // namespace

GeneralPage::GeneralPage(Session& session, GeneralPageEnvironment environment, QWidget* parent)
    : ConsolePage(parent), s_(session), env_(std::move(environment)) {
  setObjectName("Frame21");
  runner_ = new RequestRunner(this);
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setColumnStretch(1, 1);
  int row = 0;
  const auto wide = [&](QWidget* w) { grid->addWidget(w, row++, 0, 1, 3); };
  const auto folderRow = [&](QLabel* label, QLineEdit* edit, QToolButton* button) {
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(button, row++, 2);
    button->setText("...");
    connect(button, &QToolButton::clicked, this, [this, edit] { PickFolder(edit); });
  };

  autostart_ = Bound(Named(new QCheckBox, "CheckBox1"), 35);
  startWithConsole_ = Bound(Named(new QCheckBox, "CheckBox2"), 36);
  tray_ = Bound(Named(new QCheckBox, "CheckBox3"), 37);
  for (QWidget* w : {autostart_, startWithConsole_, tray_}) wide(w);
  wide(Separator());

  vbFormats_ = Named(new QComboBox, "ComboBox2");
  vaFormats_ = Named(new QComboBox, "ComboBox3");
  grid->addWidget(Bound(Named(new QLabel, "Label7"), 38), row, 0);
  grid->addWidget(vbFormats_, row++, 1, 1, 2);
  grid->addWidget(Bound(Named(new QLabel, "Label9"), 39), row, 0);
  grid->addWidget(vaFormats_, row++, 1, 1, 2);
  auto* comment = Bound(Named(new QGroupBox, "cxGroupBox1"), 41);
  minuteSize_ = Named(new QLabel, "Label5");
  (new QVBoxLayout(comment))->addWidget(minuteSize_);
  wide(comment);
  for (QComboBox* box : {vbFormats_, vaFormats_}) box->installEventFilter(this);
  connect(vbFormats_, &QComboBox::activated, this, [this] { ShowMinuteSize(true); });
  connect(vaFormats_, &QComboBox::activated, this, [this] { ShowMinuteSize(false); });
  wide(Separator());

  recFolder_ = Named(new QLineEdit, "Edit3");
  recFolderButton_ = Named(new QToolButton, "SpeedButton1");
  folderRow(Bound(Named(new QLabel, "Label3"), 40), recFolder_, recFolderButton_);
  useDb_ = Bound(Named(new QCheckBox, "CheckBox6"), 149);
  wide(useDb_);
  dbFolderLabel_ = Bound(Named(new QLabel, "Label2"), 150);
  dbFolder_ = Named(new QLineEdit, "Edit2");
  dbFolderButton_ = Named(new QToolButton, "SpeedButton3");
  folderRow(dbFolderLabel_, dbFolder_, dbFolderButton_);
  wide(Separator());

  // The buttons in the order of their number source: none, call accounting, tones, CTI.
  static constexpr const char* kSourceNames[] = {"RadioButton1", "RadioButton2", "RadioButton5",
                                                 "RadioButton6"};
  static constexpr int kSourceTexts[] = {43, 46, 44, 45};
  auto* sources = new QButtonGroup(this);
  for (int m = 0; m < 4; ++m) {
    sources_[m] = Bound(Named(new QRadioButton, kSourceNames[m]), kSourceTexts[m]);
    sources->addButton(sources_[m], m);
  }
  for (int m : {0, 2, 3, 1}) wide(sources_[m]);  // as the page shows them
  syncLabel_ = Bound(Named(new QLabel, "Label13"), 47);
  ctiKinds_ = Named(new QComboBox, "ComboBox1");
  SetItems(ctiKinds_, {"CO", "EXT"}, 0);
  forLabel_ = Bound(Named(new QLabel, "Label14"), 48);
  devices_ = Named(new QComboBox, "ComboBox4");
  auto* sync = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{syncLabel_, ctiKinds_, forLabel_, devices_})
    sync->addWidget(w);
  sync->addStretch();
  grid->addLayout(sync, row++, 0, 1, 3);
  connect(devices_, &QComboBox::activated, this, [this](int item) {
    if (!s_.deviceCtiKinds.empty()) ShowCtiKinds(item);
  });
  tariffLabel_ = Bound(Named(new QLabel, "Label6"), 49);
  tariffFolder_ = Named(new QLineEdit, "Edit6");
  tariffFolderButton_ = Named(new QToolButton, "SpeedButton2");
  folderRow(tariffLabel_, tariffFolder_, tariffFolderButton_);
  logging_ = Bound(Named(new QCheckBox, "CheckBox5"), 148);
  wide(logging_);
  wide(Separator());

  auto* filter = new QButtonGroup(this);
  recordAllBut_ = Bound(Named(new QRadioButton, "RadioButton3"), 50);
  recordOnly_ = Bound(Named(new QRadioButton, "RadioButton4"), 51);
  filter->addButton(recordAllBut_, 0);
  filter->addButton(recordOnly_, 1);
  excludeList_ = Named(new QLineEdit, "Edit7");
  includeList_ = Named(new QLineEdit, "Edit8");
  wide(recordAllBut_);
  wide(excludeList_);
  wide(recordOnly_);
  wide(includeList_);
  hiddenLabel_ = Bound(Named(new QLabel, "Label15"), 52);
  hiddenNumbers_ = Named(new QLineEdit, "Edit1");
  grid->addWidget(hiddenNumbers_, row, 0);
  grid->addWidget(hiddenLabel_, row++, 1, 1, 2);
  splitTransfers_ = Bound(Named(new QCheckBox, "CheckBox4"), 53);
  wide(splitTransfers_);
  wide(Separator());

  minLen_ = SpinBox("SpinEdit1", 0, 100000);
  keepDays_ = SpinBox("SpinEdit2", 0, 1000);
  sizeLimit_ = SpinBox("SpinEdit3", 1, 100);
  const std::pair<QSpinBox*, std::pair<const char*, int>> spins[] = {
      {minLen_, {"Label8", 54}}, {keepDays_, {"Label1", 55}}, {sizeLimit_, {"Label4", 56}}};
  for (const auto& [box, label] : spins) {
    grid->addWidget(box, row, 0);
    auto* text = Bound(Named(new QLabel, label.first), label.second);
    text->setWordWrap(true);
    grid->addWidget(text, row++, 1, 1, 2);
  }
  save_ = Bound(Named(new QPushButton, "cxButton1"), 57);
  save_->setFlat(true);
  save_->setStyleSheet("background-color: rgb(222,232,232); padding: 4px 16px;");
  grid->addWidget(save_, row++, 0);
  grid->setRowStretch(row, 1);
  connect(save_, &QPushButton::clicked, this, &GeneralPage::Save);

  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           sources_[0], sources_[1], sources_[2], sources_[3], recordAllBut_, recordOnly_, useDb_})
    connect(b, &QAbstractButton::toggled, this, &GeneralPage::ApplyEnableRule);

  auto* scroll = new QScrollArea;
  scroll->setObjectName("GeneralScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  ApplyTexts(s_);
  Fill();
}

void GeneralPage::ShowSession(const Session& session) {
  ApplyTexts(session);
  Fill();
}

void GeneralPage::ApplyTexts(const Session& session) {
  texts_.Apply(session);
}

void GeneralPage::Fill() {
  const GeneralPageValues p = PageValuesOf(s_);
  const GeneralSettings& g = p.general;
  recFolder_->setText(Qs(g.recFolder));
  tariffFolder_->setText(Qs(g.tariffFolder));
  excludeList_->setText(Qs(g.excludeList));
  includeList_->setText(Qs(g.includeList));
  minLen_->setValue(g.minLen);
  keepDays_->setValue(g.keepDays);
  sizeLimit_->setValue(g.sizeLimit);
  startWithConsole_->setChecked(p.startWithConsole);
  tray_->setChecked(p.trayOn);
  autostart_->setChecked(p.autostart);
  if (g.numberMode >= 0 && g.numberMode < 4)
    sources_[static_cast<size_t>(g.numberMode)]->setChecked(true);
  splitTransfers_->setChecked(g.splitTransfers);
  logging_->setChecked(g.logging);
  useDb_->setChecked(g.useDb);
  dbFolder_->setText(Qs(g.dbFolder));
  hiddenNumbers_->setText(Qs(g.hiddenNumbers));
  if (g.recFilter == 0) recordAllBut_->setChecked(true);
  if (g.recFilter == 1) recordOnly_->setChecked(true);
  ApplyEnableRule();

  devices_->clear();
  for (const std::string& serial : s_.deviceSerials) devices_->addItem(Qs(serial));
  devices_->setCurrentIndex(p.deviceItem);
  // The CO/EXT list is rebuilt for the first recorder, so a VC recorder chosen before does
  // not leave its single item behind.
  if (!s_.deviceCtiKinds.empty()) ShowCtiKinds(p.deviceItem);

  SetItems(vbFormats_, FormatListItems(s_.vbCodecs, true), p.vbFormatItem);
  SetItems(vaFormats_, FormatListItems(s_.vaCodecs, false), p.vaFormatItem);
  minuteSize_->clear();
  save_->setEnabled(s_.MayChangeSettings());
}

int GeneralPage::NumberMode() const {
  for (int m = 0; m < 4; ++m)
    if (sources_[static_cast<size_t>(m)]->isChecked()) return m;
  return 0;
}

void GeneralPage::ApplyEnableRule() {
  const GeneralPageEnables e = EnablesOf(NumberMode(),
                                         recordOnly_->isChecked()     ? 1
                                         : recordAllBut_->isChecked() ? 0
                                                                      : -1,
                                         useDb_->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{
           tariffLabel_, tariffFolder_, tariffFolderButton_, syncLabel_, ctiKinds_, forLabel_,
           devices_, recordAllBut_, recordOnly_, hiddenLabel_, hiddenNumbers_, logging_})
    w->setEnabled(e.numberSourceControls);
  splitTransfers_->setEnabled(e.splitTransfers);
  excludeList_->setEnabled(e.excludeList);
  includeList_->setEnabled(e.includeList);
  for (QWidget* w : std::initializer_list<QWidget*>{dbFolderLabel_, dbFolder_, dbFolderButton_})
    w->setEnabled(e.dbFolder);
}

void GeneralPage::ShowCtiKinds(int deviceItem) {
  if (deviceItem < 0 || deviceItem >= static_cast<int>(s_.deviceSerials.size())) return;
  SetItems(ctiKinds_, CtiKindItems(s_.deviceSerials[static_cast<size_t>(deviceItem)]),
           CtiKindItemOf(s_, deviceItem));
}

void GeneralPage::ShowMinuteSize(bool forVb) {
  const QComboBox* box = forVb ? vbFormats_ : vaFormats_;
  minuteSize_->setText(Qs(MinuteSizeLabel(s_, box->currentIndex(), forVb)));
}

bool GeneralPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == vbFormats_) ShowMinuteSize(true);
    if (watched == vaFormats_) ShowMinuteSize(false);
  }
  return ConsolePage::eventFilter(watched, event);
}

GeneralPageValues GeneralPage::Values() const {
  const auto text = [](const QLineEdit* e) { return e->text().trimmed().toStdString(); };
  GeneralPageValues p;
  p.autostart = autostart_->isChecked();
  p.startWithConsole = startWithConsole_->isChecked();
  p.trayOn = tray_->isChecked();
  GeneralSettings& g = p.general;
  g.recFolder = text(recFolder_);
  g.useDb = useDb_->isChecked();
  g.dbFolder = text(dbFolder_);
  g.minLen = minLen_->value();
  g.keepDays = keepDays_->value();
  g.sizeLimit = sizeLimit_->value();
  g.numberMode = NumberMode();
  g.splitTransfers = splitTransfers_->isChecked();
  g.logging = logging_->isChecked();
  g.hiddenNumbers = text(hiddenNumbers_);
  g.tariffFolder = text(tariffFolder_);
  g.recFilter = recordOnly_->isChecked() ? 1 : 0;
  g.excludeList = text(excludeList_);
  g.includeList = text(includeList_);
  p.vbFormatItem = vbFormats_->currentIndex();
  p.vaFormatItem = vaFormats_->currentIndex();
  p.deviceItem = devices_->currentIndex();
  p.syncSerial = devices_->currentText().toStdString();
  p.ctiKindItem = std::max(0, ctiKinds_->currentIndex());
  return p;
}

void GeneralPage::Save() {
  if (!s_.MayChangeSettings()) return;
  const GeneralPageValues page = Values();
  const SaveSettingsRequest request = SaveRequestOf(s_, page);
  const ServerAddress to = env_.server();
  runner_->Run([to, request] { SendRequest(to, request); },
               [this, page, request](bool ok) {
                 if (!ok) return env_.showMessage(this, Tx(s_, kConnectionErrorText));
                 ApplySave(s_, page, request);
               });
}

void GeneralPage::PickFolder(QLineEdit* edit) {
  // The folders are the server's: only a console on its machine can browse them.
  if (!s_.serverIsLocal) return env_.showMessage(this, Tx(s_, kRemoteFolderText));
  const QString folder = env_.chooseFolder(this);
  if (!folder.isEmpty()) edit->setText(folder);
}

}  // namespace sn::console::gui
