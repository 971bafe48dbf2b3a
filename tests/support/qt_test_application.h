#pragma once
// One QApplication for a GUI suite, on the offscreen platform (no display is ever used).
// Header only, so that suites without Qt do not link it: a suite includes it in one source.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

namespace sn::test {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

}  // namespace sn::test

#define SN_QT_TEST_APPLICATION()                                     \
  [[maybe_unused]] static ::testing::Environment* const kQtTestApp = \
      ::testing::AddGlobalTestEnvironment(new ::sn::test::QtApplicationEnvironment)
