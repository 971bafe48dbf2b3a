#include "manager/encoding_store_converter.h"

#include "common/recording_trailer.h"
#include "manager/audio_conversion.h"

namespace sn::manager {
namespace {

uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | uint32_t{U16(b, at + 2)} << 16;
}

}  // namespace

std::optional<EncoderFormat> StorageFormatOf(const std::string& record) {
  if (record.size() < 18) return std::nullopt;
  const uint16_t extra = U16(record, 16);
  if (record.size() < 18u + extra) return std::nullopt;
  EncoderFormat f;
  f.tag = U16(record, 0);
  f.channels = U16(record, 2);
  f.samplesPerSecond = U32(record, 4);
  f.bytesPerSecond = U32(record, 8);
  f.blockAlign = U16(record, 12);
  f.bitsPerSample = U16(record, 14);
  f.extraBytes = record.substr(18, extra);
  return f;
}

std::string EncodingStoreConverter::Convert(const ConvertRequest& r) {
  const auto format = StorageFormatOf(r.format);
  if (!format) return std::string();
  ConversionRequest request;
  request.spoolPath = r.spoolPath;
  request.family = r.vbFamily ? Family::kVB : Family::kVA;
  request.target = *format;
  request.destFolder = r.dayFolder;
  request.storeName = r.storeName;
  request.trailer = RecordingTrailer(r.tagText);
  ConversionEnv env{clock_, [this](const std::string& m) { log_.Write(" " + m); }, {}};
  const ConversionOutcome outcome = ConvertRecording(request, env);
  if (outcome.result == ConversionResult::kOk) return outcome.tempPath;
  log_.Write(std::string(" Ошибка конвертера: ") + ToString(outcome.result));
  return std::string();
}

}  // namespace sn::manager
