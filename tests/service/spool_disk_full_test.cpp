// A full spool disk: every flush of every line fails with ENOSPC until space is freed; then
// the same with a read-only one (EROFS). The spool is a small tmpfs of its own, mounted in a
// private mount namespace of a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include "service/spool_recorder.h"
#include "spool_test_support.h"
#include "support/private_mount.h"
#include "support/text_count.h"

namespace sn::service {
namespace {

using namespace sn::service::test;

// The child's run for one family: "" when all went as it should, else what did not.
std::string FullDiskRun(Family family, const std::string& serial) {
  SpoolFixture fx;
  if (!sn::test::MountSmallFolder(fx.spool(), "64k")) return sn::test::kNoPrivateMount;
  sn::test::WriteWholeFile(fx.spool() + "/filler", std::string(40 * 1024, 'x'));
  auto rec = fx.Recorder(family, serial);
  const int lines[] = {1, 2};  // one flush group in every family
  for (int line : lines) rec->StartRecording(line);
  const size_t step = FrameBytes(family);
  const auto audio = Audio(16000, 3);
  auto feedAndFlush = [&] {
    for (size_t i = 0; i + step <= audio.size(); i += step)
      for (int line : lines) rec->StoreSample(line, audio.data() + i);
    rec->FlushRecordings(1, InfoOf(family).lines);
  };
  for (int round = 0; round < 4; ++round) feedAndFlush();
  const std::string full = fx.log();
  ::unlink((fx.spool() + "/filler").c_str());  // room for one more second of both lines
  feedAndFlush();
  const std::string log = fx.log();
  // A read-only disk is told the same way.
  const auto remount = [&](unsigned long flags) {
    return ::mount(nullptr, fx.spool().c_str(), nullptr, MS_REMOUNT | flags, "size=128k") == 0;
  };
  if (!remount(MS_RDONLY)) return "cannot remount read-only";
  for (int round = 0; round < 3; ++round) feedAndFlush();
  if (!remount(0)) return "cannot remount writable";
  feedAndFlush();
  const std::string readOnlyLog = fx.log().substr(log.size());

  std::string problems;
  size_t failedLines = 0;
  for (int line : lines) {
    const std::string& path = rec->channel(line).filePath;
    const size_t told =
        sn::test::CountOf(full, "Нет места на диске, звук линии не записывается: " + path);
    if (told > 1)
      problems += "line " + std::to_string(line) + " told " + std::to_string(told) + "x; ";
    if (told == 0) continue;
    ++failedLines;
    if (sn::test::CountOf(log, "Запись файла возобновлена: " + path) != 1)
      problems += "line " + std::to_string(line) + " not told working again; ";
  }
  if (failedLines != 2) problems += std::to_string(failedLines) + " lines told full; ";
  if (sn::test::CountOf(log, "Ошибка") != 0) problems += "other fault lines; ";
  if (sn::test::CountOf(log, "\n") != 2 * failedLines) problems += "extra lines; ";
  for (int line : lines) {
    const std::string& path = rec->channel(line).filePath;
    if (sn::test::CountOf(readOnlyLog,
                          "Диск только для чтения, звук линии не записывается: " + path) != 1 ||
        sn::test::CountOf(readOnlyLog, "Запись файла возобновлена: " + path) != 1)
      problems += "line " + std::to_string(line) + " read-only episode not told once; ";
  }
  if (sn::test::CountOf(readOnlyLog, "\n") != 4) problems += "extra read-only lines; ";
  return problems.empty() ? "" : problems + "log:\n" + fx.log();
}

TEST(SpoolDiskFull, OneLinePerLineAndEpisodeAndOneWhenWritingWorksAgain) {
  for (const auto& [family, serial] :
       {std::pair{Family::kVA, "ZOVRAK_VA100001"}, std::pair{Family::kVB, "ZOVRAK_VB000042"},
        std::pair{Family::kVC, "ZOVRAK_VC000007"}}) {
    SCOPED_TRACE(serial);
    const std::string problems = sn::test::InChild([&] { return FullDiskRun(family, serial); });
    if (problems == sn::test::kNoPrivateMount) GTEST_SKIP() << problems;
    EXPECT_EQ(problems, "");
  }
}

}  // namespace
}  // namespace sn::service
