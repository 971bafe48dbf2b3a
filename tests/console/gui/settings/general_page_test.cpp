/*
 * Runs the general settings page inside a logged-in console and checks it in both directions: what
 * the session shows on the page, and what the page sends to the fake server and writes back to the
 * session. Opening goes through the main window's link signal and refills the fields, so a test
 * opens the page first, then sets widgets, then saves. The one request the server has read is
 * decoded, or compared byte for byte with an expected message, and session changes are read after
 * the request has ended.
 */
#include "console/gui/settings/general_page.h"

#include <gtest/gtest.h>

#include "common/protocol/message_codec.h"
#include "common/protocol/save_settings_request.h"
#include "console/gui/console_app.h"
#include "console/gui/main_window.h"
#include "gui_harness.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::PumpUntil;

class GeneralPageTest : public ::testing::Test {
 protected:
  // The assertions here end only this helper, not the test that called it, so a failed login still
  // lets the test run on.
  void LogInAs(const QString& user) {
    c.Start();
    ASSERT_EQ(c.LogIn(user), LoginOutcome::kAccepted);
    page = c.app->generalPage();
    ASSERT_NE(page, nullptr);
  }
  // Sends the signal directly, so the page opens even when the link itself is disabled. The test
  // of the user without the right depends on that.
  void Open() { emit c.app->mainWindow()->linkClicked(MainWindow::Link::kGeneral); }
  // The one "b" the server has read.
  SaveSettingsRequest Captured() {
    EXPECT_TRUE(c.server.WaitForRequests('b', 1));
    const std::string bytes = c.server.RequestsOf('b').at(0).bytes;
    EXPECT_EQ(bytes.size(), kSaveSettingsRequestSize);
    // The first two bytes are the request letter and a zero byte, which are not part of the
    // decoded body.
    const Decoded<SaveSettingsRequest> r = Decode<SaveSettingsRequest>(bytes.substr(2));
    EXPECT_TRUE(r.ok());
    // After a failed decode a default request is returned, so the caller's comparisons fail
    // normally instead of reading a value that isn't there.
    return r.ok() ? r.value() : SaveSettingsRequest{};
  }

  ConsoleUnderTest c;
  GeneralPage* page = nullptr;
};

TEST_F(GeneralPageTest, TheRequestCarriesEveryFieldSetOnThePageAndTheSessionFollows) {
  LogInAs("Administrator");
  Open();
  EXPECT_EQ(c.app->mainWindow()->currentPage(), MainWindow::Page::kGeneral);
  // The fixture's VB format is its one A-law codec; its VA format matches no codec.
  EXPECT_EQ(page->vbFormats()->currentIndex(), 1);
  EXPECT_EQ(page->vaFormats()->currentIndex(), 0);
  EXPECT_TRUE(page->minuteSize()->text().isEmpty());
  EXPECT_TRUE(page->splitTransfers()->isEnabled());  // CTI

  // The source decides which fields count. Item 0 switches off the tariff folder and the number
  // lists, item 1 brings the folder back, and splitting transfers stays off for both because it
  // belongs to CTI.
  page->source(0)->click();
  EXPECT_FALSE(page->tariffFolder()->isEnabled());
  EXPECT_FALSE(page->excludeList()->isEnabled());
  EXPECT_FALSE(page->splitTransfers()->isEnabled());
  page->source(1)->click();
  EXPECT_TRUE(page->tariffFolder()->isEnabled());
  EXPECT_FALSE(page->splitTransfers()->isEnabled());
  page->recordOnly()->click();
  EXPECT_TRUE(page->includeList()->isEnabled());
  EXPECT_FALSE(page->excludeList()->isEnabled());

  page->autostart()->setChecked(false);
  page->startWithConsole()->setChecked(true);
  page->tray()->setChecked(false);
  // The outer spaces here and the closing slash of the tariff folder below must be gone in the
  // request.
  page->recFolder()->setText("  /srv/Записи ");
  page->useDb()->setChecked(false);
  EXPECT_FALSE(page->dbFolder()->isEnabled());
  // The field is disabled by now, yet its text is still sent: a disabled field keeps its value.
  page->dbFolder()->setText("/srv/db");
  page->minLen()->setValue(15);
  page->keepDays()->setValue(400);
  page->sizeLimit()->setValue(75);
  page->splitTransfers()->setChecked(false);
  page->logging()->setChecked(false);
  page->hiddenNumbers()->setText(" 100-105 ");
  page->tariffFolder()->setText("/srv/tariff/");
  page->includeList()->setText("201;202");
  page->excludeList()->clear();
  page->vbFormats()->setCurrentIndex(0);
  page->vaFormats()->setCurrentIndex(2);
  page->devices()->setCurrentIndex(1);  // the VB recorder
  page->ctiKinds()->setCurrentIndex(1);
  // Taken before the save, to be compared later with what the reopened page shows.
  const GeneralPageValues typed = page->Values();
  page->saveButton()->click();

  SaveSettingsRequest want;
  want.startWithConsole = true;
  want.trey = false;
  // The cleared exclude list travels as a lone ";", while the session keeps it as an empty string.
  want.general = {"/srv/Записи", 15, 1,     "/srv/tariff", 1,     ";",   "201;202",
                  400,           75, false, "100-105",     false, false, "/srv/db"};
  // Item 0 is plain PCM: format tag 1, one channel, 8000 samples and 8000 bytes a second, blocks
  // of one byte, 8 bits.
  want.fmt1 = {1, 1, 8000, 8000, 1, 8, 0};
  // The list has one entry ahead of the codecs, so the chosen item 2 is codec 1.
  want.fmt2 = c.app->session().vaCodecs.at(1).format;
  want.autostart = "0";
  want.syncSerial = "ZOVRAK_VB200002";
  want.ctiKind = true;
  const SaveSettingsRequest got = Captured();
  EXPECT_EQ(got.general, want.general);
  EXPECT_EQ(got.fmt1, want.fmt1);
  EXPECT_EQ(got.fmt2.formatTag, kFormatTagMpegLayer3);
  // The comparison of whole messages covers the fields not checked one by one. The checks above
  // only make a difference easier to find.
  EXPECT_EQ(c.server.RequestsOf('b')[0].bytes, EncodeMessage(want));

  // Once it went, the page opened again shows what was sent.
  ASSERT_TRUE(PumpUntil([&] { return page->runningRequests() == 0; }));
  EXPECT_TRUE(c.messages.empty());
  const Session& s = c.app->session();
  EXPECT_EQ(s.numberMode, 1);
  EXPECT_EQ(s.includeList, "201;202");
  EXPECT_EQ(s.excludeList, "");
  EXPECT_TRUE(s.deviceCtiKinds.at(1));
  // Text that was never saved has to disappear when the page is opened again, because opening
  // fills the fields from the session.
  page->recFolder()->setText("unsaved");
  Open();
  GeneralPageValues shown = page->Values();
  EXPECT_EQ(shown.general, typed.general);
  EXPECT_EQ(shown.vaFormatItem, 2);
  EXPECT_EQ(shown.vbFormatItem, 0);
  EXPECT_EQ(shown.deviceItem, 0);  // the first recorder again
  test::SaveScreen(c.app->mainWindow(), "general-after-save");
}

