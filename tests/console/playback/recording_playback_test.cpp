// Stored recordings of every format the system writes, each with its trailer, decoded and
// played by the built-in player's core into a fake audio device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "common/audio/audio_format_table.h"
#include "common/audio/audio_g711.h"
#include "common/audio/stored_wav_writer.h"
#include "common/recording/recording_trailer.h"
#include "common/recording/spool_header.h"
#include "console/playback/recording_decoder.h"
#include "console/playback/recording_player.h"
#include "fake_audio_out.h"
#include "stored_recording_fixture.h"
#include "support/audio_oracle.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn::console {
namespace {

using test::FakeAudioOut;
using test::TempDir;
using test::Tones;

void WriteStored(const std::string& path, const StoredAudioFormat& f,
                 const std::vector<int16_t>& audio, const std::string& trailer) {
  ASSERT_TRUE(test::WriteStoredRecording(path, f, audio, trailer));
}

std::string Trailer() {
  return test::CallTrailer();
}

std::vector<int16_t> Samples(const std::string& pcm) {
  std::vector<int16_t> s(pcm.size() / 2);
  std::memcpy(s.data(), pcm.data(), s.size() * 2);
  return s;
}

// Opens `path` and plays it to the end; what the device was given.
std::vector<int16_t> PlayThrough(const std::string& path, FakeAudioOut& out) {
  RecordingPlayer player(out);
  EXPECT_EQ(player.Open(path), "");
  player.Play();
  EXPECT_TRUE(test::WaitUntil([&] { return !player.playing(); }));
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.PositionMs(), player.LengthMs());
  std::string pcm;
  for (const std::string& b : out.blocks) pcm += b;
  return Samples(pcm);
}

// What the codes of a G.711 or 8-bit PCM recording stand for.
std::vector<int16_t> ExpectedFromCodes(uint16_t tag, std::string_view codes) {
  std::vector<int16_t> s;
  for (char c : codes) {
    const auto b = static_cast<uint8_t>(c);
    if (tag == kFormatTagALaw)
      s.push_back(AlawToLinear(b));
    else if (tag == kFormatTagMuLaw)
      s.push_back(MulawToLinear(b));
    else
      s.push_back(static_cast<int16_t>((b - 128) * 256));
  }
  return s;
}

TEST(RecordingPlayback, EveryStorageFormatPlaysItsSamplesWithoutTheTrailer) {
  TempDir dir;
  int n = 0;
  for (const AudioFormatEntry& e : StorageAudioFormats()) {
    const StoredAudioFormat& f = e.format;
    const int channels = f.record.channels;
    SCOPED_TRACE(e.tagName + " " + std::to_string(channels) + "ch " +
                 std::to_string(f.record.avgBytesPerSec));
    const auto source = Tones(8000, channels);
    const std::string path = dir / (std::to_string(n) + ".wav");
    const std::string bare = dir / (std::to_string(n++) + "-bare.wav");
    WriteStored(path, f, source, Trailer());
    WriteStored(bare, f, source, "");

    FakeAudioOut out;
    const std::vector<int16_t> played = PlayThrough(path, out);
    ASSERT_EQ(out.formats.size(), 1u);
    EXPECT_EQ(out.formats[0], (AudioOutFormat{channels, 8000, 16}));

    const uint16_t tag = f.record.formatTag;
    const std::string file = test::ReadWholeFile(bare);
    const std::string_view codes = std::string_view(file).substr(28 + 18 + f.extra.size());
    if (tag == kFormatTagPcm || tag == kFormatTagALaw || tag == kFormatTagMuLaw) {
      EXPECT_EQ(played, ExpectedFromCodes(tag, codes));
      continue;
    }
    // Lossy codecs: the frames an independent decoder finds in the file without its
    // trailer, and the tones within the codec's noise.
    const test::DecodedAudio oracle = tag == kFormatTagMpegLayer3
                                          ? test::DecodeMpegWithMpg123(std::string(codes))
                                          : test::DecodeWavWithSndfile(bare);
    ASSERT_TRUE(oracle.ok) << oracle.error;
    EXPECT_EQ(played, oracle.samples);
    const double minSnr = tag == kFormatTagImaAdpcm ? 20 : 6;
    EXPECT_GT(test::SnrDb(source, played, channels, 2500, 600), minSnr);
  }
}

