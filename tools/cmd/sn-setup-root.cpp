// sn-setup-root ROOT [--bin DIR] [--packaging DIR]: lays out or updates an install root.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/system/install_path.h"
#include "common/system/program_usage.h"
#include "tools/install_root.h"

namespace {

constexpr const char* kUsage =
    "Usage: sn-setup-root ROOT [--bin DIR] [--packaging DIR]\n"
    "\n"
    "Lays out the install root ROOT: the folders SNService, SNManager (with TempData),\n"
    "SNHttpServer and SNConsole; the device tables VA, VB, VC at full size; the databases\n"
    "Records.mdb (table \"calls\") and Language.mdb (table \"TableLan\" with the Russian texts);\n"
    "and the built programs, copied into their folders.\n"
    "Run again, it replaces the programs and keeps every data file as it is; in a root\n"
    "copied or moved whole, the folder settings that named the old root are pointed at the\n"
    "same places under ROOT.\n"
    "\n"
    "  --bin DIR        folder of the built programs (default: this command's own folder)\n"
    "  --packaging DIR  copy the files of DIR into ROOT/packaging\n"
    "  --help           show this text\n";

}  // namespace

int main(int argc, char** argv) {
  sn::tools::InstallRootOptions options;
  const std::string self = sn::OwnExecutablePath();
  // The folder part of this program's path: /opt/sn/bin/sn-setup-root gives /opt/sn/bin. It is set
  // before the arguments are read so that --bin can replace it.
  options.binDir = self.substr(0, self.rfind('/'));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (sn::IsHelpOption(arg)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // One branch serves both options by choosing the field to assign. Without a following value
    // the option fails this test and, beginning with "-", ends as an unexpected argument.
    if ((arg == "--bin" || arg == "--packaging") && i + 1 < argc) {
      (arg == "--bin" ? options.binDir : options.packagingDir) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.root.empty()) {
      // Taken once: with the root set, a second plain argument goes to the error branch.
      options.root = arg;
    } else {
      std::fprintf(stderr, "sn-setup-root: unexpected argument \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (options.root.empty()) {
    std::fprintf(stderr, "sn-setup-root: no install root given\n\n%s", kUsage);
    return 2;
  }

  // Command-line errors have returned 2 by now, so a wrong argument does not leave a partly laid
  // out root.
  const auto report = sn::tools::SetUpInstallRoot(options);
  for (const auto& item : report.created) std::printf("created    %s\n", item.c_str());
  for (const auto& item : report.kept) std::printf("kept       %s\n", item.c_str());
  for (const auto& item : report.installed) std::printf("installed  %s\n", item.c_str());
  for (const auto& item : report.repointed)
    std::printf("repointed  %s (the root was copied or moved)\n", item.c_str());
  // Problems go to stderr, apart from the lists above, so stdout holds only what was done or kept.
  for (const auto& item : report.problems)
    std::fprintf(stderr, "sn-setup-root: %s\n", item.c_str());
  // One problem is enough for status 1, even when the lists show other items created or installed.
  return report.problems.empty() ? 0 : 1;
}