TEST_F(GeneralPageTest, AVcRecorderOffersOnlyExtAndSendsItsIndex) {
  LogInAs("Administrator");
  Open();
  EXPECT_EQ(page->ctiKinds()->count(), 2);
  EXPECT_EQ(page->ctiKinds()->currentText(), "EXT");  // the VA recorder's lines are extensions
  page->devices()->setCurrentIndex(2);
  // Setting the index from code does not raise activated, which Qt keeps for a user's choice, so
  // the test raises it to have the kinds filled for the new recorder.
  emit page->devices()->activated(2);
  ASSERT_EQ(page->ctiKinds()->count(), 1);
  EXPECT_EQ(page->ctiKinds()->currentText(), "EXT");
  page->Save();
  const SaveSettingsRequest got = Captured();
  EXPECT_EQ(got.syncSerial, "ZOVRAK_VC300003");
  // The request carries the position in the list, not the word. "EXT" is the only item here and so
  // has index 0, sent as false, while for the VA recorder the same word has index 1.
  EXPECT_FALSE(got.ctiKind);
  ASSERT_TRUE(PumpUntil([&] { return page->runningRequests() == 0; }));
  EXPECT_FALSE(c.app->session().deviceCtiKinds.at(2));
  // Filled again for the VA recorder, the list has both items once more.
  Open();
  EXPECT_EQ(page->ctiKinds()->count(), 2);
  EXPECT_EQ(page->ctiKinds()->currentIndex(), 1);
}

TEST_F(GeneralPageTest, TheMinuteSizeFollowsTheChosenFormat) {
  LogInAs("Administrator");
  Open();
  page->vbFormats()->setCurrentIndex(0);
  emit page->vbFormats()->activated(0);
  // 8000 bytes a second times 60 is 480000, and divided by 1024 that is 468.75.
  EXPECT_EQ(page->minuteSize()->text(), "Одна минута записи будет занимать 468,75 kb");
  page->vaFormats()->setCurrentIndex(0);
  emit page->vaFormats()->activated(0);
  // The list used last decides the text. Twice the size means 16000 bytes a second for this
  // format.
  EXPECT_EQ(page->minuteSize()->text(), "Одна минута записи будет занимать 937,50 kb");
}

TEST_F(GeneralPageTest, FoldersArePickedOnlyOnTheServersMachine) {
  LogInAs("Administrator");
  Open();
  ASSERT_TRUE(c.app->session().serverIsLocal);
  c.chosenFolder = "/srv/Новая";
  page->recFolderButton()->click();
  EXPECT_EQ(page->recFolder()->text(), "/srv/Новая");
  // An empty answer leaves the field as it was, though the dialog did open: the pick count below
  // rises to 2.
  c.chosenFolder.clear();  // cancelled
  page->recFolderButton()->click();
  EXPECT_EQ(page->recFolder()->text(), "/srv/Новая");
  EXPECT_EQ(c.folderPicks, 2);

  // A folder dialog shows the disks of this machine, which are of no use for a server elsewhere.
  // The page shows text 140 and opens no dialog, so the pick count stays at 2.
  c.app->session().serverIsLocal = false;
  page->tariffFolderButton()->click();
  EXPECT_EQ(c.folderPicks, 2);
  ASSERT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages[0].toStdString(), c.app->session().Text(140));
}

TEST_F(GeneralPageTest, AUserWithoutTheSettingsRightCannotSave) {
  LogInAs("petrov");
  EXPECT_FALSE(c.app->mainWindow()->link(MainWindow::Link::kGeneral)->isEnabled());
  Open();
  EXPECT_FALSE(page->saveButton()->isEnabled());
  // Called past the disabled button, to show that Save itself checks the right and doesn't rely on
  // the button's state.
  page->Save();
  ASSERT_TRUE(PumpUntil([&] { return page->runningRequests() == 0; }));
  EXPECT_TRUE(c.server.RequestsOf('b').empty());
}

}  // namespace
}  // namespace sn::console::gui
