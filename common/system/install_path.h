#pragma once
#include <string>

namespace sn {

// The install root is the parent of the folder that holds the running program, so a root
// can be copied anywhere. Paths use "/"; the root keeps its trailing "/".

// Pure form: the root derived from an executable's full path, followed by `relative`
// unchanged ("/opt/Sonaro4/SNService/SNService" + "SNManager" -> "/opt/Sonaro4/SNManager").
std::string BuildInstallPath(const std::string& executablePath, const std::string& relative);

// The running program's form (readlink of /proc/self/exe).
std::string BuildInstallPath(const std::string& relative);

// The running program's own full path.
std::string OwnExecutablePath();

// The install root with its trailing "/" (BuildInstallPath("")).
std::string InstallRoot();

}  // namespace sn
