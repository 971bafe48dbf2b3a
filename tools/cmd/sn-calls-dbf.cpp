// sn-calls-dbf create FILE | sn-calls-dbf append FILE [options]: a call-accounting table.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/recording/store_path.h"
#include "common/system/program_usage.h"
#include "common/text/date_time_text.h"
#include "tools/dbase_writer.h"

namespace {

constexpr const char* kUsage =
    "Usage: sn-calls-dbf create FILE\n"
    "       sn-calls-dbf append FILE --trunk NAME --ext EXT --number NUMBER [options]\n"
    "\n"
    "Writes the call-accounting program's dBase table (Calls.dbf) as the recording manager\n"
    "follows it: \"create\" makes an empty table (never over an existing file); \"append\"\n"
    "adds one call record and raises the record count after the record is written.\n"
    "\n"
    "  --trunk NAME       trunk (CO) line name, up to 6 characters\n"
    "  --ext EXT          extension, up to 6 characters\n"
    "  --number NUMBER    the other party's number, up to 35 characters\n"
    "  --caller-id ID     the caller's number, up to 16 characters\n"
    "  --leg              mark the record as a further leg of a call (\"*\")\n"
    "  --date YYYYMMDD    call date (default: today)\n"
    "  --time HH:MM       call time (default: now)\n"
    "  --call-no N        call number, up to 5 characters (default: the record's number)\n"
    "  --help             show this text\n"
    "\n"
    "Date, time and call number identify a record; an appended record equal to the last one\n"
    "in trunk, extension, date, time and call number is taken as already seen.\n";

// Ends a run whose command line is wrong: the reason and the usage go to stderr, and the returned
// 2 becomes the exit status. Failures of the table itself return 1 without the usage text.
int Fail(const std::string& message) {
  std::fprintf(stderr, "sn-calls-dbf: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the argument count, since a lone --help gives an argc of 2 and would be refused
  // below.
  if (argc >= 2 && sn::IsHelpOption(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3) return Fail("a command and a FILE are needed");
  const std::string command = argv[1];
  const std::string file = argv[2];
  std::string error;
  if (command == "create") {
    if (argc != 3) return Fail("create takes only FILE");
    if (!sn::tools::CreateCallsDbf(file, &error)) {
      std::fprintf(stderr, "sn-calls-dbf: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command != "append") return Fail("unknown command \"" + command + "\"");

  sn::tools::CallsDbfCall call;
  // Stamped with the local time now, in the table's "yyyymmdd" and "hh:mm" forms.
  const sn::LocalDateTime now = sn::ToLocal(std::chrono::system_clock::now());
  call.date = sn::DayFolderName(sn::DateText(now));
  call.time = sn::TimeText(now).substr(0, 5);
  // These record that an option was given, not that its value holds text, so an empty --number
  // passes the check after the loop.
  bool trunk = false, ext = false, number = false;
  // Options begin at index 3, after the program name, the command and FILE.
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (sn::IsHelpOption(arg)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Handled before the value check because it takes none: as the last argument it would
    // otherwise be refused.
    if (arg == "--leg") {
      call.leg = true;
      continue;
    }
    // An unknown option in last place also ends here, which is why the message names both cases;
    // one followed by another argument reaches the final else.
    if (i + 1 >= argc) return Fail("\"" + arg + "\" needs a value or is unknown");
    const std::string value = argv[++i];
    if (arg == "--trunk") {
      call.trunk = value, trunk = true;
    } else if (arg == "--ext") {
      call.extension = value, ext = true;
    } else if (arg == "--number") {
      call.number = value, number = true;
    } else if (arg == "--caller-id") {
      call.callerId = value;
    } else if (arg == "--date") {
      call.date = value;
    } else if (arg == "--time") {
      call.time = value;
    } else if (arg == "--call-no") {
      call.callNo = value;
    } else {
      return Fail("unknown option \"" + arg + "\"");
    }
  }
  if (!trunk || !ext || !number) return Fail("--trunk, --ext and --number are needed");
  // call.callNo is still empty unless --call-no was given, and AppendCall then numbers the record
  // from the table's count.
  const auto count = sn::tools::AppendCall(file, call, &error);
  if (!count) {
    std::fprintf(stderr, "sn-calls-dbf: %s\n", error.c_str());
    return 1;
  }
  // The output is the new record count: appending to a table of 4 records prints 5.
  std::printf("%u\n", *count);
  return 0;
}
