// Digits dialled by tone on a VB line reach the "calls" row and the trailer through the
// spool watcher and the processor's tone analysis of a running SNManager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "common/spool_header.h"
#include "e2e_root.h"

namespace sn::e2e {
namespace {

constexpr const char* kSerial = "ZOVRAK_VB100001";

// The keypad's row and column frequencies of a key.
std::pair<double, double> KeyTones(char key) {
  static const char* const kRows[] = {"123a", "456b", "789c", "*0#d"};
  static const double kRowHz[] = {697, 770, 852, 941};
  static const double kColHz[] = {1209, 1336, 1477, 1633};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (kRows[r][c] == key) return {kRowHz[r], kColHz[c]};
  return {0, 0};
}

// A VB call as the recorder delivers it: 8-bit PCM around 128, a quarter second of quiet,
// each key as 100 ms of its two tones (amplitude 60 each) and 100 ms of quiet, then two
// seconds of quiet.
std::string VbCallAudio(const std::string& keys) {
  std::string audio(2000, char(128));
  for (char key : keys) {
    const auto [row, col] = KeyTones(key);
    for (int n = 0; n < 800; ++n) {
      const double t = n / 8000.0;
      const double v = 128 + 60 * std::sin(2 * M_PI * row * t) + 60 * std::sin(2 * M_PI * col * t);
      audio += static_cast<char>(static_cast<uint8_t>(std::lround(v)));
    }
    audio += std::string(800, char(128));
  }
  return audio + std::string(16000, char(128));
}

TEST(ToneDigitsEndToEnd, DialledDigitsReachTheRowAndTheTrailer) {
  InstallRoot root;
  root.WriteSettings([](SettingsData& d) { d.general.numberMode = 2; });
  root.PutRecorder({Family::kVB, 0, kSerial, 2, "Town1", true});

  ManualClock clock;
  RunningManager manager(root, clock);
  // The service's hand-over: the recording grows under its "3" name and is renamed to "0".
  const std::string audio = VbCallAudio("2059");
  const std::string name = std::string("01.01.2026 10 00 00 ") + kSerial + " - 2.wav";
  sn::test::WriteWholeFile(root.spool() + "/3" + name,
                           SpoolHeader(Family::kVB, static_cast<uint32_t>(audio.size())) + audio);
  ASSERT_EQ(std::rename((root.spool() + "/3" + name).c_str(), (root.spool() + "/0" + name).c_str()),
            0);

  ASSERT_TRUE(manager.WaitForRows(1)) << root.Log();
  EXPECT_EQ(manager.Stop(), 0);
  const std::vector<CallRow> rows = root.CallRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].co, "Town1");
  EXPECT_EQ(rows[0].number, "2059");
  EXPECT_EQ(rows[0].ext, "");
  EXPECT_EQ(rows[0].date, "20260101");
  EXPECT_EQ(rows[0].time, "10:00:00");
  const std::string trailer = root.StoredTrailer(rows[0]);
  ASSERT_EQ(trailer.size(), 200u) << root.StoredPath(rows[0]);
  EXPECT_EQ(TrailerField(trailer, 5, 35), "2059");
  EXPECT_EQ(TrailerField(trailer, 108, 93), "");
}

}  // namespace
}  // namespace sn::e2e
