/*
 * Tests fetching stored recordings from a server into files, singly and in batches, and the choice
 * of paths for saving them. The fake server answers 'i' with scripted bytes or stays silent, and
 * the tests compare both the reported failure and what is left on disk. StoredBytes supplies the
 * layout by which a complete download is told from a cut one.
 */
#include "console/playback/recording_download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_data_server.h"
#include "login_reply_fixture.h"
#include "support/temp_dir.h"

namespace sn::console {
namespace {

using test::FakeDataServer;
using test::Field;
using test::TempDir;

// Bytes laid out as a stored recording: "RIFF", its size, `body` bytes, a 200-byte trailer.
std::string StoredBytes(size_t body) {
  std::string riff;
  for (size_t i = 0; i < body; ++i) riff += static_cast<char>(i * 7);
  const uint32_t size = static_cast<uint32_t>(body);
  std::string bytes = "RIFF";
  // Writes the size lowest byte first: 200000 is 0x00030D40 and goes out as 40 0D 03 00. It counts
  // the body alone, so the result is 208 bytes longer than `body`.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(size >> (8 * i));
  return bytes + riff + std::string(200, 't');
}

TEST(RecordingDownload, TheStoredBytesLandWholeOrNotAtAll) {
  const std::string stored = StoredBytes(200000);
  FakeDataServer server;
  server.Reply('i', stored);
  TempDir dir;
  const std::string path = dir / "rec.wav";
  const RecordKey key{"Линия 1", "05.01.2026 10 11 12"};
  ASSERT_TRUE(DownloadRecording("127.0.0.1", server.port(), key, path).ok());
  EXPECT_EQ(test::ReadWholeFile(path), stored);
  ASSERT_EQ(server.RequestsOf('i').size(), 1u);
  // The length 2 is given because the string constructor would otherwise stop at the zero byte.
  // The whole request is 62 bytes.
  EXPECT_EQ(server.RequestsOf('i')[0].bytes,
            std::string("i\0", 2) + Field("Линия 1", 30) + Field("05.01.2026 10 11 12", 30));

  // A server that stalls: the old file stays as it was.
  FakeDataServer stalled;
  stalled.Silent('i');
  DownloadLimits quick;
  // Shortens the wait for a server that never answers, which would otherwise last the default idle
  // time.
  quick.idleTimeout = std::chrono::milliseconds(300);
  EXPECT_EQ(DownloadRecording("127.0.0.1", stalled.port(), key, path, quick).failure,
            DownloadFailure::kRead);
  EXPECT_EQ(test::ReadWholeFile(path), stored);
}

// A broken file is given up and the next one fetched; a server out of reach or a file that
// cannot be written ends the batch.
TEST(RecordingDownload, ABatchGoesOnOnlyPastBrokenBytes) {
  TempDir dir;
  const RecordKey key{"Линия 1", "05.01.2026 10 11 12"};
  DownloadLimits quick;
  quick.idleTimeout = std::chrono::milliseconds(200);
  const std::vector<DownloadItem> two = {{key, dir / "1.wav"}, {key, dir / "2.wav"}};

  FakeDataServer stalled;
  stalled.Silent('i');
  auto r = DownloadBatch("127.0.0.1", stalled.port(), two, quick);
  // Two results show that the second item was tried after the first had failed; the batches below
  // stop after one.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].failure, DownloadFailure::kRead);

  FakeDataServer gone;
  // The port is read while the server runs, so after Stop it is one that nothing of this test
  // listens on.
  const uint16_t port = gone.port();
  gone.Stop();
  r = DownloadBatch("127.0.0.1", port, two, quick);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].failure, DownloadFailure::kConnect);

