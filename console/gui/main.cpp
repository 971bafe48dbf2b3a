#include <QApplication>

#include "console/gui/console_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return sn::console::gui::RunConsole();
}
