#pragma once
#include <functional>
#include <string>

namespace sn::test {

// Mounts a tmpfs of `size` (a tmpfs size text such as "64k") on `folder`, seen only by this
// process: in a mount namespace of its own, and without root in a user namespace of its own.
// For a real full or read-only disk in a forked child; false where the system allows none.
bool MountSmallFolder(const std::string& folder, const char* size);

// Fills the disk of `folder` to the last byte with the file `folder`/`name`.
void FillDisk(const std::string& folder, const std::string& name);

// Runs `body` in a forked child and gives back what it returned: "" when all went well,
// kNoPrivateMount when MountSmallFolder failed there, else what went wrong.
inline constexpr const char* kNoPrivateMount = "no private mounts here";
std::string InChild(const std::function<std::string()>& body);

}  // namespace sn::test
