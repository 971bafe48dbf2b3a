#include "stored_call_fixture.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/recording/spool_header.h"
#include "support/temp_dir.h"

namespace sn::test {

StoredCallFixture::StoredCallFixture(server::RequestTimeouts timeouts) {
  rig.timeouts = timeouts;
  if (rig.Start() != server::ServerApp::StartResult::kStarted) throw std::runtime_error("start");
  {
    std::lock_guard lock(rig.state().data.dataLock);
    auto& s = rig.state().data.settings;
    s.general.useDb = true;
    s.general.dbFolder = db.folder();
    s.general.recFolder = store();
    s.users[3].allowedLines = "101";  // olga
    s.users[3].deleteRecords = true;
  }
  rig.state().consoles.list.Register("127.0.0.2", "admin");
  rig.state().consoles.list.Register("127.0.0.3", "olga");
  rig.state().consoles.list.Register("127.0.0.4", "ivan");
  std::filesystem::create_directories(store() + "/VoiceData");
}

std::string StoredCallFixture::StoredPath(const std::string& day, const std::string& name) const {
  return store() + "/VoiceData/" + day + "/" + name;
}

std::string StoredCallFixture::PutRecording(const std::string& day, const std::string& name,
                                            const std::string& trailer, size_t audio) {
  std::filesystem::create_directories(store() + "/VoiceData/" + day);
  std::string bytes =
      PcmMonoHeader(static_cast<uint32_t>(36 + audio), static_cast<uint32_t>(audio));
  for (size_t i = 0; i < audio; ++i) bytes += static_cast<char>(i * 7);
  bytes += trailer;
  WriteWholeFile(StoredPath(day, name), bytes);
  return bytes;
}

std::string StoredCallFixture::StoreListing() const {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(store())) {
    std::string entry = e.path().string();
    if (e.is_symlink())
      entry += " -> " + std::filesystem::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      entry += " " + ReadWholeFile(e.path().string());
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end());
  std::string listing;
  for (const std::string& e : entries) listing += e + "\n";
  return listing;
}

void StoredCallFixture::UseDatabase(bool on) {
  std::lock_guard lock(rig.state().data.dataLock);
  rig.state().data.settings.general.useDb = on;
}

}  // namespace sn::test
