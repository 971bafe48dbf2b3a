// Stands in for the programs around the service in its tests; what it does follows from the
// name it is installed under:
//   SNManager, SNHttp  a companion: notes that it started and what it found;
//                      the manager with SN_HELPER_TAKE=1 takes every finished recording
//                      ("0...") out of the spool, as the real one files them;
//   SNCti              the outside CTI connector: writes one call event file into the data
//                      server's folder and one into the service's folder.
// Each writes NOTES/<name>.<pid> (NOTES from SN_HELPER_NOTES) once it runs, then waits to be
// ended. SN_HELPER_IGNORE_TERM=<name> makes that program ignore SIGTERM.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "common/system/install_path.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  {
    std::ofstream out(path + ".part", std::ios::binary);
    out << text;
  }
  std::rename((path + ".part").c_str(), path.c_str());
}

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::string Listing(const std::string& folder) {
  std::string names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names += name + "|";
    }
    closedir(dir);
  }
  return names;
}

// 50 characters per field, blank-padded: party, call id, calling number, called number.
std::string CtiEvent() {
  std::string event;
  for (const char* field : {"E101", "7", "200", "101"}) {
    std::string f = field;
    f.resize(50, ' ');
    event += f;
  }
  return event;
}

void TakeFinishedRecordings(const std::string& spool, const std::string& into) {
  for (;;) {
    if (DIR* dir = opendir(spool.c_str())) {
      while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name[0] == '0')
          std::rename((spool + "/" + name).c_str(), (into + "/" + name).c_str());
      }
      closedir(dir);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main() {
  const std::string self = sn::OwnExecutablePath();
  const std::string name = self.substr(self.rfind('/') + 1);
  const std::string root = sn::InstallRoot();
  if (const char* ignore = std::getenv("SN_HELPER_IGNORE_TERM"); ignore && name == ignore)
    signal(SIGTERM, SIG_IGN);

  if (name == "SNCti") {
    const std::string file = "cal" + std::to_string(getpid());
    WriteFile(root + "SNHttpServer/" + file, CtiEvent());
    WriteFile(root + "SNService/" + file, CtiEvent());
  }
  if (const char* notes = std::getenv("SN_HELPER_NOTES")) {
    const std::string managerDir = root + "SNManager";
    WriteFile(std::string(notes) + "/" + name + "." + std::to_string(getpid()),
              "restart=" + std::to_string(Exists(managerDir + "/restart")) +
                  "\nondata=" + std::to_string(Exists(managerDir + "/ondata")) +
                  "\nspool=" + Listing(managerDir + "/TempData") + "\n");
    const char* take = std::getenv("SN_HELPER_TAKE");
    if (name == "SNManager" && take && std::string(take) == "1")
      TakeFinishedRecordings(managerDir + "/TempData", std::string(notes) + "/taken");
  }
  for (;;) pause();
}
