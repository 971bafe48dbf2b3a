/*
 * Drives the uninstall wizard through its buttons and boxes, with a callback in place of the real
 * removal. The callback notes the choice it was given, counts its runs, reports three gauge values
 * and returns a made-up outcome, so no installation is touched. Pages are read by number: 0 is the
 * intro, 1 the components and 2 the removal. The tests that start a removal wait for removalDone()
 * before they look at its result.
 */
#include "uninstall/gui/uninstall_wizard.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>

#include "uninstall/uninstall_texts.h"

namespace sn::uninstall {
namespace {

std::string Std(const QString& s) {
  return s.toStdString();
}

class WizardTest : public ::testing::Test {
 protected:
  // The callback uses chosen_ and runs_, which are built after the wizard, so it must not be
  // called while the wizard is being constructed.
  UninstallWizard wizard_{
      [this](const ComponentChoice& choice, const std::function<void(int)>& gauge) {
        chosen_ = choice;
        ++runs_;
        for (int v : {10, 50, 90}) gauge(v);
        RemovalOutcome outcome;
        outcome.gauges = {10, 50, 90};
        return outcome;
      }};
  // Not atomic, unlike runs_, so it is read only after removalDone() has turned true.
  ComponentChoice chosen_;
  std::atomic<int> runs_{0};
};

TEST_F(WizardTest, StartsOnTheIntroPage) {
  // A child widget counts as visible only while its window is shown; without show() the check for
  // a hidden button would prove nothing.
  wizard_.show();
  EXPECT_EQ(Std(wizard_.windowTitle()), kCaptionText);
  EXPECT_EQ(wizard_.size(), QSize(496, 361));
  EXPECT_EQ(wizard_.page(), 0);
  EXPECT_EQ(Std(wizard_.header()->text()), kCaptionText);
  EXPECT_FALSE(wizard_.backButton()->isVisible());
  EXPECT_EQ(Std(wizard_.nextButton()->text()), kNextText);
  EXPECT_EQ(Std(wizard_.cancelButton()->text()), kCancelText);
  EXPECT_FALSE(wizard_.serverBox()->isChecked());
  EXPECT_FALSE(wizard_.consoleBox()->isChecked());
}

TEST_F(WizardTest, BackAndNextMoveBetweenTheFirstTwoPages) {
  wizard_.show();
  wizard_.nextButton()->click();
  EXPECT_EQ(wizard_.page(), 1);
  EXPECT_TRUE(wizard_.backButton()->isVisible());
  EXPECT_EQ(Std(wizard_.header()->text()), kComponentsHeaderText);
  EXPECT_EQ(Std(wizard_.serverBox()->text()), kServerBoxText);
  EXPECT_EQ(Std(wizard_.consoleBox()->text()), kConsoleBoxText);

  // Nothing ticked: "Далее >" does nothing.
  wizard_.nextButton()->click();
  EXPECT_EQ(wizard_.page(), 1);
  // The page alone would not reveal a removal started without a choice; the counter does.
  EXPECT_EQ(runs_, 0);

  wizard_.backButton()->click();
  EXPECT_EQ(wizard_.page(), 0);
  EXPECT_FALSE(wizard_.backButton()->isVisible());
  wizard_.nextButton()->click();
  EXPECT_EQ(wizard_.page(), 1);
}

TEST_F(WizardTest, RemovesTheChoiceThenFinishes) {
  wizard_.show();
  wizard_.nextButton()->click();
  wizard_.consoleBox()->setChecked(true);
  wizard_.nextButton()->click();
  EXPECT_EQ(wizard_.page(), 2);
  // qWaitFor() keeps the event loop running, so the wizard can go on handling events during the
  // wait of up to 10 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return wizard_.removalDone(); }, 10000));
  EXPECT_EQ(runs_, 1);
  EXPECT_FALSE(chosen_.server);
  EXPECT_TRUE(chosen_.console);
  EXPECT_EQ(wizard_.outcome().gauges, (std::vector<int>{10, 50, 90}));
  // The callback stopped at 90; the wizard itself goes on to 100.
  EXPECT_EQ(wizard_.gauge()->value(), 100);
  EXPECT_FALSE(wizard_.gauge()->isVisible());
  EXPECT_EQ(Std(wizard_.header()->text()), kRemovedHeaderText);
  EXPECT_EQ(Std(wizard_.nextButton()->text()), kFinishText);
  EXPECT_TRUE(wizard_.nextButton()->isEnabled());
  EXPECT_TRUE(wizard_.cancelButton()->isEnabled());
  EXPECT_FALSE(wizard_.backButton()->isVisible());
  wizard_.nextButton()->click();  // "Готово"
  EXPECT_FALSE(wizard_.isVisible());
  // The button that started the removal now closes the window and must not start a second run.
  EXPECT_EQ(runs_, 1);
}

// Every page as a picture under the build tree, for people to look at.
TEST_F(WizardTest, PagesAreRenderedIntoPictures) {
  const QString folder = QStringLiteral(SN_BINARY_DIR "/screens/uninstall");
  ASSERT_TRUE(QDir().mkpath(folder));
  wizard_.show();
  auto save = [&](const char* name) {
    const QString file = folder + "/" + name + ".png";
    EXPECT_TRUE(wizard_.grab().save(file)) << name;
  };
  save("1-intro");
  wizard_.nextButton()->click();
  // Without a tick the next click would stay on this page and the wait below would run out.
  wizard_.serverBox()->setChecked(true);
  save("2-components");
  wizard_.nextButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wizard_.removalDone(); }, 10000));
  save("3-done");
}

TEST_F(WizardTest, CancelCloses) {
  wizard_.show();
  wizard_.cancelButton()->click();
  EXPECT_FALSE(wizard_.isVisible());
  EXPECT_EQ(runs_, 0);
}

}  // namespace
}  // namespace sn::uninstall
