#pragma once
#include <QColor>
#include <QComboBox>
#include <QStackedWidget>
#include <QWidget>
#include <array>

#include "console/gui/clickable_label.h"
#include "console/gui/console_page.h"

namespace sn::console::gui {

// The main window: the navigation column on the left, one page at a time on the right.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Page { kDevices, kGeneral, kUsers, kCalls };
  static constexpr int kPageCount = 4;
  enum class Link {
    kDevices,
    kGeneral,
    kUsers,
    kRecords,
    kNewQuery,
    kOpened,
    kReport,
    kHelp,
    kAbout
  };

  explicit MainWindow(QWidget* parent = nullptr);

  // Puts `page` in place of the page's current widget; the window owns it.
  void SetPage(Page which, ConsolePage* page);
  ConsolePage* page(Page which) const { return pages_[static_cast<int>(which)]; }
  // Shows the page and marks its link in the navigation column.
  void ShowPage(Page which);
  static inline const QColor kCurrentLinkColour{0, 0, 128};
  QColor linkColour(Link which) const;
  Page currentPage() const;

  // Captions, the language list and the link states from the session.
  void ApplyTexts(const Session& session);
  void ShowSession(const Session& session);

  QComboBox* languageList() const { return languageList_; }
  ClickableLabel* link(Link which) const { return links_[static_cast<int>(which)]; }

 signals:
  void linkClicked(Link which);
  void logoPressed(Qt::MouseButton button);
  void languageChosen(const QString& name);
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ClickableLabel* AddLink(Link which, QLayout* layout, const QString& text);
  void FitColumnWidth();

  std::array<ClickableLabel*, 9> links_{};
  std::array<ConsolePage*, kPageCount> pages_{};
  QLabel* product_ = nullptr;
  QLabel* title0_ = nullptr;
  QLabel* title1_ = nullptr;
  QLabel* title2_ = nullptr;
  QLabel* languageLabel_ = nullptr;
  QLabel* devicesHeading_ = nullptr;
  QComboBox* languageList_ = nullptr;
  QStackedWidget* pageArea_ = nullptr;
  QWidget* column_ = nullptr;
  bool fillingLanguages_ = false;
};

}  // namespace sn::console::gui
