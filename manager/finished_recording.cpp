#include "manager/finished_recording.h"

#include "common/recording/spool_name.h"
#include "common/text/trimmed.h"

namespace sn::manager {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool MatchesShape(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9' ? !IsDigit(text[i]) : text[i] != shape[i]) return false;
  }
  return true;
}

std::optional<SpoolNameFields> Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<SpoolNameFields> ParseSpoolNameFields(std::string_view name, std::string* error) {
  // The shortest name: state, a shifted start of 18, blank, serial, " - ", one digit, ".wav".
  if (name.size() < 1 + 18 + 1 + 15 + 3 + 1 + 4) return Fail(error, "имя слишком короткое");
  const bool shifted = TrimmedView(name.substr(12, 8), " ").size() != 8;
  const size_t startLength = shifted ? 18 : 19;
  const std::string_view start = name.substr(1, startLength);
  const bool startOk = shifted ? MatchesShape(start, "9.99.9999 99 99 99") ||
                                     MatchesShape(start, "99.9.9999 99 99 99")
                               : StartOfName(name).has_value();
  if (!startOk) return Fail(error, "неверные дата и время начала");

  const size_t serialAt = 1 + startLength + 1;
  const size_t channelAt = serialAt + 15 + 3;
  if (name[serialAt - 1] != ' ' || name.substr(serialAt + 15, 3) != " - ")
    return Fail(error, "нет разделителей полей");
  SpoolNameFields fields;
  fields.serial = std::string(name.substr(serialAt, 15));
  const auto family = FamilyOfSerial(fields.serial);
  if (!IsValidSerial(fields.serial) || !family) return Fail(error, "неверный серийный номер");
  fields.family = *family;

  // A one-digit channel is followed at once by ".wav": "5." stands for "05".
  std::string channel(name.substr(channelAt, 2));
  const bool oneDigit = channel[1] == '.';
  if (oneDigit) channel = std::string("0") + channel[0];
  if (!IsDigit(channel[0]) || !IsDigit(channel[1])) return Fail(error, "номер канала не число");
  const size_t end = channelAt + (oneDigit ? 1 : 2);
  if (name.size() != end + 4 || name.substr(end) != ".wav") return Fail(error, "нет \".wav\"");
  fields.channel = channel;

  const int number = (channel[0] - '0') * 10 + (channel[1] - '0');
  if (fields.family == Family::kVC) {
    const int row = channel[0] - '0';
    const int inRow = channel[1] - '0';
    if (row < 1 || row > 4 || inRow < 1 || inRow > 2) return Fail(error, "канал вне диапазона");
    fields.line = (row - 1) * 2 + inRow;
  } else {
    if (number < 1 || number > InfoOf(fields.family).lines)
      return Fail(error, "канал вне диапазона");
    fields.line = number;
  }
  return fields;
}

JobLookup LookUpJob(const std::string& managerDir, std::string_view name, RecordingJob& job,
                    std::string* error, DeviceTableCache* tables) {
  const auto fields = ParseSpoolNameFields(name, error);
  if (!fields) return JobLookup::kBadName;
  const DeviceTable table(managerDir, fields->family);
  // The table read once, whole: the slot and its fields come from the same bytes.
  const std::optional<std::string> whole =
      tables ? tables->Whole(fields->family) : table.ReadWhole();
  if (!whole) return JobLookup::kNoTable;  // a table that cannot be read is a passing fault
  const auto slots = SlotsOfSerial(table.info(), *whole, fields->serial);
  if (slots.empty()) return JobLookup::kUnknownSerial;
  // Only whole slots are found, so a field within the slot lies within the bytes read.
  const size_t slotStart = static_cast<size_t>(slots.front()) * table.info().slotLength;
  const auto field = [&](size_t offset, size_t width) -> std::optional<std::string> {
    if (offset + width > table.info().slotLength) return std::nullopt;
    return whole->substr(slotStart + offset, width);
  };
  const auto rawName =
      field(slot::LineNameOffset(fields->family, fields->line), slot::kLineNameWidth);
  if (!rawName) return JobLookup::kNoTable;
  RecordingJob found;
  found.spoolName = WithState(name, kStateFinished);
  found.lineName = LineNameText(*rawName);
  found.vbFamily = fields->family == Family::kVB;
  if (found.vbFamily) {
    const auto dialMode = field(slot::VbDialMode(fields->line), 1);
    if (!dialMode) return JobLookup::kNoTable;
    found.toneDialling = *dialMode != "+";  // "+" marks pulse dialling
  }
  job = std::move(found);
  return JobLookup::kFound;
}

}  // namespace sn::manager
