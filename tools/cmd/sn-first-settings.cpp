// Writes the settings file of a new installation; see FirstSettingsMain.
#include <iostream>

#include "tools/first_settings.h"

int main(int argc, char** argv) {
  return sn::tools::FirstSettingsMain(argc, argv, std::cout, std::cerr);
}
