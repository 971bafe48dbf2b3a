// sn-settings: shows an install root's settings and sets its number source (see --help).
#include <iostream>

#include "tools/settings_command.h"

int main(int argc, char** argv) {
  return sn::tools::RunSettingsCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                       std::cerr);
}