// The spool's own layouts go into the store unconverted; their header may still claim the
// size it was given before the last flush.
TEST(RecordingPlayback, UnfinishedHeadersNeverPlayTheTrailer) {
  const std::string audio(800, '\x90');
  const std::vector<int16_t> expected(800, static_cast<int16_t>((0x90 - 128) * 256));
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"exact", SpoolHeader(Family::kVB, 800) + audio + Trailer()},
      {"claims more", SpoolHeader(Family::kVB, 128000) + audio + Trailer()},
      {"claims none", SpoolHeader(Family::kVB, 0) + audio + Trailer()},
      {"no trailer", SpoolHeader(Family::kVB, 800) + audio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedRecording d;
    ASSERT_EQ(DecodeRecording(c.file, d), "");
    EXPECT_EQ(d.format, (AudioOutFormat{1, 8000, 16}));
    EXPECT_EQ(Samples(d.pcm), expected);
    EXPECT_EQ(d.LengthMs(), 100);
  }
  // A-law stereo, the VA and VC layout: frames of two codes.
  const std::string alaw(1600, '\xD5');
  DecodedRecording d;
  ASSERT_EQ(DecodeRecording(SpoolHeader(Family::kVA, 1600) + alaw + Trailer(), d), "");
  EXPECT_EQ(d.format, (AudioOutFormat{2, 8000, 16}));
  EXPECT_EQ(d.frames(), 800u);
}

TEST(RecordingPlayback, DamagedFilesAreRefusedWithAReason) {
  const std::string fmt = SpoolHeader(Family::kVB, 0).substr(12, 24);  // "fmt " and its 16
  const std::string riff = std::string("RIFF\0\0\0\0WAVE", 12);
  const char* fileCases[] = {"", "RIFF", "not a wave file at all"};
  for (const char* f : fileCases) {
    DecodedRecording d;
    EXPECT_NE(DecodeRecording(f, d), "") << f;
  }
  const std::string cases[] = {
      riff,                                               // no chunks
      riff + std::string("data\4\0\0\0abcd", 12),         // audio before any format
      riff + std::string("fmt \x40\0\0\0", 8) + "short",  // a chunk past the end
      riff + fmt,                                         // a format, no audio
      riff + std::string("fmt \4\0\0\0\1\0\1\0", 12) + std::string("data\0\0\0\0", 8),
      std::string(1000, '\0') + Trailer(),  // a missing recording's bytes
  };
  for (const std::string& file : cases) {
    DecodedRecording d;
    EXPECT_NE(DecodeRecording(file, d), "") << file.size();
  }
  DecodedRecording d;
  EXPECT_NE(DecodeRecordingFile("/nonexistent/rec.wav", d), "");
  // An IMA ADPCM recording whose blocks were cut short plays what is whole, and nothing
  // breaks on the rest.
  const StoredAudioFormat ima = StorageAudioFormats()[4].format;
  ASSERT_EQ(ima.record.formatTag, kFormatTagImaAdpcm);
  EXPECT_EQ(DecodeRecording(StoredWavWriter::Header(ima, 300) + std::string(300, '\x11'), d), "");
}

