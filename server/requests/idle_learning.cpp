/*
 * Runs a learning as an exchange through files: the old pair file is removed, the request is
 * marked in the device table, and the folder is polled for a new file named by the serial. The
 * reader only takes the fields; the action it returns does the waiting and sends the one reply.
 */
#include "server/requests/idle_learning.h"

#include <unistd.h>

#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "platform/folder_entries.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// The two bytes of the learned-pair file, once it is there whole.
std::optional<LearnIdlePatternReply> ReadPair(int folderFd, const std::string& serial) {
  const UniqueFd file = OpenRegularFileAt(folderFd, serial, false);
  if (!file.ok()) return std::nullopt;
  unsigned char pair[2];
  // A file of fewer than two bytes counts as not there yet, so a half-written pair is looked for
  // again.
  if (::pread(file.get(), pair, 2, 0) != 2) return std::nullopt;
  return LearnIdlePatternReply{pair[0], pair[1]};
}

}  // namespace

LearnIdlePatternReply LearnIdlePattern(const std::string& managerDir, const std::string& serial,
                                       Clock& clock, const LearnAttempts& attempts) {
  // The serial serves as a file name below, so its form is checked before any file is touched.
  if (FamilyOfSerial(serial) != Family::kVA) return {};
  const DeviceTable table(managerDir, Family::kVA);
  const std::vector<int> slots = table.FindSlotsOf(serial);
  const UniqueFd folder = OpenFolder(managerDir);
  if (slots.empty() || !folder.ok()) return {};
  // A pair left from an earlier run must not be taken for the new one.
  ::unlinkat(folder.get(), serial.c_str(), 0);
  // Marked only after the old file is gone; in the other order the deletion could hit the new
  // answer.
  for (int k : slots) table.Write(k, slot::kVaLearnRequest, "+");
  for (int attempt = 1; attempt <= attempts.count; ++attempt) {
    if (std::optional<LearnIdlePatternReply> pair = ReadPair(folder.get(), serial)) return *pair;
    // No pause follows the last look: 10 attempts 2000 ms apart sleep 9 times, 18 seconds in all.
    if (attempt < attempts.count) clock.SleepFor(attempts.pause);
  }
  return {};
}

RequestAction ReadLearnIdlePattern(RequestContext& request, const LearningParts& parts) {
  const Decoded<LearnIdlePatternRequest> fields =
      Receive<LearnIdlePatternRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [parts, serial = fields->serial](RequestContext& r) {
    LearnIdlePatternReply reply;
    // The scope ends with this if statement, before the reply is sent.
    if (const BusyScope busy(parts.learning, r.peer); busy.entered())
      reply = LearnIdlePattern(parts.common.paths.managerDir, serial, *parts.common.clock);
    Send(r.connection, reply);
  };
}

}  // namespace sn::server
