// The call list's listening and saving commands against the fake data server: downloads,
// the built-in player, the other programs and the save folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/audio/audio_format_table.h"
#include "console/gui/calls/call_list_page.h"
#include "console/gui/console_app.h"
#include "console/gui/playback/player_window.h"
#include "console/playback/recording_decoder.h"
#include "fake_audio_out.h"
#include "gui_harness.h"
#include "login_reply_fixture.h"
#include "stored_recording_fixture.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::Field;
using test::PumpUntil;
using Button = PlayerWindow::Button;

// Rows differ only in line, date and time, the three values a download request is built from.
CallRow Call(std::string line, std::string date, std::string time) {
  return MakeCallRow(line, date, time, "00:00:01", "101", "5550101", "", 0);
}

// Runs a whole console, logged in to the fake server, with three calls in its list. Dialogs,
// program starts and sound devices are replaced by lambdas that give a prepared answer or record
// the call, so a test sets an answer, selects rows, runs a command and then compares files,
// requests and messages.
class RecordingCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every device the console makes, in creation order: the live player's, the player's.
    c.makeAudioOut = [this]() -> std::unique_ptr<AudioOut> {
      auto out = std::make_unique<test::FakeAudioOut>();
      // The console owns the device. The raw pointer is only for looking at what was played and is
      // good for as long as the console keeps the device.
      devices.push_back(out.get());
      return out;
    };
    // Both hooks have to be in place before Start(), since the environment and the devices are
    // made during start and login.
    c.adjust = [this](ConsoleEnvironment& env) {
      // The answers are read when the dialog would open, so a test can set them after the console
      // has started. An empty answer stands for a cancelled dialog.
      env.chooseSaveFile = [this](QWidget*, const QString&) { return saveAnswer; };
      env.chooseFolder = [this](QWidget*) { return folderAnswer; };
      env.chooseProgram = [this](QWidget*) { return programAnswer; };
      env.startProgram = [this](const QString& program, const QString& file) {
        started.emplace_back(program, file);
        return true;
      };
      // A server that stays silent makes a download fail after 300 ms without data, which keeps
      // the failure tests quick.
      env.download.idleTimeout = std::chrono::milliseconds(300);
    };
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    page = c.app->callList();
    player = c.app->player();
    // Guards the index below: with another number of devices, entry 1 might not be the player's.
    ASSERT_EQ(devices.size(), 2u);
    device = devices[1];
    // The signal comes once per finished command, not once per file. A batch of two therefore adds
    // 1 to done but may add 2 to failures.
    QObject::connect(page, &CallListPage::downloadsDone, [this](int, int failed) {
      ++done;
      failures += failed;
    });
    // A second of 8-bit PCM with its trailer, as the store holds it.
    const std::string path = c.config / "stored.wav";
    ASSERT_TRUE(test::WriteStoredRecording(path, StorageAudioFormats()[0].format,
                                           test::Tones(8000, 1), test::CallTrailer()));
    stored = test::ReadWholeFile(path);
    // Each download gets the same bytes, so file contents can't tell which call was fetched. Tests
    // look at the recorded requests for that.
    c.server.Reply('i', stored);
    page->ShowResults({Call("Линия 1", "05.01.2026", "10:11:12"),
                       Call("Линия 2", "04.01.2026", "09:08:07"),
                       Call("Линия 3", "05.01.2026", "23:59:58")});
  }

  // Runs `command` and waits for its downloads to end.
  void AndWait(const std::function<void()>& command) {
    // Taken before the command runs, so that a signal raised during the command itself is counted
    // too.
    const int before = done;
    command();
    EXPECT_TRUE(PumpUntil([&] { return done > before; }));
  }

  void Select(std::initializer_list<size_t> rows) {
    // Clearing first makes each toggle a selection. The order of the arguments becomes the
    // selection order, which decides the order of a batch; a row given twice would end up
    // unselected.
    page->list().ClearSelection();
    for (size_t r : rows) page->list().ToggleSelected(r);
  }

  std::string Playback(const std::string& name) const { return c.playbackFolder() + "/" + name; }

  ConsoleUnderTest c;
  CallListPage* page = nullptr;
  PlayerWindow* player = nullptr;
  std::vector<test::FakeAudioOut*> devices;
  test::FakeAudioOut* device = nullptr;
  std::string stored;
  int done = 0;
  int failures = 0;
  QString saveAnswer, folderAnswer, programAnswer;
  std::vector<std::pair<QString, QString>> started;
};

