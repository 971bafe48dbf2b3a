// sn-device-table: a recorder's slot, line names and idle pair in its device table (--help).
#include <iostream>

#include "tools/device_table_command.h"

int main(int argc, char** argv) {
  return sn::tools::RunDeviceTableCommand(std::vector<std::string>(argv + 1, argv + argc),
                                          std::cout, std::cerr);
}
