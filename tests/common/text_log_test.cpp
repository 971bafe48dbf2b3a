#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "common/system/log_file.h"
#include "common/text/date_time_text.h"
#include "common/text/text_codec.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

TEST(TextCodec, RussianMessageIsOneBytePerLetterIn1251) {
  const std::string message = "Ошибка передачи данных.";
  const std::string bytes = Utf8ToCp1251(message);
  EXPECT_EQ(bytes,
            "\xCE\xF8\xE8\xE1\xEA\xE0 \xEF\xE5\xF0\xE5\xE4\xE0\xF7\xE8 "
            "\xE4\xE0\xED\xED\xFB\xF5.");
  EXPECT_EQ(Cp1251ToUtf8(bytes), message);
  EXPECT_EQ(Utf8ToCp1251("Ёё№"), "\xA8\xB8\xB9");
  EXPECT_EQ(Utf8ToCp1251("日"), "?");  // not in the code page
  EXPECT_EQ(Utf8ToCp1251("a\xFF"
                         "b"),
            "a?b");                      // malformed UTF-8
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "?");  // the one unassigned byte
}

TEST(TextLog, LineFormatAndCreation) {
  test::TempDir dir;
  FakeClock clock;
  clock.Set(FromLocal({2026, 3, 7, 9, 5, 2}));
  TextLog log = ServiceLog(dir.path(), clock);
  log.Write("ZOVRAK_VA100001", "Устройство отключено");
  log.Write("Попытка отключить usb порт...Успешно.");
  EXPECT_EQ(test::ReadWholeFile(dir / "SNService.log"),
            "07.03.2026 09:05:02 ZOVRAK_VA100001 - Устройство отключено\n"
            "07.03.2026 09:05:02 Попытка отключить usb порт...Успешно.\n");
}

TEST(TextLog, ConcurrentWritersKeepWholeLines) {
  test::TempDir dir;
  const std::string path = dir / "shared.log";
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        AppendLogLine(path,
                      "writer " + std::to_string(t) + " line " + std::to_string(i) +
                          std::string(100, 'x') + "\n",
                      100);
    });
  for (auto& th : threads) th.join();
  std::istringstream in(test::ReadWholeFile(path));
  std::set<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.substr(line.size() - 100), std::string(100, 'x'));
    lines.insert(line);
  }
  EXPECT_EQ(lines.size(), 1600u);
}

TEST(TextLog, UnopenableLogDropsTheLineAfterItsAttempts) {
  FakeClock clock;
  const auto before = clock.Monotonic();
  EXPECT_FALSE(AppendLogLine("/nonexistent-folder/x.log", "x\n", 20, clock));
  EXPECT_EQ(clock.Monotonic() - before, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace sn