TEST_F(RecordingCommandsTest, TheBuiltInPlayerPlaysTheDownloadToItsEndAndStops) {
  Select({0});
  AndWait([&] { page->PlayBuiltIn(); });
  // The request names the call by line and by date and time, with the colons of the time turned
  // into spaces: 10:11:12 becomes 10 11 12.
  EXPECT_EQ(c.server.RequestsOf('i').at(0).bytes,
            std::string("i\0", 2) + Field("Линия 1", 30) + Field("05.01.2026 10 11 12", 30));
  // The copy on disk keeps the trailer. It is cut off only when the recording is decoded for
  // playing.
  EXPECT_EQ(test::ReadWholeFile(Playback("rec.wav")), stored);
  EXPECT_EQ(c.app->session().tempFiles, std::vector<std::string>{Playback("rec.wav")});
  EXPECT_TRUE(page->list().IsListened(page->list().row(0)));
  ASSERT_TRUE(player->isVisible());
  // The bar counts milliseconds, so one second gives 1000.
  EXPECT_EQ(player->bar()->maximum(), 1000);
  EXPECT_TRUE(player->timer()->isActive());

  // The fake device takes every block at once: the whole recording, the trailer cut off.
  ASSERT_TRUE(PumpUntil([&] { return !player->media().playing(); }));
  DecodedRecording expected;
  ASSERT_EQ(DecodeRecording(stored, expected), "");
  std::string played;
  for (const std::string& b : device->blocks) played += b;
  EXPECT_EQ(played, expected.pcm);
  // Decoding turns each of the 8000 one-byte samples into two bytes. The fixed number also guards
  // against a decoder that returns nothing, which the comparison above would accept.
  EXPECT_EQ(played.size(), 16000u);
  // The timer's step is called by hand, so the display is brought up to date now and not whenever
  // the timer next fires.
  player->Tick();
  EXPECT_EQ(player->timeLabel()->text(), "00:01");
  EXPECT_EQ(player->bar()->value(), 0);  // back to the start at the end
  EXPECT_FALSE(player->timer()->isActive());
  test::SaveScreen(player, "player-playing");

  // Play again, held in the device, then Stop.
  device->hold = true;
  // Counted before the press, so the wait below ends only when a new block has reached the device.
  // Held blocks keep playback going; otherwise it would be over before Stop is pressed.
  const size_t blocks = device->BlockCount();
  player->Press(Button::kPlay);
  EXPECT_TRUE(player->timer()->isActive());
  ASSERT_TRUE(PumpUntil([&] { return device->BlockCount() > blocks; }));
  const int resets = device->resets;
  player->Press(Button::kStop);
  EXPECT_FALSE(player->media().playing());
  // Stopping has to reset the device as well, because blocks already handed over would otherwise
  // go on sounding.
  EXPECT_GT(device->resets, resets);
  EXPECT_EQ(player->media().PositionMs(), 0);
  EXPECT_EQ(player->bar()->value(), 0);
  EXPECT_EQ(player->timeLabel()->text(), "00:00");
  EXPECT_FALSE(player->timer()->isActive());

  // A press on the bar seeks by whole milliseconds per pixel from x = 4.
  player->SeekAtBarX(4);
  EXPECT_EQ(player->media().PositionMs(), 0);
  // Integer division, as the expected value needs. A bar 304 pixels wide gives 1000 / 300 = 3 ms
  // per pixel, so x = 14 lands on 30 and not on 33.
  const int perPixel = 1000 / (player->bar()->width() - 4);
  player->SeekAtBarX(14);
  EXPECT_EQ(player->bar()->value(), perPixel * 10);
  // A seek also starts playing after a stop. The device still holds its blocks, so playback can't
  // have ended before this check.
  EXPECT_TRUE(player->media().playing());

  // Closing the window stops the media.
  player->close();
  EXPECT_FALSE(player->media().isOpen());
  EXPECT_TRUE(c.messages.empty());
}

