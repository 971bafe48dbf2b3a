/*
 * Builds the settings of a new installation and writes them once, as a command-line tool.
 * FirstSettingsMain turns the arguments into options, CreateFirstSettings settles the root and the
 * password and writes the file, and NewInstallationSettings fills in the data. An existing file
 * wins at two points: a look before the work, and a write that refuses to replace. The plain
 * password is handed back only when it was generated here, because nobody would know it otherwise.
 */
#include "tools/first_settings.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "common/audio/codec_enumeration.h"
#include "common/settings/settings_file.h"
#include "common/system/atomic_file.h"
#include "common/system/program_usage.h"

namespace sn::tools {
namespace {

// I, O, l, 0 and 1 are left out, which leaves 57 characters; 16 draws from them give about 93
// bits.
constexpr std::string_view kPasswordAlphabet =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
constexpr size_t kGeneratedPasswordLength = 16;

constexpr const char* kUsage =
    "Usage: sn-first-settings ROOT [--admin-password PW]\n"
    "Writes the settings file ROOT/SNManager/data of a new installation, unless one exists.\n"
    "The administrator \"Administrator\" gets the given password or, without\n"
    "--admin-password, a generated one that is printed once.\n"
    "Exit status: 0 written, 1 error, 2 a settings file already exists (left unchanged).\n";

}  // namespace

SettingsData NewInstallationSettings(const std::string& root, const std::string& passwordSlot) {
  SettingsData s;
  UserData admin;
  admin.name = kAdministratorName;
  admin.password = passwordSlot;
  admin.active = admin.online = admin.settings = admin.deleteRecords = true;
  s.users.push_back(admin);
  GeneralSettings& g = s.general;
  // The store and the call database live beside the other shared files, where the
  // installation puts Records.mdb: ROOT/SNManager/VoiceData and ROOT/SNManager/Records.mdb.
  const std::string managerDir =
      (root.empty() || root.back() == '/' ? root : root + "/") + "SNManager";
  g.recFolder = managerDir;
  g.dbFolder = managerDir;
  g.minLen = 0;
  g.numberMode = 0;
  g.recFilter = 0;  // record every call (the exclude list is empty)
  g.keepDays = 0;   // with sizeLimit 100: nothing is deleted automatically
  g.sizeLimit = 100;
  g.splitTransfers = false;
  g.logging = true;
  g.useDb = true;
  s.fmt1 = NativeFormat(CodecList::kList1);
  s.fmt2 = NativeFormat(CodecList::kList2);
  return s;
}

std::string GeneratePassword() {
  // sodium_init may be called again after a success, so each call here can make it; the throw ends
  // up as result.error in CreateFirstSettings.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
  std::string password;
  // randombytes_uniform gives an index from 0 to 56 with equal chance, which a plain remainder of
  // a random number would not.
  for (size_t i = 0; i < kGeneratedPasswordLength; ++i)
    password += kPasswordAlphabet[randombytes_uniform(kPasswordAlphabet.size())];
  return password;
}

FirstSettingsResult CreateFirstSettings(const FirstSettingsOptions& options) {
  // The outcome starts as kFailed, so an early return needs to set only the error.
  FirstSettingsResult result;
  namespace fs = std::filesystem;
  std::error_code ec;
  if (options.root.empty() || !fs::is_directory(options.root, ec)) {
    result.error = "the root " + options.root + " is not a folder";
    return result;
  }
  // The settings keep this path, so it must not depend on the working folder: "." in /opt/sn
  // becomes "/opt/sn/" and then "/opt/sn".
  std::string root = fs::absolute(options.root, ec).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string managerDir = root + "/SNManager";
  result.dataPath = managerDir + "/" + kSettingsFileName;

  if (::mkdir(managerDir.c_str(), 0755) != 0 && errno != EEXIST) {
    result.error = "cannot create " + managerDir + ": " + std::strerror(errno);
    return result;
  }
  struct stat st {};
  // lstat also counts a dangling symbolic link as existing. Looking before the password is checked
  // or hashed means a second run reports kExists whatever password it was given.
  if (::lstat(result.dataPath.c_str(), &st) == 0) {
    result.outcome = FirstSettingsOutcome::kExists;
    return result;
  }
  if (options.adminPassword && options.adminPassword->empty()) {
    result.error = "the administrator password must not be empty";
    return result;
  }

  std::string password;
  try {
    password = options.adminPassword ? *options.adminPassword : GeneratePassword();
    const SettingsData settings =
        NewInstallationSettings(root, HashPassword(password, options.limits));
    AtomicWriteOptions write;
    // Only the owner may read the file, as it holds the administrator's password hash.
    write.mode = 0600;
    write.noReplace = true;  // a file that appeared meanwhile is kept
    if (!WriteFileAtomically(result.dataPath, SerializeSettings(settings), write, result.error)) {
      // A failed write with the file now present means something else created it between the look
      // above and the write; that is kExists, not an error.
      if (::lstat(result.dataPath.c_str(), &st) == 0) {
        result.outcome = FirstSettingsOutcome::kExists;
        result.error.clear();
      }
      return result;
    }
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (!options.adminPassword) result.generatedPassword = password;
  result.outcome = FirstSettingsOutcome::kCreated;
  return result;
}

// Wrong usage returns 1, since 2 is taken by an existing file; nothing is written before all
// arguments have been read.
int FirstSettingsMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  FirstSettingsOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (sn::IsHelpOption(arg)) {
      out << kUsage;
      return 0;
    }
    if (arg == "--admin-password") {
      if (i + 1 >= argc) {
        err << "sn-first-settings: --admin-password needs a value\n" << kUsage;
        return 1;
      }
      options.adminPassword = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      err << "sn-first-settings: unknown option " << arg << "\n" << kUsage;
      return 1;
    } else if (options.root.empty()) {
      options.root = arg;
    } else {
      err << "sn-first-settings: more than one root given\n" << kUsage;
      return 1;
    }
  }
  if (options.root.empty()) {
    err << kUsage;
    return 1;
  }
  const FirstSettingsResult r = CreateFirstSettings(options);
  switch (r.outcome) {
    case FirstSettingsOutcome::kCreated:
      out << "Wrote " << r.dataPath << "\n";
      if (!r.generatedPassword.empty())
        out << "Administrator password: " << r.generatedPassword << "\n";
      return 0;
    case FirstSettingsOutcome::kExists:
      err << "sn-first-settings: " << r.dataPath << " already exists; left unchanged\n";
      return 2;
    case FirstSettingsOutcome::kFailed:
      break;
  }
  err << "sn-first-settings: " << r.error << "\n";
  return 1;
}

}  // namespace sn::tools
