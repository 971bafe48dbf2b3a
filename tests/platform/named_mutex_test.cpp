#include "platform/named_mutex.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "helper_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace sn {
namespace {

using Result = NamedMutex::Result;

TEST(NamedMutex, ThreadsOfOneProcessExcludeEachOther) {
  test::TempDir root;
  const std::string locks = root / "SNManager/.locks";
  ASSERT_EQ(mkdir((root / "SNManager").c_str(), 0755), 0);
  // One object shared by two threads, and a second object of the same name in a third.
  NamedMutex shared = NamedMutex::MachineWide(locks, "mutexgetnum");
  NamedMutex other = NamedMutex::MachineWide(locks, "mutexgetnum");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  auto work = [&](NamedMutex& m) {
    for (int i = 0; i < 200; ++i) {
      NamedMutexGuard guard(m);
      ASSERT_TRUE(guard.locked());
      if (inside.fetch_add(1) != 0) overlaps++;
      std::this_thread::yield();
      inside.fetch_sub(1);
    }
  };
  std::thread a(work, std::ref(shared));
  std::thread b(work, std::ref(shared));
  std::thread c(work, std::ref(other));
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(NamedMutex, TimedWaitGivesUpAfterItsTime) {
  test::TempDir root;
  NamedMutex holder = NamedMutex::MachineWide(root / ".locks", "muaddtofile");
  ASSERT_EQ(holder.Lock(), Result::kLocked);

  FakeClock clock;
  NamedMutex waiter = NamedMutex::MachineWide(root / ".locks", "muaddtofile", clock);
  const auto before = clock.Monotonic();
  EXPECT_EQ(waiter.TryLockFor(std::chrono::milliseconds{5000}), Result::kTimedOut);
  EXPECT_GE(clock.Monotonic() - before, std::chrono::milliseconds{5000});

  // The same on the real clock with a small bound, and a single try.
  NamedMutex real = NamedMutex::MachineWide(root / ".locks", "muaddtofile");
  EXPECT_EQ(real.TryLockFor(std::chrono::milliseconds{30}), Result::kTimedOut);
  EXPECT_EQ(real.TryLockFor(std::chrono::milliseconds{0}), Result::kTimedOut);

  holder.Unlock();
  EXPECT_EQ(waiter.TryLockFor(std::chrono::milliseconds{0}), Result::kLocked);
  waiter.Unlock();
}

TEST(NamedMutex, OwnerMayLockAgainAndReleasesAtTheLastUnlock) {
  test::TempDir root;
  NamedMutex m = NamedMutex::MachineWide(root.path(), "mutexupdev");
  NamedMutex probe = NamedMutex::MachineWide(root.path(), "mutexupdev");
  ASSERT_EQ(m.Lock(), Result::kLocked);
  ASSERT_EQ(m.TryLockFor(std::chrono::milliseconds{0}), Result::kLocked);
  m.Unlock();
  EXPECT_EQ(probe.TryLockFor(std::chrono::milliseconds{0}), Result::kTimedOut);
  // A thread that does not hold it cannot release it.
  std::thread([&] { m.Unlock(); }).join();
  EXPECT_EQ(probe.TryLockFor(std::chrono::milliseconds{0}), Result::kTimedOut);
  m.Unlock();
  EXPECT_EQ(probe.TryLockFor(std::chrono::milliseconds{0}), Result::kLocked);
  probe.Unlock();
}

TEST(NamedMutex, ProcessesExcludeEachOtherAndADeadHolderReleases) {
  test::TempDir root;
  const std::string locks = root / ".locks";
  const std::string ready = root / "ready";
  const pid_t pid = test::SpawnHelper({"mutex", locks, "mutexconv", ready});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(test::WaitUntil([&] { return test::FileExists(ready); }));

  NamedMutex m = NamedMutex::MachineWide(locks, "mutexconv");
  EXPECT_EQ(m.TryLockFor(std::chrono::milliseconds{20}), Result::kTimedOut);
  kill(pid, SIGKILL);
  test::WaitExitStatus(pid);
  EXPECT_EQ(m.Lock(), Result::kLocked);
  m.Unlock();
}

TEST(NamedMutex, CreatesTheLocksFolderForTheGroup) {
  test::TempDir root;
  const std::string locks = root / ".locks";
  const mode_t old = umask(022);
  NamedMutex m = NamedMutex::MachineWide(locks, "mutexconv");
  EXPECT_EQ(m.Lock(), Result::kLocked);
  umask(old);
  m.Unlock();
  struct stat st;
  ASSERT_EQ(stat(locks.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0770u);
  ASSERT_EQ(stat(m.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(m.path(), locks + "/mutexconv");
}

TEST(NamedMutex, NamesThatAreNotPlainFileNamesFail) {
  test::TempDir root;
  for (const char* name : {"", ".", "..", "a/b", "../mutexconv"}) {
    NamedMutex m = NamedMutex::MachineWide(root.path(), name);
    EXPECT_EQ(m.TryLockFor(std::chrono::milliseconds{0}), Result::kFailed) << name;
    EXPECT_EQ(m.path(), "") << name;
  }
}

TEST(NamedMutex, PerLogonLivesInTheRuntimeFolder) {
  test::TempDir runtime;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  NamedMutex console = NamedMutex::PerLogon("mutexsnconsole");
  EXPECT_EQ(console.path(), runtime / "mutexsnconsole");
  EXPECT_EQ(console.TryLockFor(std::chrono::milliseconds{0}), Result::kLocked);
  console.Unlock();

  unsetenv("XDG_RUNTIME_DIR");
  NamedMutex nowhere = NamedMutex::PerLogon("mutexsnlaun");
  EXPECT_EQ(nowhere.Lock(), Result::kFailed);
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

}  // namespace
}  // namespace sn
