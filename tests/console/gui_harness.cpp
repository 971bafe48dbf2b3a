/*
 * Runs the real console inside a test process without a display or a user. ConsoleUnderTest builds
 * an environment whose dialogs are recording callbacks, points it at its fake server and types
 * into the login dialog. PumpUntil turns the event loop while a test waits, so signals and timers
 * are delivered on the test's own thread. CutTexts, ShownTexts, LongerLanguage and SaveScreen
 * examine how windows look, the longer language being a way to stretch the texts that CutTexts
 * then measures.
 */
#include "gui_harness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <chrono>
#include <filesystem>

#include "console/gui/session/login_dialog.h"
#include "login_reply_fixture.h"

namespace sn::test {

QApplication& GuiApp() {
  static QApplication* app = [] {
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static
    // rather than locals of the lambda.
    static int argc = 1;
    static char name[] = "test_console";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// The condition is tested before the clock, so one that already holds gives true even with a bound
// of zero. It runs on the calling thread between rounds of events, which means it may read widgets
// without locking.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  GuiApp();
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

QStringList ShownTexts(const QWidget* window) {
  QStringList texts{window->windowTitle()};
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    // Visibility is taken relative to the window, so this also works for a window that has not
    // been shown itself.
    if (!w->isVisibleTo(window)) continue;
    if (auto* l = qobject_cast<const QLabel*>(w)) texts << l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) texts << g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) texts << e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  }
  return texts;
}

namespace {

// Names a widget by its nearest named ancestor: an unnamed QLabel somewhere inside "panel" becomes
// "panel/QLabel". Without a named ancestor only the widget's own name or class is given.
QString Where(const QWidget* w) {
  QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
  for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
    if (!p->objectName().isEmpty()) return p->objectName() + "/" + name;
  return name;
}

void CheckHeader(const QHeaderView* h, QStringList& cut) {
  if (h->model() == nullptr || !h->isVisible()) return;
  QFont bold = h->font();  // a section of the current column is drawn bold
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  if (fm.height() > h->height()) cut << Where(h) + ": header height";
  for (int i = 0; i < h->count(); ++i) {
    if (h->isSectionHidden(i)) continue;
    const QString text = h->model()->headerData(i, h->orientation()).toString();
    // The margin counts on both sides: a text 50 pixels wide with a margin of 4 needs 58, so a
    // section of 57 is reported and one of 58 is not.
    if (fm.horizontalAdvance(text) + 2 * margin > h->sectionSize(i)) cut << Where(h) + ": " + text;
  }
}

// Measures the text of the data, not what is painted, and only for table views. Rows past the
// model's end are not asked for, so `rows` may exceed the row count.
void CheckCells(const QAbstractItemView* v, int rows, QStringList& cut) {
  const auto* table = qobject_cast<const QTableView*>(v);
  if (table == nullptr || v->model() == nullptr) return;
  const QFontMetrics fm(v->font());
  const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
  const QAbstractItemModel* m = v->model();
  for (int r = 0; r < std::min(rows, m->rowCount()); ++r) {
    if (fm.height() > table->rowHeight(r)) cut << Where(v) + ": row height";
    for (int c = 0; c < m->columnCount(); ++c) {
      const QString text = m->data(m->index(r, c)).toString();
      if (fm.horizontalAdvance(text) + 2 * margin > table->columnWidth(c))
        cut << Where(v) + ": " + text;
    }
  }
}

}  // namespace

// The order of the casts matters. QPushButton is also a QAbstractButton and QHeaderView is also a
// QAbstractItemView, so the derived class is tried first; otherwise headers would land in
// CheckCells, which ignores them because they are not tables.
QStringList CutTexts(const QWidget* window, int rows) {
  QStringList cut;
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<const QLabel*>(w)) {
      // Rich text is skipped because its markup would be measured as if it were shown.
      if (l->text().isEmpty() || l->textFormat() == Qt::RichText) continue;
      // A wrapped label may be wider than its line, so only the height it needs at its present
      // width counts; an unwrapped one must fit in both directions.
      const QRect room = l->contentsRect();
      const bool fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                      : fm.horizontalAdvance(l->text()) <= room.width() &&
                                            fm.height() <= room.height();
      if (!fits) cut << Where(l) + ": " + l->text();
    } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
      if (!b->text().isEmpty() && fm.horizontalAdvance(b->text()) + 4 > b->width())
        cut << Where(b) + ": " + b->text();
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
      if (!b->text().isEmpty() && b->sizeHint().width() > b->width())
        cut << Where(b) + ": " + b->text();
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
      if (fm.horizontalAdvance(g->title()) + 8 > g->width()) cut << Where(g) + ": " + g->title();
    } else if (auto* h = qobject_cast<const QHeaderView*>(w)) {
      CheckHeader(h, cut);
    } else if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
      CheckCells(v, rows, cut);
    }
    // Siblings placed by hand must not run into each other.
    if (w->layout() == nullptr && !w->children().isEmpty()) {
      std::vector<const QWidget*> placed;
      for (const QObject* o : w->children()) {
        auto* child = qobject_cast<const QWidget*>(o);
        // Geometry is relative to the parent, so siblings can be compared directly; a child that
        // is a window of its own is placed on the screen instead and is left out.
        if (child == nullptr || !child->isVisibleTo(window) || child->isWindow()) continue;
        if (qobject_cast<const QLabel*>(child) &&
            !qobject_cast<const QLabel*>(child)->pixmap().isNull())
          continue;  // a picture under the controls
        placed.push_back(child);
      }
      // Starting `j` after `i` reports a colliding pair once and never compares a widget with
      // itself.
      for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j)
          if (placed[i]->geometry().intersects(placed[j]->geometry()))
            cut << Where(placed[i]) + " runs into " + Where(placed[j]);
    }
  }
  return cut;
}

