#pragma once
#include <string>

#include "calls_db_fixture.h"
#include "server_rig.h"

namespace sn::test {

// A started data server with a store and "Records.mdb": the administrator at 127.0.0.2,
// "olga" (allowed extension 101) at 127.0.0.3 and "ivan" (settings right only) at 127.0.0.4.
class StoredCallFixture {
 public:
  explicit StoredCallFixture(server::RequestTimeouts timeouts = {});

  std::string store() const { return rig.root() + "store"; }
  // store()/VoiceData/<day>/<name>
  std::string StoredPath(const std::string& day, const std::string& name) const;
  // A stored recording: 44 header bytes, `audio` bytes and the trailer `trailer`.
  std::string PutRecording(const std::string& day, const std::string& name,
                           const std::string& trailer, size_t audio = 100);
  // Every path under the store with its content, to show that nothing changed.
  std::string StoreListing() const;
  void UseDatabase(bool on);

  ServerRig rig;
  CallsDb db;
};

}  // namespace sn::test
