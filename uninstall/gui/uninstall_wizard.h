#pragma once
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <thread>

#include "uninstall/removal_executor.h"
#include "uninstall/removal_plan.h"
#include "uninstall/wizard_flow.h"

namespace sn::uninstall {

// The uninstaller's window: intro page, component page, progress page.
class UninstallWizard : public QWidget {
 public:
  // Runs the removal of the chosen components off the GUI thread; `gauge` may be called from
  // that thread.
  using Removal = std::function<RemovalOutcome(const ComponentChoice& choice,
                                               const std::function<void(int)>& gauge)>;

  explicit UninstallWizard(Removal removal, QWidget* parent = nullptr);
  ~UninstallWizard() override;

  // What the removal left for the uninstaller's exit.
  const RemovalOutcome& outcome() const { return outcome_; }
  bool removalDone() const { return done_; }

  QPushButton* backButton() const { return back_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* cancelButton() const { return cancel_; }
  QCheckBox* serverBox() const { return server_; }
  QCheckBox* consoleBox() const { return console_; }
  QLabel* header() const { return header_; }
  QProgressBar* gauge() const { return gauge_; }
  // 0 intro, 1 components, 2 progress.
  int page() const { return pages_->currentIndex(); }

 protected:
  // The window stays while the removal runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnNext();
  void OnBack();
  void StartRemoval();
  void FinishRemoval(RemovalOutcome outcome);

  Removal removal_;
  WizardFlow flow_;
  RemovalOutcome outcome_;
  bool done_ = false;
  bool removing_ = false;
  std::thread worker_;

  QLabel* header_;
  QStackedWidget* pages_;
  QCheckBox* server_;
  QCheckBox* console_;
  QProgressBar* gauge_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
};

// The product logo of the banner, drawn here.
QPixmap UninstallLogo();

}  // namespace sn::uninstall
