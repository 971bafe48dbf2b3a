#include "common/system/program_usage.h"

#include <iostream>

namespace sn {

bool IsHelpOption(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

std::optional<int> CheckNoArguments(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, std::ostream& out, std::ostream& err) {
  if (argc <= 1) return std::nullopt;
  for (int i = 1; i < argc; ++i)
    if (IsHelpOption(argv[i])) {
      out << usage;
      out.flush();
      return 0;
    }
  err << program << ": unexpected argument \"" << argv[1] << "\"\n\n" << usage;
  err.flush();
  return kExitUsage;
}

std::optional<int> CheckNoArguments(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage) {
  return CheckNoArguments(argc, argv, program, usage, std::cout, std::cerr);
}

}  // namespace sn
