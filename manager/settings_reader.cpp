#include "manager/settings_reader.h"

#include "common/settings/settings_file.h"
#include "common/text/number_list.h"

namespace sn::manager {
namespace {

std::string FormatBytes(const std::optional<StoredAudioFormat>& format) {
  if (!format) return std::string();
  return AudioFormatRecordBytes(format->record) + format->extra;
}

}  // namespace

ManagerSettings ManagerSettingsOf(const SettingsData& data) {
  const GeneralSettings& g = data.general;
  ManagerSettings s;
  s.recFolder = g.recFolder;
  s.minLen = g.minLen;
  s.numberMode = g.numberMode;
  s.tariffFolder = g.tariffFolder;
  s.recFilter = g.recFilter;
  s.excludeList = g.excludeList;
  s.includeList = g.includeList;
  s.fmt1 = FormatBytes(data.fmt1);
  s.fmt2 = FormatBytes(data.fmt2);
  s.keepDays = g.keepDays;
  s.sizeLimit = g.sizeLimit;
  s.splitTransfers = g.splitTransfers;
  s.logging = g.logging;
  s.useDb = g.useDb;
  s.dbFolder = g.dbFolder;
  s.hiddenNumbers = ParseNumberList(g.hiddenNumbers);
  return s;
}

SettingsRead ReadManagerSettings(const std::string& path) {
  SettingsData data;
  SettingsRead read;
  switch (ReadSettingsFile(path, data, read.error)) {
    case SettingsResult::kOk:
      read.status = SettingsRead::Status::kOk;
      read.settings = ManagerSettingsOf(data);
      break;
    case SettingsResult::kMissing:
    case SettingsResult::kFailed:
      read.status = SettingsRead::Status::kMissing;
      break;
    case SettingsResult::kDamaged:
      read.status = SettingsRead::Status::kDamaged;
      break;
  }
  return read;
}

}  // namespace sn::manager