TEST_F(RecordingCommandsTest, AMissingRecordingShowsThatThereIsNoData) {
  // An empty reply is a proper answer meaning that the recording is not there. It gets its own
  // message, apart from those for a failed download or connection.
  c.server.Reply('i', "");
  Select({1});
  AndWait([&] { page->PlayBuiltIn(); });
  EXPECT_EQ(c.messages, std::vector<QString>{"Нет данных"});
  EXPECT_FALSE(player->media().isOpen());
}

TEST_F(RecordingCommandsTest, TheDoubleClickPlaysTheWayLastChosen) {
  // A double click acts on exactly one selected call. With two rows or none it sends nothing, so
  // there is no signal to wait for here.
  Select({0, 1});
  page->DoubleClick();
  Select({});
  page->DoubleClick();
  EXPECT_TRUE(c.server.RequestsOf('i').empty());

  Select({2});
  // Playing through the system's program also becomes the way a double click plays, until another
  // way is used.
  AndWait([&] { page->PlayAssociated(); });
  ASSERT_EQ(c.opened.size(), 1u);
  EXPECT_EQ(c.opened[0], QUrl::fromLocalFile(QString::fromStdString(Playback("rec.wav"))));
  EXPECT_FALSE(player->isVisible());
  AndWait([&] { page->DoubleClick(); });
  EXPECT_EQ(c.opened.size(), 2u);
  EXPECT_FALSE(player->isVisible());

  AndWait([&] { page->PlayBuiltIn(); });
  EXPECT_TRUE(player->isVisible());
  // Closed so that a visible window after the next double click can only come from that click.
  player->close();
  AndWait([&] { page->DoubleClick(); });
  EXPECT_TRUE(player->isVisible());
  EXPECT_EQ(c.opened.size(), 2u);
  player->close();
}

TEST_F(RecordingCommandsTest, ListeningAgainBeforeTheCopyArrivedPlaysOnlyTheLastCall) {
  Select({0});
  page->PlayAssociated();
  Select({1});
  page->PlayAssociated();  // waits for the first download, then replaces the copy
  Select({2});
  page->PlayAssociated();  // takes the waiting one's place
  // Three commands give two signals: the second call is replaced while it waits and never becomes
  // a download.
  ASSERT_TRUE(PumpUntil([&] { return done == 2; }));
  const auto requests = c.server.RequestsOf('i');
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].bytes.substr(2, 30), Field("Линия 1", 30));
  // Bytes 2 to 31 of a request hold the line name, so this shows that the third call was fetched
  // and the second was dropped.
  EXPECT_EQ(requests[1].bytes.substr(2, 30), Field("Линия 3", 30));
  // The first download finishes but is not opened, because a newer command was already waiting to
  // replace the file.
  EXPECT_EQ(c.opened.size(), 1u);
  // Even the dropped call is marked as listened to, so the mark does not depend on a download of
  // its own.
  for (size_t row : {0, 1, 2}) EXPECT_TRUE(page->list().IsListened(page->list().row(row)));
}

TEST_F(RecordingCommandsTest, AChosenProgramGetsANewNumberedCopyAsItsOneArgument) {
  // The space checks that the path is handed over whole and not split into a program and an
  // argument.
  programAnswer = "/usr/bin/my player";
  Select({0});
  AndWait([&] { page->PlayWith(); });
  AndWait([&] { page->PlayWith(); });
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].first, "/usr/bin/my player");
  EXPECT_EQ(started[0].second.toStdString(), Playback("rec1.wav"));
  // The second run must not write over rec1.wav, which the program started first may still have
  // open.
  EXPECT_EQ(started[1].second.toStdString(), Playback("rec2.wav"));
  EXPECT_EQ(test::ReadWholeFile(Playback("rec2.wav")), stored);
  EXPECT_EQ(c.app->session().tempFiles.size(), 2u);
  // Unlike the other two ways of playing, a chosen program leaves the listened mark unset.
  EXPECT_FALSE(page->list().IsListened(page->list().row(0)));

  // Cancelling the choice fetches nothing.
  programAnswer.clear();
  page->PlayWith();
  EXPECT_EQ(c.server.RequestsOf('i').size(), 2u);
}

