#include "common/settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/audio/audio_format_table.h"
#include "common/audio/codec_enumeration.h"
#include "common/settings/password_hash.h"
#include "common/settings/settings_scrambler.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

namespace sn {
namespace {

const PasswordHashLimits kFast = PasswordHashLimits::Minimum();

// Walks a written file and checks it field by field against values written out here.
class Walker {
 public:
  explicit Walker(std::string bytes) : bytes_(std::move(bytes)) {}

  void Int(int32_t v, const char* what) {
    ASSERT_LE(at_ + 4, bytes_.size()) << what;
    std::string expected;
    for (int i = 0; i < 4; ++i)
      expected.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    EXPECT_EQ(bytes_.substr(at_, 4), expected) << what << " at " << at_;
    at_ += 4;
  }
  void Byte(uint8_t v, const char* what) {
    ASSERT_LT(at_, bytes_.size()) << what;
    EXPECT_EQ(static_cast<uint8_t>(bytes_[at_]), v) << what << " at " << at_;
    ++at_;
  }
  // A text as 1251 bytes: count, then each byte XOR the key byte of its position.
  void Text(const std::string& cp1251, const char* what) {
    Int(static_cast<int32_t>(cp1251.size()), what);
    const auto& key = ScrambleKeyTable();
    std::string expected;
    for (size_t i = 0; i < cp1251.size(); ++i)
      expected.push_back(static_cast<char>(static_cast<uint8_t>(cp1251[i]) ^ key[i % 22]));
    ASSERT_LE(at_ + expected.size(), bytes_.size()) << what;
    EXPECT_EQ(bytes_.substr(at_, expected.size()), expected) << what << " at " << at_;
    at_ += expected.size();
  }
  // A password slot: returns its unscrambled text.
  std::string Slot(const char* what) {
    EXPECT_LE(at_ + 4, bytes_.size()) << what;
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<uint8_t>(bytes_[at_ + i]);
    at_ += 4;
    std::string text = bytes_.substr(at_, n);
    at_ += n;
    const auto& key = ScrambleKeyTable();
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ key[i % 22]);
    return text;
  }
  void Raw(const std::string& raw, const char* what) {
    EXPECT_EQ(bytes_.substr(at_, raw.size()), raw) << what << " at " << at_;
    at_ += raw.size();
  }
  void End() { EXPECT_EQ(at_, bytes_.size()); }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Known values; fmt1 holds only the six console fields of GSM 6.10, as a console sends them.
SettingsData Known() {
  SettingsData s;
  UserData admin{"Admin", "secret", "101-103", "", true, true, true, true};
  UserData op{"Оператор", "пароль", "", "Смена 1", true, false, false, true};
  s.users = {admin, op};
  GeneralSettings& g = s.general;
  g.recFolder = "/srv/rec";
  g.minLen = 5;
  g.numberMode = 3;
  g.tariffFolder = "";
  g.recFilter = 1;
  g.excludeList = "";
  g.includeList = "100;200";
  g.keepDays = 30;
  g.sizeLimit = 90;
  g.splitTransfers = true;
  g.hiddenNumbers = "555";
  g.logging = false;
  g.useDb = true;
  g.dbFolder = "/srv/db";
  s.fmt1 = StoredAudioFormat{{0x31, 1, 8000, 1625, 65, 0, 0}, {}};
  s.fmt2 = StoredAudioFormat{{6, 2, 8000, 16000, 2, 8, 0}, {}};
  return s;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  std::string DataPath() const { return dir_ / "data"; }
  std::string LogText() const { return test::ReadWholeFile(dir_ / "SNManager.log"); }
  SettingsFile MakeFile() { return SettingsFile(DataPath(), kFast, &log_); }

  test::TempDir dir_;
  FakeClock clock_;
  TextLog log_{dir_ / "SNManager.log", 1, clock_};
};

TEST_F(SettingsFileTest, WrittenFileMatchesTheFormatFieldByField) {
  SettingsData s = Known();
  SettingsFile file = MakeFile();
  ASSERT_EQ(file.Save(s), SettingsResult::kOk);

  Walker w(test::ReadWholeFile(DataPath()));
  w.Int(2, "nUsers");
  w.Text("Admin", "name");
  const std::string adminSlot = w.Slot("password");
  w.Text("101-103", "allowedLines");
  w.Text("", "description");
  w.Byte(1, "active");
  w.Byte(1, "online");
  w.Byte(1, "settings");
  w.Byte(1, "delete");
  w.Text("\xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0", "name");  // "Оператор" in 1251
  const std::string opSlot = w.Slot("password");
  w.Text("", "allowedLines");
  w.Text("\xD1\xEC\xE5\xED\xE0 1", "description");  // "Смена 1"
  w.Byte(1, "active");
  w.Byte(0, "online");
  w.Byte(0, "settings");
  w.Byte(1, "delete");
  w.Text("/srv/rec", "recFolder");
  w.Int(5, "minLen");
  w.Int(3, "numberMode");
  w.Text("", "tariffFolder");
  w.Int(1, "recFilter");
  w.Text("", "excludeList");
  w.Text("100;200", "includeList");
  // GSM 6.10 in full: X = 2, the record, 320 samples per block.
  w.Int(2, "fmt1 X");
  w.Raw(std::string("\x31\x00\x01\x00\x40\x1F\x00\x00\x59\x06\x00\x00\x41\x00\x00\x00\x02\x00"
                    "\x40\x01",
                    20),
        "fmt1");
  // A-law, native: X = 0 and 18 bytes.
  w.Int(0, "fmt2 X");
  w.Raw(std::string("\x06\x00\x02\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x08\x00\x00\x00", 18),
        "fmt2");
  w.Int(30, "keepDays");
  w.Int(90, "sizeLimit");
  w.Byte(1, "splitTransfers");
  w.Text("555", "hiddenNumbers");
  w.Byte(0, "logging");
  w.Byte(1, "useDb");
  w.Text("/srv/db", "dbFolder");
  w.End();

  // The password slots hold hashes that verify; the passwords are nowhere in the file.
  EXPECT_TRUE(IsPasswordHash(adminSlot));
  EXPECT_TRUE(VerifyPassword(adminSlot, "secret"));
  EXPECT_FALSE(VerifyPassword(adminSlot, "Secret"));
  EXPECT_TRUE(VerifyPassword(opSlot, "пароль"));
  EXPECT_LT(adminSlot.size(), 100u);  // fits the password field of the login reply
  EXPECT_EQ(test::ReadWholeFile(DataPath()).find("secret"), std::string::npos);

  // Memory now holds what the file holds.
  EXPECT_EQ(s.users[0].password, adminSlot);
  EXPECT_EQ(s.fmt1->extra, std::string("\x40\x01", 2));
}

TEST_F(SettingsFileTest, ReadBackGivesEverythingUnchanged) {
  SettingsData s = Known();
  ASSERT_EQ(MakeFile().Save(s), SettingsResult::kOk);
  SettingsData read;
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_EQ(read, s);
  // A second save of what was read writes the same bytes again (hashes are kept).
  const std::string first = test::ReadWholeFile(DataPath());
  SettingsFile again = MakeFile();
  ASSERT_EQ(again.Load(read), SettingsResult::kOk);
  ASSERT_EQ(again.Save(read), SettingsResult::kOk);
  EXPECT_EQ(test::ReadWholeFile(DataPath()), first);
}

TEST_F(SettingsFileTest, FileIsPrivateAndLeavesNoTemporaryFile) {
  SettingsData s = Known();
  ASSERT_EQ(MakeFile().Save(s), SettingsResult::kOk);
  struct stat st {};
  ASSERT_EQ(::stat(DataPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ListFolder(dir_.path()), (std::vector<std::string>{"data"}));
}

TEST_F(SettingsFileTest, EdgeForms) {
  SettingsData s;
  s.general.recFolder = std::string(500, 'r');
  ASSERT_EQ(MakeFile().Save(s), SettingsResult::kOk);
  const std::string bytes = test::ReadWholeFile(DataPath());
  // No users: nUsers 0 and recFolder right after it, 500 bytes long.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\xF4\x01\0\0", 8));
  // No format held: the native ones, X = 0 and 18 bytes each.
  const size_t fmt1At = 4 + 4 + 500 + 4 + 4 + 4 + 4 + 4 + 4;
  EXPECT_EQ(bytes.substr(fmt1At, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes.substr(fmt1At + 4, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(bytes.substr(fmt1At + 22, 4), std::string(4, '\0'));
  EXPECT_EQ(bytes.substr(fmt1At + 26, 2), std::string("\x06\x00", 2));
  EXPECT_EQ(bytes.size(), fmt1At + 44 + 4 + 4 + 1 + 4 + 1 + 1 + 4);
}

TEST_F(SettingsFileTest, MissingFileChangesNothing) {
  SettingsData s = Known();
  const SettingsData before = s;
  EXPECT_EQ(MakeFile().Load(s), SettingsResult::kMissing);
  EXPECT_EQ(s, before);
}

// A pipe under the file's name is not waited on: nothing changes, and the fault is logged.
TEST_F(SettingsFileTest, APipeChangesNothingAndIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo(DataPath().c_str(), 0600), 0);
  SettingsData s = Known();
  const SettingsData before = s;
  EXPECT_EQ(MakeFile().Load(s), SettingsResult::kFailed);
  EXPECT_EQ(s, before);
  EXPECT_NE(LogText().find("не прочитан"), std::string::npos);
}

TEST_F(SettingsFileTest, TruncatedFileChangesNothingAndIsLogged) {
  SettingsData written = Known();
  ASSERT_EQ(MakeFile().Save(written), SettingsResult::kOk);
  const std::string whole = test::ReadWholeFile(DataPath());
  SettingsData previous;
  previous.general.recFolder = "/old";
  previous.users.push_back({"keep", "x", "", "", true, false, false, false});
  for (size_t length = 0; length < whole.size(); ++length) {
    test::WriteWholeFile(DataPath(), whole.substr(0, length));
    SettingsData s = previous;
    ASSERT_EQ(MakeFile().Load(s), SettingsResult::kDamaged) << length;
    ASSERT_EQ(s, previous) << length;
  }
  EXPECT_NE(LogText().find("повреждён"), std::string::npos);
}

TEST_F(SettingsFileTest, CorruptCountsChangeNothing) {
  SettingsData written = Known();
  ASSERT_EQ(MakeFile().Save(written), SettingsResult::kOk);
  const std::string whole = test::ReadWholeFile(DataPath());
  const auto patched = [&](size_t at, const std::string& bytes) {
    std::string b = whole;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  const std::string cases[] = {
      patched(0, std::string("\xFF\xFF\xFF\x7F", 4)),  // nUsers far beyond the file
      patched(0, std::string("\xFF\xFF\xFF\xFF", 4)),  // negative nUsers
      patched(0, std::string("\x03\x00\x00\x00", 4)),  // one user more than written
      patched(4, std::string("\x00\x00\x00\x80", 4)),  // negative text length
      patched(4, std::string("\x00\x00\x10\x00", 4)),  // text longer than the rest
      whole + "x",                                     // bytes after the last field
  };
  SettingsData previous;
  previous.general.minLen = 77;
  for (const auto& bytes : cases) {
    test::WriteWholeFile(DataPath(), bytes);
    SettingsData s = previous;
    EXPECT_EQ(MakeFile().Load(s), SettingsResult::kDamaged);
    EXPECT_EQ(s, previous);
  }
  // A format count that leaves less than its 18 bytes.
  SettingsData empty;
  std::string bytes = SerializeSettings(empty);
  const size_t fmt1At = 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4;
  bytes.replace(fmt1At, 4, std::string("\xF0\xFF\x00\x00", 4));
  test::WriteWholeFile(DataPath(), bytes);
  SettingsData s = previous;
  EXPECT_EQ(MakeFile().Load(s), SettingsResult::kDamaged);
  EXPECT_EQ(s, previous);
}

TEST_F(SettingsFileTest, InterruptedSaveLeavesTheOldFileWhole) {
  SettingsData s = Known();
  SettingsFile file = MakeFile();
  ASSERT_EQ(file.Save(s), SettingsResult::kOk);
  const std::string old = test::ReadWholeFile(DataPath());

  std::string leftBehind;
  file.SetBeforeRename([&](const std::string& temp) {
    leftBehind = temp;
    return false;  // the process "dies" before the rename
  });
  SettingsData changed = s;
  changed.general.recFolder = "/elsewhere";
  EXPECT_EQ(file.Save(changed), SettingsResult::kFailed);
  EXPECT_EQ(changed.general.recFolder, "/elsewhere");  // memory keeps the new value
  EXPECT_EQ(test::ReadWholeFile(DataPath()), old);
  ASSERT_TRUE(test::FileExists(leftBehind));

  // The next start reads the old file; the stray temporary file is not read.
  SettingsData read;
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_EQ(read, s);
  // A later save goes through.
  file.SetBeforeRename(nullptr);
  ASSERT_EQ(file.Save(changed), SettingsResult::kOk);
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_EQ(read.general.recFolder, "/elsewhere");
}

TEST_F(SettingsFileTest, SaveThatCannotWriteChangesNothing) {
  SettingsData s = Known();
  SettingsFile file(dir_ / "missing-folder/data", kFast, &log_);
  EXPECT_EQ(file.Save(s), SettingsResult::kFailed);
  EXPECT_EQ(s, Known());  // passwords still as given, nothing half-applied
  EXPECT_NE(LogText().find("не записан"), std::string::npos);
}

TEST_F(SettingsFileTest, OldPasswordIsVerifiedAndReStoredAsAHash) {
  // A file of an older installation: the password slot holds the scrambled password.
  SettingsData old = Known();
  old.users[0].password = "старый";
  test::WriteWholeFile(DataPath(), SerializeSettings(old));

  SettingsFile file = MakeFile();
  SettingsData s;
  ASSERT_EQ(file.Load(s), SettingsResult::kOk);
  EXPECT_EQ(s.users[0].password, "старый");
  EXPECT_TRUE(VerifyPassword(s.users[0].password, "старый"));
  EXPECT_FALSE(VerifyPassword(s.users[0].password, "стары"));

  ASSERT_EQ(file.Save(s), SettingsResult::kOk);
  SettingsData read;
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_TRUE(IsPasswordHash(read.users[0].password));
  EXPECT_TRUE(VerifyPassword(read.users[0].password, "старый"));
  EXPECT_TRUE(VerifyPassword(read.users[1].password, "пароль"));
}

TEST_F(SettingsFileTest, FormatTheSystemCannotWriteIsRefusedKeepingThePreviousOne) {
  SettingsData s = Known();
  SettingsFile file = MakeFile();
  ASSERT_EQ(file.Save(s), SettingsResult::kOk);
  const StoredAudioFormat gsm = *s.fmt1;

  // A console asks for MPEG layer 3 at 4001 bytes/s for VB and stereo GSM for VA/VC.
  s.fmt1->record = {0x55, 1, 8000, 4001, 1, 0, 12};
  s.fmt2->record = {0x31, 2, 8000, 3250, 130, 0, 2};
  ASSERT_EQ(file.Save(s), SettingsResult::kOk);
  EXPECT_EQ(*s.fmt1, gsm);
  EXPECT_EQ(*s.fmt2, NativeFormat(CodecList::kList2));
  SettingsData read;
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_EQ(*read.fmt1, gsm);
  EXPECT_NE(LogText().find("fmt1"), std::string::npos);

  // With nothing read or written before, the refused format gives way to the native one.
  SettingsData fresh = Known();
  fresh.fmt1->record.avgBytesPerSec = 1;
  SettingsFile other(dir_ / "data2", kFast, &log_);
  ASSERT_EQ(other.Save(fresh), SettingsResult::kOk);
  EXPECT_EQ(*fresh.fmt1, NativeFormat(CodecList::kList1));
}

TEST_F(SettingsFileTest, OfferedFormatIsWrittenInFullAndReadBackSo) {
  SettingsData s = Known();
  s.fmt2 = StoredAudioFormat{{0x55, 2, 8000, 4000, 1, 0, 0}, {}};  // console fields only
  SettingsFile file = MakeFile();
  ASSERT_EQ(file.Save(s), SettingsResult::kOk);
  const auto* mp3 = MatchCodecFormat(CodecList::kList2, s.fmt2->record);
  ASSERT_NE(mp3, nullptr);
  SettingsData read;
  ASSERT_EQ(MakeFile().Load(read), SettingsResult::kOk);
  EXPECT_EQ(*read.fmt2, mp3->format);
  EXPECT_EQ(read.fmt2->extra.size(), 12u);
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
  const std::string hash = HashPassword("Пароль 1", kFast);
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_TRUE(VerifyPassword(hash, "Пароль 1"));
  EXPECT_FALSE(VerifyPassword(hash, "Пароль 2"));
  EXPECT_FALSE(VerifyPassword(hash, ""));
  EXPECT_NE(HashPassword("Пароль 1", kFast), hash);  // salted
  EXPECT_FALSE(VerifyPassword("$argon2id$broken", "x"));
  EXPECT_TRUE(VerifyPassword("", ""));  // an older file's empty password
  EXPECT_FALSE(VerifyPassword("", "x"));
}

// The 18 + X bytes of a held format: the record as the file had it, then X bytes; a cbSize
// that disagrees with X is kept, X counts.
TEST(StoredAudioFormatBytes, RecordThenFormatBytes) {
  const std::string bytes(
      "\x31\x00\x01\x00\x40\x1F\x00\x00\x59\x06\x00\x00\x41\x00\x00\x00\x05\x00\x40\x01", 20);
  const auto f = ParseStoredAudioFormat(bytes);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->record.formatTag, 0x31);
  EXPECT_EQ(f->record.avgBytesPerSec, 1625u);
  EXPECT_EQ(f->record.cbSize, 5);
  EXPECT_EQ(f->extra, std::string("\x40\x01", 2));
  EXPECT_EQ(StoredAudioFormatBytes(*f), bytes);
  EXPECT_FALSE(ParseStoredAudioFormat(bytes.substr(0, 17)));
  EXPECT_EQ(ParseStoredAudioFormat(bytes.substr(0, 18))->extra, "");
}

// A process that read a converted format from the file and then saves a native one writes
// X = 0 and a record that claims no extra bytes either.
TEST_F(SettingsFileTest, NativeFormatSavedAfterReadingAConvertedOneHasNoCbSize) {
  SettingsData s = Known();  // GSM 6.10 as fmt1: stored with its cbSize and extra bytes
  ASSERT_EQ(MakeFile().Save(s), SettingsResult::kOk);
  SettingsFile file = MakeFile();
  SettingsData read;
  ASSERT_EQ(file.Load(read), SettingsResult::kOk);
  ASSERT_TRUE(read.fmt1);
  ASSERT_NE(read.fmt1->record.cbSize, 0);
  // A console sets native PCM: its six fields change in place, cbSize stays as read.
  read.fmt1->record.formatTag = 1;
  read.fmt1->record.avgBytesPerSec = 8000;
  read.fmt1->record.blockAlign = 1;
  read.fmt1->record.bitsPerSample = 8;
  ASSERT_EQ(file.Save(read), SettingsResult::kOk);
  SettingsData again;
  ASSERT_EQ(MakeFile().Load(again), SettingsResult::kOk);
  ASSERT_TRUE(again.fmt1);
  EXPECT_EQ(again.fmt1->record.formatTag, 1);
  EXPECT_EQ(again.fmt1->record.cbSize, 0);
  EXPECT_EQ(again.fmt1->extra, "");
}

}  // namespace
}  // namespace sn
