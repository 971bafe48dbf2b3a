#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <array>
#include <functional>

#include "console/gui/console_page.h"
#include "console/gui/request_runner.h"
#include "console/gui/text_bindings.h"
#include "console/server_requests.h"
#include "console/settings/general_parameters.h"

namespace sn::console::gui {

struct GeneralPageEnvironment {
  std::function<ServerAddress()> server;
  std::function<void(QWidget*, const QString&)> showMessage;
  // The folder picker; an empty text when the operator cancels.
  std::function<QString(QWidget* parent)> chooseFolder;
};

// The general parameters page: the session's system-wide settings, storage formats and
// launcher options, filled from the session each time it is opened and sent back whole with
// "b". The session follows once the request went.
class GeneralPage : public ConsolePage {
  Q_OBJECT
 public:
  GeneralPage(Session& session, GeneralPageEnvironment environment, QWidget* parent = nullptr);

  void ShowSession(const Session& session) override;
  void ApplyTexts(const Session& session) override;

  // Fills every control from the session (the page is being opened).
  void Fill();
  // What the controls hold, texts trimmed.
  GeneralPageValues Values() const;
  // "Сохранить": only for the administrator or a holder of the settings right.
  void Save();
  // The folder pickers of the store, database and call-accounting folders.
  void PickFolder(QLineEdit* edit);

  QCheckBox* autostart() const { return autostart_; }
  QCheckBox* startWithConsole() const { return startWithConsole_; }
  QCheckBox* tray() const { return tray_; }
  QComboBox* vbFormats() const { return vbFormats_; }
  QComboBox* vaFormats() const { return vaFormats_; }
  QLabel* minuteSize() const { return minuteSize_; }
  QLineEdit* recFolder() const { return recFolder_; }
  QToolButton* recFolderButton() const { return recFolderButton_; }
  QCheckBox* useDb() const { return useDb_; }
  QLineEdit* dbFolder() const { return dbFolder_; }
  QToolButton* dbFolderButton() const { return dbFolderButton_; }
  // Number source 0 none, 1 call accounting, 2 tone and pulse, 3 CTI.
  QRadioButton* source(int mode) const { return sources_[static_cast<size_t>(mode)]; }
  QComboBox* ctiKinds() const { return ctiKinds_; }
  QComboBox* devices() const { return devices_; }
  QLineEdit* tariffFolder() const { return tariffFolder_; }
  QToolButton* tariffFolderButton() const { return tariffFolderButton_; }
  QCheckBox* logging() const { return logging_; }
  QRadioButton* recordAllBut() const { return recordAllBut_; }
  QRadioButton* recordOnly() const { return recordOnly_; }
  QLineEdit* excludeList() const { return excludeList_; }
  QLineEdit* includeList() const { return includeList_; }
  QLineEdit* hiddenNumbers() const { return hiddenNumbers_; }
  QCheckBox* splitTransfers() const { return splitTransfers_; }
  QSpinBox* minLen() const { return minLen_; }
  QSpinBox* keepDays() const { return keepDays_; }
  QSpinBox* sizeLimit() const { return sizeLimit_; }
  QPushButton* saveButton() const { return save_; }
  int runningRequests() const { return runner_->running(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename W>
  W* Bound(W* widget, int text) {
    return texts_.Bind(widget, text);
  }
  void ApplyEnableRule();
  void ShowCtiKinds(int deviceItem);
  void ShowMinuteSize(bool forVb);
  int NumberMode() const;

  Session& s_;
  GeneralPageEnvironment env_;
  RequestRunner* runner_;
  TextBindings texts_;
  QCheckBox* autostart_;
  QCheckBox* startWithConsole_;
  QCheckBox* tray_;
  QComboBox* vbFormats_;
  QComboBox* vaFormats_;
  QLabel* minuteSize_;
  QLineEdit* recFolder_;
  QToolButton* recFolderButton_;
  QCheckBox* useDb_;
  QLabel* dbFolderLabel_;
  QLineEdit* dbFolder_;
  QToolButton* dbFolderButton_;
  std::array<QRadioButton*, 4> sources_{};
  QLabel* syncLabel_;
  QComboBox* ctiKinds_;
  QLabel* forLabel_;
  QComboBox* devices_;
  QLabel* tariffLabel_;
  QLineEdit* tariffFolder_;
  QToolButton* tariffFolderButton_;
  QCheckBox* logging_;
  QRadioButton* recordAllBut_;
  QRadioButton* recordOnly_;
  QLineEdit* excludeList_;
  QLineEdit* includeList_;
  QLabel* hiddenLabel_;
  QLineEdit* hiddenNumbers_;
  QCheckBox* splitTransfers_;
  QSpinBox* minLen_;
  QSpinBox* keepDays_;
  QSpinBox* sizeLimit_;
  QPushButton* save_;
};

}  // namespace sn::console::gui