TEST_F(RecordingCommandsTest, OneCallIsSavedUnderTheNameTyped) {
  test::TempDir out;
  Select({0});
  // Typed name and resulting file. The ending is compared with case, so "call.WAV" still gets
  // ".wav" added, while "x.wav" stays as it is.
  const std::pair<std::string, std::string> names[] = {
      {"call.WAV", "call.WAV.wav"}, {"call", "call.wav"}, {"x.wav", "x.wav"}};
  for (const auto& [typed, saved] : names) {
    saveAnswer = QString::fromStdString(out / typed);
    AndWait([&] { page->SaveSelected(); });
    EXPECT_EQ(test::ReadWholeFile(out / saved), stored) << typed;
  }
  // A name of nothing but spaces is treated like a cancelled dialog: the counts below stay at the
  // three files of the loop.
  saveAnswer = "  ";
  page->SaveSelected();
  EXPECT_EQ(c.server.RequestsOf('i').size(), 3u);
  EXPECT_EQ(test::ListFolder(out.path()).size(), 3u);
  EXPECT_TRUE(c.messages.empty());
}

TEST_F(RecordingCommandsTest, SeveralCallsGoIntoDayFoldersInsideTheChosenFolder) {
  test::TempDir out;
  folderAnswer = QString::fromStdString(out.path());
  // Line names may hold separators or be "..". Used as they are in a path they would add a folder
  // level or lead out of the day folder, so the counts below check where each file lands.
  page->ShowResults({Call("a/b", "05.01.2026", "10:11:12"), Call("..", "04.01.2026", "09:08:07"),
                     Call("c\\d", "05.01.2026", "23:59:58")});
  Select({2, 0, 1});
  AndWait([&] { page->SaveSelected(); });
  EXPECT_EQ(failures, 0);
  // The folder name is the date turned round: 05.01.2026 becomes 20260105, so names sort by day.
  EXPECT_EQ(test::ListFolder(out.path()), (std::vector<std::string>{"20260104", "20260105"}));
  EXPECT_EQ(test::ListFolder(out / "20260105").size(), 2u);
  EXPECT_EQ(test::ListFolder(out / "20260104").size(), 1u);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path()))
    if (entry.is_regular_file()) {
      EXPECT_EQ(test::ReadWholeFile(entry.path()), stored);
    }
  // In selection order.
  const auto requests = c.server.RequestsOf('i');
  ASSERT_EQ(requests.size(), 3u);
  // The server gets the line name as it is. Only the file name is changed to suit the disk.
  EXPECT_EQ(requests[0].bytes.substr(2, 30), Field("c\\d", 30));
  EXPECT_EQ(requests[2].bytes.substr(2, 30), Field("..", 30));

  // A day folder that cannot be made: nothing is fetched.
  test::TempDir blocked;
  // A plain file with the name of one day folder is in the way. The other day's folder could be
  // made, but the save is given up as a whole before its first request.
  test::WriteWholeFile(blocked / "20260105", "a file in the way");
  folderAnswer = QString::fromStdString(blocked.path());
  page->SaveSelected();
  EXPECT_EQ(c.messages, std::vector<QString>{"Невозможно создать папку!"});
  EXPECT_EQ(c.server.RequestsOf('i').size(), 3u);
}

