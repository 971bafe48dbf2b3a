#pragma once
#include <string>
#include <vector>

namespace sn::tools {

// Lays out an install root ("the installation"): the program folders, the spool, the device
// tables at full size, "Records.mdb" with "calls" and "Language.mdb" with "TableLan", and the
// built programs. Run again over an existing root it replaces the programs and never touches
// a data file: tables, databases, settings, recordings and logs stay as they are, except that
// in a root copied or moved whole (its unit names another root) the folder settings that named
// the old root are pointed at the same places under this one.
struct InstallRootOptions {
  std::string root;          // the install root; created when missing
  std::string binDir;        // the build's folder of programs
  std::string packagingDir;  // copied to <root>/packaging when given and present
};

struct InstallRootReport {
  std::vector<std::string> created;    // folders and data files made now (root-relative)
  std::vector<std::string> installed;  // programs and packaging files copied
  std::vector<std::string> kept;       // data files that were there already
  // Folder settings that named the root this one was copied or moved from, now pointing
  // under this root: "recFolder: OLD -> NEW".
  std::vector<std::string> repointed;
  std::vector<std::string> problems;  // what could not be made right; empty on success
};

InstallRootReport SetUpInstallRoot(const InstallRootOptions& options);

// Where each program goes, relative to the root.
struct ProgramPlace {
  const char* program;
  const char* folder;  // "" = the root itself
};
const std::vector<ProgramPlace>& ProgramPlaces();

// The device tables at full size: "VA" 5 slots of 2001 bytes, "VB" and "VC" 25 of 501.
struct DeviceTableSize {
  const char* name;
  size_t bytes;
};
const std::vector<DeviceTableSize>& DeviceTableSizes();

}  // namespace sn::tools
