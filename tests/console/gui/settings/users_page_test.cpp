/*
 * Drives the users page of a logged-in console against the scripted server, once as the
 * administrator and once as an ordinary user. Start must come before LogIn, and the checks on rows
 * and commands come after both, since the page is compared with the session the login filled.
 * Refusals are read from c.messages, where the harness records what would have been message boxes.
 */
#include "console/gui/settings/users_page.h"

#include <gtest/gtest.h>

#include "console/gui/console_app.h"
#include "console/gui/console_dialogs.h"
#include "gui_harness.h"

namespace sn::console::gui {
namespace {

using test::ConsoleUnderTest;
using test::PumpUntil;

TEST(UsersPage, TheAdministratorAddsWithTheDialogsChecks) {
  ConsoleUnderTest c;
  // The server leaves 'f' unanswered, so the added user has to appear without any reply bytes.
  c.server.Silent('f');
  ConsoleApp& app = c.Start();
  ASSERT_EQ(c.LogIn(), LoginOutcome::kAccepted);
  UsersPage* page = app.usersPage();
  const Session& s = app.session();
  ASSERT_EQ(page->grid()->rowCount(), static_cast<int>(s.users.size()));
  EXPECT_TRUE(page->grid()->item(0, 1)->text().isEmpty());  // the administrator's row
  EXPECT_TRUE(page->addAction()->isEnabled());

  page->AddUser();
  UserDialog* d = app.userDialog();
  d->name()->setText(QString::fromStdString(s.users[1].name));
  d->accept();
  ASSERT_EQ(c.messages.size(), 1u);
  EXPECT_EQ(c.messages[0].toStdString(), s.Text(146));
  EXPECT_TRUE(d->isVisible());
  d->name()->setText("  ");
  d->accept();
  ASSERT_EQ(c.messages.size(), 2u);
  EXPECT_EQ(c.messages[1].toStdString(), s.Text(147));

  // `s` refers to the live session, so the count is copied before the accept; it is also the index
  // of the appended row.
  const size_t before = s.users.size();
  d->name()->setText("Новый");
  d->accept();
  EXPECT_FALSE(d->isVisible());
  ASSERT_TRUE(c.server.WaitForRequests('f', 1));
  EXPECT_TRUE(PumpUntil([&] { return s.users.size() == before + 1; }));
  EXPECT_EQ(page->grid()->item(static_cast<int>(before), 0)->text(), "Новый");
}

TEST(UsersPage, ANonAdministratorHasTheCommandsDisabled) {
  ConsoleUnderTest c;
  ConsoleApp& app = c.Start();
  ASSERT_EQ(c.LogIn(" ivanov", "secret"), LoginOutcome::kAccepted);
  UsersPage* page = app.usersPage();
  EXPECT_FALSE(app.session().isAdmin);
  EXPECT_FALSE(page->addAction()->isEnabled());
  EXPECT_FALSE(page->changeAction()->isEnabled());
  EXPECT_FALSE(page->deleteAction()->isEnabled());
  // Called directly, past the disabled action, so AddUser itself has to refuse.
  page->AddUser();
  EXPECT_FALSE(app.userDialog()->isVisible());
}

}  // namespace
}  // namespace sn::console::gui
