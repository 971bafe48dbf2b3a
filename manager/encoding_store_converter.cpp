#include "manager/encoding_store_converter.h"

#include "common/recording/recording_trailer.h"
#include "common/settings/settings_file.h"
#include "manager/audio_conversion.h"

namespace sn::manager {

std::string EncodingStoreConverter::Convert(const ConvertRequest& r) {
  ConversionRequest request;
  request.spoolPath = r.spoolPath;
  request.family = r.vbFamily ? Family::kVB : Family::kVA;  // VC audio is VA's
  // Bytes too few for a format record are a format no encoder writes: the conversion refuses
  // it and logs the failed open like any other unsupported format.
  request.target = ParseStoredAudioFormat(r.format).value_or(StoredAudioFormat{});
  request.destFolder = r.dayFolder;
  request.storeName = r.storeName;
  request.trailer = RecordingTrailer(r.tagText);
  ConversionEnv env{clock_, [this](const std::string& m) { log_.Write(" " + m); }, makeEncoder_};
  const ConversionOutcome outcome = ConvertRecording(request, env);
  if (outcome.result == ConversionResult::kStoreUnwritable && r.storeError)
    *r.storeError = outcome.storeError;
  return outcome.result == ConversionResult::kOk ? outcome.tempPath : std::string();
}

}  // namespace sn::manager