console::Language LongerLanguage(const console::Language& builtIn, const std::string& name) {
  console::Language longer{name, {}};
  for (const std::string& t : builtIn.texts) {
    const QString text = QString::fromStdString(t);
    // The added part is a third rounded up: 10 characters gain 4 and 1 gains 1, while an empty
    // text stays empty. Working on QString counts characters rather than UTF-8 bytes, so Cyrillic
    // letters are not split.
    longer.texts.push_back((text + text.left((text.size() + 2) / 3)).toStdString());
  }
  return longer;
}

std::string SaveScreen(QWidget* window, const std::string& name) {
  const QString folder = QString(SN_BINARY_DIR) + "/console-screens";
  QDir().mkpath(folder);
  window->show();
  // Lets the pending layout and show events run, so the grab sees the window at its final
  // geometry.
  QApplication::processEvents();
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  window->grab().save(path);
  return path.toStdString();
}

ConsoleUnderTest::ConsoleUnderTest() {
  GuiApp();
  server.Reply('a', StandardLoginReply().Bytes());
}

// The console goes first, while its server still runs. Its environment's callbacks hold `this`, so
// it must not outlive the recording members.
ConsoleUnderTest::~ConsoleUnderTest() {
  app.reset();
  server.Stop();
}

// The callbacks read confirmAnswer, chosenFolder and chosenSaveFile when they are called, so a
// test may change these at any time. The timeouts and makeAudioOut are copied here and must be set
// before Start.
console::gui::ConsoleEnvironment ConsoleUnderTest::Environment() {
  console::gui::ConsoleEnvironment env;
  env.showMessage = [this](QWidget*, const QString& text) { messages.push_back(text); };
  env.openUrl = [this](const QUrl& url) { opened.push_back(url); };
  env.confirm = [this](QWidget*, const QString& text, const QString&) {
    questions.push_back(text);
    return confirmAnswer;
  };
  env.chooseFolder = [this](QWidget*) {
    ++folderPicks;
    return chosenFolder;
  };
  env.chooseSaveFile = [this](QWidget*, const QString&) {
    ++saveDialogs;
    return chosenSaveFile;
  };
  env.requestTimeout = std::chrono::milliseconds(2000);
  env.consolePort = 0;
  env.serverPort = server.port();
  env.configFolder = config / "Sonaro";
  env.installRoot = config.path() + "/";
  env.loginReadTimeout = loginReadTimeout;
  env.queryAnswerTimeout = queryAnswerTimeout;
  env.pushReadTimeout = pushReadTimeout;
  env.connectTimeout = std::chrono::milliseconds(2000);
  env.leaveTimeout = std::chrono::milliseconds(2000);
  std::filesystem::create_directories(playbackFolder());
  env.tempFolder = playbackFolder();
  if (makeAudioOut) env.makeAudioOut = makeAudioOut;
  if (adjust) adjust(env);
  return env;
}

console::gui::ConsoleApp& ConsoleUnderTest::Start() {
  app = std::make_unique<console::gui::ConsoleApp>(Environment());
  // Connected before app->Start(), so a finish signalled during the start is not missed.
  QObject::connect(app.get(), &console::gui::ConsoleApp::finished, [this] { finished = true; });
  app->Start();
  return *app;
}

// Needs Start first, since it uses `app`. When no outcome arrives within PumpUntil's default
// bound, the initial kConnectionError is returned, which looks the same as a reported connection
// error.
console::LoginOutcome ConsoleUnderTest::LogIn(const QString& user, const QString& password) {
  auto* dialog = app->loginDialog();
  dialog->userEdit()->setText(user);
  dialog->passwordEdit()->setText(password);
  dialog->hostEdit()->setText("127.0.0.1");
  bool done = false;
  console::LoginOutcome outcome = console::LoginOutcome::kConnectionError;
  auto connection = QObject::connect(app.get(), &console::gui::ConsoleApp::loginFinished,
                                     [&](console::LoginOutcome o) {
                                       outcome = o;
                                       done = true;
                                     });
  dialog->connectButton()->click();
  PumpUntil([&] { return done; });
  // The slot writes to locals of this call, so it must be gone before they are.
  QObject::disconnect(connection);
  return outcome;
}

}  // namespace sn::test

// Fontconfig keeps its caches until exit by design; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its unmangled name, hence the C linkage.
  return "leak:libfontconfig.so\n";
}
