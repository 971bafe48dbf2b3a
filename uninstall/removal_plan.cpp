/*
 * Builds the ordered list of removal steps for the chosen components and deletes nothing itself.
 * PlanRemoval appends the server steps, then the console steps, then sets the final condition and
 * the final steps. The order matters because kRemoveFolder takes only empty folders: a folder's
 * files and subfolders must be dealt with before the folder.
 */
#include "uninstall/removal_plan.h"

namespace sn::uninstall {

const std::vector<std::string>& KeptDatabaseFiles() {
  // The suffixes are those of SQLite's companion files. A -wal file can hold committed changes and
  // a -journal may be needed to roll back, so they stay with the database.
  static const std::vector<std::string> kFiles = {"Records.mdb", "Records.mdb-wal",
                                                  "Records.mdb-shm", "Records.mdb-journal"};
  return kFiles;
}

const std::vector<std::string>& ManualFiles() {
  static const std::vector<std::string> kFiles = {
      "Sonaro5 Инструкция.doc", "Zovrak VA1 Инструкция.doc", "Zovrak VB1 Инструкция.doc",
      "Zovrak VC8 Инструкция.doc"};
  return kFiles;
}

namespace {

RemovalStep File(std::string path) {
  return {StepKind::kRemoveFile, std::move(path)};
}
RemovalStep Folder(std::string path) {
  return {StepKind::kRemoveFolder, std::move(path)};
}
// The 0 only fills the gauge argument, so that keep lands in the fourth one.
RemovalStep Empty(std::string path, std::vector<std::string> keep = {}) {
  return {StepKind::kEmptyFolder, std::move(path), 0, std::move(keep)};
}
RemovalStep Gauge(int value) {
  return {StepKind::kGauge, "", value};
}

void PlanServer(std::vector<RemovalStep>& s) {
  // Stopped first, so a recording in progress is filed, not lost with the spool.
  s.push_back({StepKind::kStopService, ""});
  s.push_back(Empty("SNManager/TempData"));
  s.push_back(Folder("SNManager/TempData"));
  s.push_back(Gauge(10));
  // This also deletes SNManager/SNManager, one of the programs that finalCondition looks for.
  s.push_back(Empty("SNManager", KeptDatabaseFiles()));
  s.push_back(Empty("SNManager/.locks"));
  s.push_back(Folder("SNManager/.locks"));
  // A store that holds recordings keeps its folder, and so the manager's folder and the root.
  s.push_back(Folder("SNManager/VoiceData"));
  // Works only when no database file and no subfolder is left, so a kept database keeps this
  // folder too.
  s.push_back(Folder("SNManager"));
  s.push_back(File("SNService/SNService"));
  s.push_back(File("SNService/SNLauncher"));
  s.push_back(Folder("SNService"));
  s.push_back(Gauge(20));
  s.push_back(File("SNHttpServer/SNHttp"));
  s.push_back(File("SNHttpServer/SNCti"));
  s.push_back(Folder("SNHttpServer"));
  s.push_back(Gauge(30));
  s.push_back(File("packaging/SNLauncher.desktop"));
  s.push_back(Gauge(40));
  s.push_back({StepKind::kRemoveAutorun, ""});
  s.push_back(Gauge(50));
  for (const auto& manual : ManualFiles()) s.push_back(File(manual));
  s.push_back({StepKind::kUnregisterService, ""});
  s.push_back(File("packaging/SNService.service"));
  s.push_back(File("packaging/99-sonaro4-recorders.rules"));
}

// The gauge values go on from the server's 50, so with both components it climbs from 10 to 90
// without falling back. A console-only removal starts at 60.
void PlanConsole(std::vector<RemovalStep>& s) {
  s.push_back(Empty("SNConsole/TempData"));
  s.push_back(Folder("SNConsole/TempData"));
  s.push_back(Gauge(60));
  s.push_back(File("SNConsole/SNConsole"));
  s.push_back(Gauge(70));
  for (const char* picture : {"SNConsole/va.bmp", "SNConsole/vb.bmp", "SNConsole/vc.bmp"})
    s.push_back(File(picture));
  s.push_back(Gauge(80));
  s.push_back(Folder("SNConsole"));
  s.push_back(File("packaging/SNConsole.desktop"));
  s.push_back(Gauge(90));
}

}  // namespace

RemovalPlan PlanRemoval(const ComponentChoice& choice) {
  RemovalPlan plan;
  // Returning here leaves the final steps empty as well, so an empty choice cannot remove the
  // uninstaller.
  if (!choice.server && !choice.console) return plan;
  if (choice.server) PlanServer(plan.steps);
  if (choice.console) PlanConsole(plan.steps);
  plan.finalCondition = {"SNService/SNService", "SNService/SNLauncher", "SNManager/SNManager",
                         "SNHttpServer/SNHttp", "SNConsole/SNConsole"};
  // Each folder again follows its contents: packaging after its last desktop file, the root after
  // the uninstaller's own file.
  plan.finalSteps = {File("packaging/Uninstall.desktop"),
                     Folder("packaging"),
                     {StepKind::kRemoveSelf, "Uninstall"},
                     Folder("")};
  return plan;
}

}  // namespace sn::uninstall