TEST_F(RecordingCommandsTest, FailedDownloadsTellTheOperatorOfOneFileOnly) {
  c.server.Silent('i');
  Select({0});
  AndWait([&] { page->PlayBuiltIn(); });
  EXPECT_EQ(c.messages, std::vector<QString>{"Ошибка сохранения файла!"});
  // A failed download must not leave a partial file that could pass for a recording.
  EXPECT_FALSE(test::FileExists(Playback("rec.wav")));
  EXPECT_FALSE(player->isVisible());

  // Several files: the batch goes on past a broken one and stays quiet.
  test::TempDir out;
  folderAnswer = QString::fromStdString(out.path());
  Select({0, 1});
  AndWait([&] { page->SaveSelected(); });
  // One failure from the single file above and two from this batch. Three requests on the server
  // show that the second file was tried after the first had failed.
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(c.server.RequestsOf('i').size(), 3u);
  EXPECT_EQ(c.messages.size(), 1u);

  // A server that cannot be reached.
  c.server.Stop();
  Select({0});
  AndWait([&] { page->PlayAssociated(); });
  // A connection that cannot be made has a message of its own, different from the one for a
  // transfer that breaks off.
  EXPECT_EQ(c.messages.back(), "Ошибка соединения.");
  EXPECT_TRUE(c.opened.empty());
}

// The playback folder as the first activation finds it: the machine's "TempData" value, else
// the documents folder, made when missing, else the cache folder.
TEST(PlaybackFolder, APlayWritesRecWavIntoTheFolderItMakesOrFallsBackTo) {
  test::TempDir root;
  // A path that goes on below a plain file can't be created, which is how the third case forces
  // the cache folder.
  test::WriteWholeFile(root / "file", "not a folder");
  const struct {
    const char* what;
    std::string registryText;
    std::string documents;
    std::string expected;
  } cases[] = {
      {"no documents folder", "", root / "home/Documents", root / "home/Documents"},
      {"TempData with a trailing slash", "[SNConsole]\nTempData= " + (root / "tmp") + "/ \n",
       root / "home/Documents", root / "tmp"},
      {"documents that cannot be made", "", root / "file/Documents", root / "cache/Sonaro"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Removed before each case, so a folder found later must have been made by the console and not
    // left by the case before.
    std::filesystem::remove_all(root / "home");
    std::filesystem::remove_all(root / "cache");
    test::WriteWholeFile(root / "registry.conf", k.registryText);
    ConsoleUnderTest c;
    std::vector<test::FakeAudioOut*> devices;
    c.makeAudioOut = [&devices]() -> std::unique_ptr<AudioOut> {
      auto out = std::make_unique<test::FakeAudioOut>();
      devices.push_back(out.get());
      return out;
    };
    c.adjust = [&](ConsoleEnvironment& env) {
      // A folder given in the environment would be taken as it is. Clearing it makes the console
      // look up the registry value, then the documents, then the cache.
      env.tempFolder.clear();
      env.registryFile = root / "registry.conf";
      env.documentsFolder = k.documents;
      env.cacheFolder = root / "cache/Sonaro";
    };
    c.Start();
    ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
    EXPECT_EQ(c.app->session().tempFolder, k.expected);
    // The folder holds recorded calls, so only its owner may read, write or enter it. Comparing
    // all the permission bits also catches one granted to group or others.
    EXPECT_EQ(std::filesystem::status(k.expected).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const std::string path = c.config / "stored.wav";
    ASSERT_TRUE(test::WriteStoredRecording(path, StorageAudioFormats()[0].format,
                                           test::Tones(8000, 1), test::CallTrailer()));
    c.server.Reply('i', test::ReadWholeFile(path));
    CallListPage* page = c.app->callList();
    page->ShowResults({Call("Линия 1", "05.01.2026", "10:11:12")});
    page->list().ToggleSelected(0);
    int done = 0;
    QObject::connect(page, &CallListPage::downloadsDone, [&](int, int) { ++done; });
    page->PlayBuiltIn();
    ASSERT_TRUE(PumpUntil([&] { return done > 0; }));
    EXPECT_EQ(test::ReadWholeFile(k.expected + "/rec.wav"), test::ReadWholeFile(path));
    // Entry 1 is the player's device, since the live player's is made first. A block there shows
    // that the file was played from the folder and not just stored.
    ASSERT_TRUE(PumpUntil([&] { return devices[1]->BlockCount() > 0; }));
    EXPECT_TRUE(c.app->player()->isVisible());
    EXPECT_TRUE(c.messages.empty());
    c.app->player()->close();
  }
}

}  // namespace
}  // namespace sn::console::gui
