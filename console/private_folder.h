#pragma once
#include <string>

namespace sn::console {

// Makes `path` and its missing parents, each with mode 0700 (the console's own files are the
// user's alone). "" when `path` is a folder afterwards, else why not.
std::string MakePrivateFolder(const std::string& path);

}  // namespace sn::console
