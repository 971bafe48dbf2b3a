#pragma once

namespace sn::uninstall {

// The wizard's steps: 0 intro, 1 components, 2 removal done, 3 closing.
class WizardFlow {
 public:
  enum class Action {
    kNone,            // nothing happens
    kShowComponents,  // intro -> component page
    kShowIntro,       // component page -> intro
    kRemove,          // run the removal, then show its end
    kClose,
  };

  // "Далее >" (later "Готово"); `anyChosen` whether a component box is ticked.
  Action Next(bool anyChosen);
  // "< Назад".
  Action Back();
  int step() const { return step_; }

 private:
  int step_ = 0;
};

}  // namespace sn::uninstall
