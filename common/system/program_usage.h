#pragma once
#include <iosfwd>
#include <optional>
#include <string_view>

namespace sn {

// The command line every program and tool of the system understands before it starts work:
// "--help" or "-h" prints its usage on stdout and ends it with status 0.
bool IsHelpOption(std::string_view arg);

// Exit status of a command line the program does not take.
constexpr int kExitUsage = 2;

// For a program that takes no arguments (the service, the manager): nullopt when there are
// none, so it goes on; otherwise the status to end with at once, after the usage went to
// `out` (help asked) or the refused argument and the usage to `err`.
std::optional<int> CheckNoArguments(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, std::ostream& out, std::ostream& err);
// The same on stdout and stderr.
std::optional<int> CheckNoArguments(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage);

}  // namespace sn
