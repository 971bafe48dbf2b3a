#include "console/recording_download.h"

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

TEST(RecordingDownload, TheStoredBytesLandWholeOrNotAtAll) {
  std::string stored = "RIFF";
  for (int i = 0; i < 200000; ++i) stored += static_cast<char>(i * 7);
  FakeDataServer server;
  server.Reply('i', stored);
  TempDir dir;
  const std::string path = dir / "rec.wav";
  const RecordKey key{"Линия 1", "05.01.2026 10 11 12"};
  ASSERT_TRUE(DownloadRecording("127.0.0.1", server.port(), key, path).ok());
  EXPECT_EQ(test::ReadWholeFile(path), stored);
  ASSERT_EQ(server.RequestsOf('i').size(), 1u);
  EXPECT_EQ(server.RequestsOf('i')[0].bytes,
            std::string("i\0", 2) + Field("Линия 1", 30) + Field("05.01.2026 10 11 12", 30));

  // A server that stalls: the old file stays as it was.
  FakeDataServer stalled;
  stalled.Silent('i');
  DownloadLimits quick;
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
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].failure, DownloadFailure::kRead);

  FakeDataServer gone;
  const uint16_t port = gone.port();
  gone.Stop();
  r = DownloadBatch("127.0.0.1", port, two, quick);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].failure, DownloadFailure::kConnect);

  FakeDataServer server;
  server.Reply('i', "RIFF");
  r = DownloadBatch("127.0.0.1", server.port(),
                    {{key, dir / "no/such/folder.wav"}, {key, dir / "3.wav"}}, quick);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].failure, DownloadFailure::kFile);
  EXPECT_FALSE(test::FileExists(dir / "3.wav"));

  std::atomic<bool> cancel{true};
  EXPECT_TRUE(DownloadBatch("127.0.0.1", server.port(), two, quick, &cancel).empty());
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
  EXPECT_EQ(SaveBatchPath(folder, row("Линия 1")), "/chosen/20260105/Линия 1101112.wav");
  EXPECT_EQ(SaveBatchPath(folder, MakeCallRow("x", "bad", "10:11:12", "", "", "", "", 0)), "");

  TempDir dir;
  std::filesystem::create_directory_symlink("/tmp", dir / "20260105");
  EXPECT_FALSE(EnsureDayFolder(SaveBatchPath(dir.path(), row("x"))));
  EXPECT_TRUE(EnsureDayFolder(dir / "20260106/x.wav"));
}

}  // namespace
}  // namespace sn::console
