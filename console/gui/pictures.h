#pragma once
#include <QPixmap>

namespace sn::console::gui {

// The console's own pictures, drawn in code: the logo at the top of the navigation column
// (also the window icon) and the background of the about box.
QPixmap LogoPicture(int size = 64);
QPixmap AboutBackground(const QSize& size);

// Where the logo and the about box lead.
inline constexpr const char* kMakerWebAddress = "https://sonaro.example/";
inline constexpr const char* kSupportMailAddress = "support@sonaro.example";

}  // namespace sn::console::gui
