#include "uninstall/wizard_flow.h"

namespace sn::uninstall {

WizardFlow::Action WizardFlow::Next(bool anyChosen) {
  ++step_;
  if (step_ == 1) return Action::kShowComponents;
  if (step_ == 2) {
    if (!anyChosen) {
      --step_;  // nothing chosen: the page stays
      return Action::kNone;
    }
    return Action::kRemove;
  }
  if (step_ >= 3) {
    step_ = 3;
    return Action::kClose;
  }
  return Action::kNone;
}

WizardFlow::Action WizardFlow::Back() {
  if (step_ != 1) return Action::kNone;  // only the component page has a way back
  --step_;
  return Action::kShowIntro;
}

}  // namespace sn::uninstall