  FakeDataServer server;
  server.Reply('i', StoredBytes(16));
  r = DownloadBatch("127.0.0.1", server.port(),
                    {{key, dir / "no/such/folder.wav"}, {key, dir / "3.wav"}}, quick);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].failure, DownloadFailure::kFile);
  // The server could have delivered this file, so its absence shows that the batch ended at the
  // unwritable first path.
  EXPECT_FALSE(test::FileExists(dir / "3.wav"));

  // Already set before the call, so not even the first item is fetched and the result has no
  // entries.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(DownloadBatch("127.0.0.1", server.port(), two, quick, &cancel).empty());
}

// The end of a download is only the server closing: bytes short of what the recording's
// header announces are a cut download, refused without a file.
TEST(RecordingDownload, ADownloadCutShortIsRefusedAndLeavesNoFile) {
  const std::string stored = StoredBytes(100000);
  const RecordKey key{"Линия 1", "05.01.2026 10 11 12"};
  TempDir dir;
  struct Case {
    const char* what;
    std::string sent;
    bool kept;
  };
  // The stored bytes number 100208, of which the header and audio take the first 100008. Cutting
  // 150 leaves 100058, so only trailer is lost and the file is kept; cutting 201 leaves 100007,
  // one byte short of the audio, and is refused. Six bytes end inside the size field, and the last
  // case has no "RIFF" at all.
  for (const Case& c : {Case{"whole", stored, true},
                        Case{"trailer cut", stored.substr(0, stored.size() - 150), true},
                        Case{"audio cut", stored.substr(0, stored.size() - 201), false},
                        Case{"header cut", stored.substr(0, 6), false},
                        Case{"not a recording", std::string(5000, 'x'), false}}) {
    FakeDataServer server;
    server.Reply('i', c.sent);
    const std::string path = dir / (std::string(c.what) + ".wav");
    const DownloadResult r = DownloadRecording("127.0.0.1", server.port(), key, path);
    EXPECT_EQ(r.ok(), c.kept) << c.what << ": " << r.error;
    EXPECT_EQ(test::FileExists(path), c.kept) << c.what;
    if (!c.kept) {
      EXPECT_EQ(r.failure, DownloadFailure::kShort) << c.what;
    }
  }
  // Counts everything in the folder: the two kept files, "whole" and "trailer cut". A leftover
  // under any name would raise it to three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2)
      << "no temporary is left behind";
}

TEST(RecordingDownload, SaveNamesStayInsideTheChosenFolder) {
  const auto row = [](std::string line) {
    return MakeCallRow(line, "05.01.2026", "10:11:12", "", "", "", "", 0);
  };
  const std::string folder = "/chosen";
  for (const char* line : {"a/b", "..", "../x", "a\\b", ".", "Линия 1"}) {
    const std::filesystem::path p = SaveBatchPath(folder, row(line));
    EXPECT_EQ(p.parent_path(), "/chosen/20260105") << line;
    EXPECT_EQ(p.filename().string().find('/'), std::string::npos) << line;
    EXPECT_NE(p.filename(), "..") << line;
  }
  // The day folder is the date turned to year, month, day, and the file name is the line's name
  // followed directly by the time's digits, here "Линия 1" and "101112".
  EXPECT_EQ(SaveBatchPath(folder, row("Линия 1")), "/chosen/20260105/Линия 1101112.wav");
  // A date that cannot be read gives an empty path instead of a folder with a made-up name.
  EXPECT_EQ(SaveBatchPath(folder, MakeCallRow("x", "bad", "10:11:12", "", "", "", "", 0)), "");

  TempDir dir;
  // The day folder's name is taken by a link to an existing directory outside the chosen one.
  // EnsureDayFolder must refuse it although the target exists, while the next day's folder, not
  // there yet, is accepted.
  std::filesystem::create_directory_symlink("/tmp", dir / "20260105");
  EXPECT_FALSE(EnsureDayFolder(SaveBatchPath(dir.path(), row("x"))));
  EXPECT_TRUE(EnsureDayFolder(dir / "20260106/x.wav"));
}

}  // namespace
}  // namespace sn::console