// A header may name a rate of fewer frames a second than the player has blocks: it plays to
// its end all the same, a frame at a time.
TEST(RecordingPlayback, ARateBelowTheBlockRatePlaysToItsEnd) {
  const auto u32 = [](uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const std::string audio(10, '\x90');
  const std::string file = "RIFF" + u32(36 + 10) + "WAVEfmt " + u32(16) +
                           std::string("\1\0\1\0", 4) + u32(5) + u32(5) +
                           std::string("\1\0\x08\0", 4) + "data" + u32(10) + audio;
  DecodedRecording d;
  ASSERT_EQ(DecodeRecording(file, d), "");
  ASSERT_EQ(d.format.sampleRate, 5);
  FakeAudioOut out;
  RecordingPlayer player(out);
  player.Load(std::move(d));
  player.Play();
  EXPECT_TRUE(test::WaitUntil([&] { return !player.playing(); }, std::chrono::seconds(5)));
  EXPECT_EQ(player.PositionMs(), 2000);
  std::string pcm;
  for (const std::string& b : out.Blocks()) pcm += b;
  EXPECT_EQ(pcm.size(), 20u);
}

TEST(RecordingPlayback, TheMediaCommandsMoveThroughTheRecording) {
  TempDir dir;
  const std::string path = dir / "rec.wav";
  WriteStored(path, StorageAudioFormats()[0].format, Tones(20000, 1), Trailer());  // 2.5 s
  FakeAudioOut out;
  out.hold = true;  // each block waits in the device until a reset
  RecordingPlayer p(out);
  EXPECT_EQ(p.Open(dir / "missing.wav") == "", false);
  EXPECT_FALSE(p.isOpen());
  p.Play();  // nothing to play
  EXPECT_FALSE(p.playing());
  ASSERT_EQ(p.Open(path), "");
  EXPECT_EQ(p.LengthMs(), 2500);

  p.Play();
  ASSERT_TRUE(p.playing());
  EXPECT_TRUE(test::WaitUntil([&] { return out.BlockCount() > 0; }));
  EXPECT_EQ(out.BlockCount(), 1u);
  p.Stop();
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(p.PositionMs(), 0);  // the block cut short does not count

  p.Seek(1000);
  EXPECT_EQ(p.PositionMs(), 1000);
  EXPECT_FALSE(p.playing());
  p.Step();
  EXPECT_EQ(p.PositionMs(), 1250);
  p.Back();
  p.Back();
  EXPECT_EQ(p.PositionMs(), 750);
  p.Seek(-5);
  EXPECT_EQ(p.PositionMs(), 0);
  p.Next();
  EXPECT_EQ(p.PositionMs(), 2500);
  p.Prev();
  EXPECT_EQ(p.PositionMs(), 0);

  // Pause holds the position, a second Pause goes on; Play at the end starts again.
  p.Seek(500);
  p.Play();
  p.Pause();
  EXPECT_TRUE(p.paused());
  EXPECT_FALSE(p.playing());
  EXPECT_EQ(p.PositionMs(), 500);
  p.Pause();
  EXPECT_TRUE(p.playing());
  p.Stop();
  out.hold = false;
  p.Next();
  p.Play();
  EXPECT_TRUE(test::WaitUntil([&] { return !p.playing(); }));
  EXPECT_EQ(p.PositionMs(), 2500);

  // A device that does not open: the run ends at once, the position stays.
  FakeAudioOut dead;
  dead.opens = false;
  RecordingPlayer q(dead);
  ASSERT_EQ(q.Open(path), "");
  q.Play();
  EXPECT_TRUE(test::WaitUntil([&] { return !q.playing(); }));
  EXPECT_TRUE(q.deviceFailed());
  EXPECT_EQ(q.PositionMs(), 0);
  EXPECT_TRUE(dead.blocks.empty());
}

TEST(RecordingPlayback, PlayTimeShowsHoursOnlyWhenThereAreAny) {
  const std::pair<int64_t, const char*> cases[] = {{0, "00:00"},       {62, "01:02"},
                                                   {3599, "59:59"},    {3600, "01:00:00"},
                                                   {3725, "01:02:05"}, {-1, "00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(PlayTimeText(seconds), text) << seconds;
}

}  // namespace
}  // namespace sn::console
