#include "server/requests/save_settings.h"

#include "common/audio/codec_enumeration.h"
#include "common/protocol/message_codec.h"
#include "common/settings/device_table.h"
#include "server/requests/request_failure.h"

namespace sn::server {
namespace {

// Offsets of the one-byte number fields within the fields after the command field.
constexpr size_t kUseDbAt = 502;
constexpr size_t kSplitTransfersAt = 1034;
constexpr size_t kLoggingAt = 1035;
constexpr size_t kRecFilterAt = 2036;
constexpr size_t kFieldsSize = kSaveSettingsRequestSize - 2;

bool Absolute(const std::string& folder) {
  return !folder.empty() && folder.front() == '/';
}

bool Writable(CodecList list, const AudioFormatRecord& format) {
  return IsNativeFormat(list, format) || MatchCodecFormat(list, format) != nullptr;
}

// The six fields a console chooses go into the held format; its cbSize and format-specific
// bytes stay until the settings writer resolves the format.
void TakeConsoleFields(std::optional<StoredAudioFormat>& held, const AudioFormatRecord& sent,
                       CodecList list) {
  if (!held) held = NativeFormat(list);
  AudioFormatRecord& r = held->record;
  r.formatTag = sent.formatTag;
  r.avgBytesPerSec = sent.avgBytesPerSec;
  r.channels = sent.channels;
  r.bitsPerSample = sent.bitsPerSample;
  r.blockAlign = sent.blockAlign;
  r.samplesPerSec = sent.samplesPerSec;
}

void Apply(const SaveSettingsParts& parts, const SaveSettingsRequest& m) {
  ServerCommon& common = parts.common;
  SettingsStore& data = parts.data;
  std::string error;
  if (common.host && !common.host->WriteLauncherOptions({m.startWithConsole, m.trey}, &error))
    common.log.Write("Параметры запуска не записаны: " + error);

  {
    std::lock_guard lock(data.dataLock);
    const bool wasCti = data.settings.general.numberMode == 3;
    data.settings.general = m.general;
    TakeConsoleFields(data.settings.fmt1, m.fmt1, CodecList::kList1);
    TakeConsoleFields(data.settings.fmt2, m.fmt2, CodecList::kList2);
    data.settingsFile.Save(data.settings);  // a failure is logged there
    const bool isCti = m.general.numberMode == 3;
    if (wasCti != isCti && parts.switchCti) parts.switchCti(isCti);
  }

  if (common.host) {
    error.clear();
    if (common.host->SwitchAutostart(m.autostart, &error) == HostSettings::Switch::kFailed)
      common.log.Write("Тип запуска службы не изменён: " + error);
  }

  if (!m.syncSerial.empty()) WriteLineKind(common.paths.managerDir, m.syncSerial, m.ctiKind);
}

}  // namespace

bool ValidateSaveSettings(std::string_view fields, const SaveSettingsRequest& m, std::string& why) {
  const GeneralSettings& g = m.general;
  if (fields.size() != kFieldsSize) {
    why = "длина запроса " + std::to_string(fields.size() + 2);
    return false;
  }
  const struct {
    const char* name;
    size_t at;
  } flags[] = {{"useDb", kUseDbAt},
               {"splitTransfers", kSplitTransfersAt},
               {"logging", kLoggingAt},
               {"recFilter", kRecFilterAt}};
  for (const auto& f : flags)
    if (fields[f.at] != '0' && fields[f.at] != '1') {
      why = std::string(f.name) + " не 0 и не 1";
      return false;
    }
  if (g.numberMode < 0 || g.numberMode > 3) {
    why = "numberMode " + std::to_string(g.numberMode);
    return false;
  }
  if (g.sizeLimit < 0 || g.sizeLimit > 100) {
    why = "sizeLimit " + std::to_string(g.sizeLimit);
    return false;
  }
  if (!Absolute(g.recFolder) || (!g.dbFolder.empty() && !Absolute(g.dbFolder)) ||
      (!g.tariffFolder.empty() && !Absolute(g.tariffFolder))) {
    why = "папка задана не полным путём";
    return false;
  }
  if (!Writable(CodecList::kList1, m.fmt1) || !Writable(CodecList::kList2, m.fmt2)) {
    why = "формат записи не поддерживается";
    return false;
  }
  if (!m.syncSerial.empty() && !IsValidSerial(m.syncSerial)) {
    why = "серийный номер \"" + m.syncSerial + "\"";
    return false;
  }
  return true;
}

void WriteLineKind(const std::string& managerDir, const std::string& serial, bool extensions) {
  const std::optional<Family> family = FamilyOfSerial(serial);
  if (!family || *family == Family::kVC) return;
  const DeviceTable table(managerDir, *family);
  const std::optional<int> slotIndex = table.FindSlotOf(serial);
  if (!slotIndex) return;
  const size_t offset = *family == Family::kVA ? slot::kVaCtiKind : slot::kVbCtiKind;
  table.Write(*slotIndex, offset, extensions ? "+" : "-");
}

void AddSaveSettings(Dispatcher& dispatcher, const SaveSettingsParts& parts) {
  dispatcher.Add(SaveSettingsRequest::kLetter, [parts](RequestContext& request) -> RequestAction {
    std::string fields(kFieldsSize, '\0');
    StreamSource source(request.connection, kFieldsSize);
    try {
      source.Read(fields);
    } catch (const ProtocolError& e) {
      throw RequestFailure(std::string("запрос не прочитан: ") + e.what());  // nothing changes
    }
    Decoded<SaveSettingsRequest> m = Decode<SaveSettingsRequest>(fields);
    std::string why;
    if (!m.ok()) why = m.error().what;
    if (m.ok() && ValidateSaveSettings(fields, m.value(), why))
      return [parts, m = std::move(m.value())](RequestContext&) { Apply(parts, m); };
    // Logged only for a sender that holds the right.
    return [why](RequestContext&) -> void { throw RequestFailure("Настройки не приняты: " + why); };
  });
}

}  // namespace sn::server
