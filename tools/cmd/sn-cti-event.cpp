// sn-cti-event KIND FOLDER [FIELD...] [--name SUFFIX]: writes one CTI event file.
#include <array>
#include <cstdio>
#include <string>

#include "common/system/program_usage.h"
#include "tools/cti_event_writer.h"

namespace {

constexpr const char* kUsage =
    "Usage: sn-cti-event KIND FOLDER [FIELD1 [FIELD2 [FIELD3 [FIELD4]]]] [--name SUFFIX]\n"
    "\n"
    "Writes one event file of the outside CTI connector into FOLDER (the service folder\n"
    "SNService for the manager, SNHttpServer for the data server): 200 bytes, four fields\n"
    "of 50 characters in Windows-1251, padded with blanks. The file is named KIND followed by\n"
    "SUFFIX (a unique suffix when none is given) and is never written over an existing file.\n"
    "\n"
    "  KIND  cal        a party joined a call:  PARTY CALLID CALLING CALLED\n"
    "        del        a party left a call:    PARTY CALLID CALLING CALLED\n"
    "        changedat  a call id changed:      PARTY OLDCALLID NEWCALLID\n"
    "        sta        status (read and discarded by the readers)\n"
    "  PARTY begins with C (trunk, e.g. CO12), E (extension, e.g. EXT101), G (group) or D\n"
    "\n"
    "  --name SUFFIX  the rest of the file name\n"
    "  --help         show this text\n"
    "\n"
    "Prints the path of the file written.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string kind, folder, suffix;
  // Fields not given stay empty and become 50 blanks each, so changedat with its three values
  // still makes a file of 200 bytes.
  std::array<std::string, 4> fields;
  size_t given = 0;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (sn::IsHelpOption(arg)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // A --name in last place has no value to take and falls to the next branch, which reports it
    // as unknown.
    if (arg == "--name" && i + 1 < argc) {
      suffix = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      std::fprintf(stderr, "sn-cti-event: unknown option \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 2;
    } else if (positional == 0) {
      // The first two arguments that are no options are KIND and FOLDER, the rest are fields in
      // order; --name may stand anywhere between them.
      kind = arg, ++positional;
    } else if (positional == 1) {
      folder = arg, ++positional;
    } else if (given < fields.size()) {
      // given is both the next free index and the count, so a fifth field reaches the error below
      // instead of going past the array.
      fields[given++] = arg;
    } else {
      std::fprintf(stderr, "sn-cti-event: more than four fields\n\n%s", kUsage);
      return 2;
    }
  }
  // Catches empty strings as well as absent arguments. Whether KIND is a known kind is left to
  // WriteCtiEventFile, whose refusal ends with status 1 rather than 2.
  if (kind.empty() || folder.empty()) {
    std::fprintf(stderr, "sn-cti-event: KIND and FOLDER are needed\n\n%s", kUsage);
    return 2;
  }
  std::string error;
  const auto path = sn::tools::WriteCtiEventFile(folder, kind, fields, suffix, &error);
  if (!path) {
    std::fprintf(stderr, "sn-cti-event: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", path->c_str());
  return 0;
}
