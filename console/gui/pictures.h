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

namespace sn::console::gui {

// The recorder pictures of the device panels, by family letter 'A', 'B' or 'C' (va, vb, vc):
// a front panel with the family's name and one jack per line.
QPixmap RecorderPicture(char family, const QSize& size);

}  // namespace sn::console::gui
