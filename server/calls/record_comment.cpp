#include "common/protocol/call_requests.h"
#include "common/protocol/fixed_width_field.h"
#include "common/protocol/message_codec.h"
#include "server/calls/record_operations.h"
#include "server/calls/stored_call_edit.h"
#include "server/calls/trailer_variant.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// COMMENT is the text padded with blanks to at least 93 characters, never cut.
constexpr size_t kRowCommentWidth = 93;

std::string RowComment(std::string text) {
  size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters < kRowCommentWidth) text.append(kRowCommentWidth - characters, ' ');
  return text;
}

void SetComment(RequestContext& r, const CallParts& parts, const SetCommentRequest& m) {
  const std::string rowComment = RowComment(m.comment);
  EditStoredCall(
      r, parts, KeyOfDateAndTime(m.line, m.date, m.time), "Комментарий",
      [&](std::string_view trailer) {
        // Into the slot the store scan reads as this variant's comment, blank-padded or cut.
        const TrailerSlot slot = CommentSlotOf(TrailerVariantOf(trailer));
        return TrailerWrite{slot.first, PadRightCp1251(m.comment, slot.width)};
      },
      [&](Database& db, const std::vector<StoredCallRow>& rows) {
        RunPerRow(db, "UPDATE calls SET COMMENT = ?2 WHERE rowid = ?1", rows,
                  [&](Statement& s) { s.BindText(2, rowComment); });
      });
}

}  // namespace

RequestAction ReadSetComment(RequestContext& request, const CallParts& parts) {
  const Decoded<SetCommentRequest> fields = Receive<SetCommentRequest>(request.connection);
  ThrowUnlessRead(fields);
  return [parts, m = *fields](RequestContext& r) { SetComment(r, parts, m); };
}

}  // namespace sn::server
