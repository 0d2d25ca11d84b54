#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace pennaro {

// Colours that carry one meaning on every screen. Screens use these roles, never hex literals.
namespace Colors {
inline constexpr QColor profit{0x16, 0xC7, 0x84};     // profit, buy, long, good
inline constexpr QColor loss{0xF6, 0x46, 0x5D};       // loss, sell, short, warning, destructive
inline constexpr QColor accent{0x7C, 0x5C, 0xFF};     // selection, primary actions, information
inline constexpr QColor accent2{0x00, 0xD1, 0xFF};    // section markers, icons
inline constexpr QColor caution{0xF0, 0xA0, 0x30};    // risk banners, notices
inline constexpr QColor background{0x0B, 0x0E, 0x11}; // window background
inline constexpr QColor card{0x16, 0x1A, 0x20};       // cards, panels, dialogs, input fields
inline constexpr QColor snackBar{0x1E, 0x24, 0x2C};   // snack bars, tooltips, raised popups
inline constexpr QColor textPrimary{0xF2, 0xF4, 0xF7};
inline constexpr QColor textSecondary{0xB4, 0xBE, 0xCC};  // secondary text, field labels
inline constexpr QColor textMuted{0x8B, 0x95, 0xA6};      // muted text, hints, placeholders
inline constexpr QColor onAccent{0xFF, 0xFF, 0xFF};       // text on accent-filled surfaces
inline constexpr QColor hairline{0xFF, 0xFF, 0xFF, 0x14}; // dividers and field borders, white 8 %
inline constexpr QColor outline{0xFF, 0xFF, 0xFF, 0x24};  // outlined-button border, white 14 %
} // namespace Colors

// Corner radii in logical pixels.
namespace Radius {
inline constexpr int control = 12; // input fields and buttons
inline constexpr int card = 16;
inline constexpr int dialog = 20;
inline constexpr int snackBar = 8;
} // namespace Radius

// colour with its opacity set to alpha (0 to 1), whatever it had.
QColor withAlpha(QColor colour, qreal alpha);
// colour with its opacity multiplied by opacity (0 to 1): a faded version of a translucent colour
// stays fainter than the same fade of an opaque one.
QColor faded(QColor colour, qreal opacity);
// top laid over base at opacity (0 to 1), as one opaque colour: a tint that does not let what is
// behind base show through.
QColor blended(const QColor& base, const QColor& top, qreal opacity);

// A colour as a style-sheet value ("#rrggbb", or "rgba(r, g, b, a)" when not opaque), for screens
// that build a small local style sheet from the roles above.
QString cssColor(const QColor& color);

// The application font: "Segoe UI" with Chinese fallbacks for Windows and Linux.
QFont appFont();

// The dark palette; it also covers widgets the style sheet leaves alone (placeholders, views, tooltips).
QPalette darkPalette();

// The one application style sheet. Widgets choose a variant with the dynamic property "variant":
//   QPushButton  "filled"   accent background, white text (primary action)
//                "outlined" transparent, light text, 1 px white-14 % border (the default look too)
//                "text"     borderless accent text (minor actions)
//                "danger"   loss-red background, white text (destructive confirmation)
//                "segment"  checkable segment of a segmented control; checked = accent tint
//   QToolButton  "icon"     round borderless icon button (app-bar actions)
//   QLabel       "title" (page title), "headline" (big figures), "secondary", "muted", "accent",
//                "profit", "loss", "caution", "fieldLabel" (caption above an input field)
//   QFrame       "card" (panel on #161A20 with hairline border), "appBar" (top bar with a hairline
//                under it), "divider" (1 px horizontal hairline)
// Qt reads dynamic properties at polish time: change a variant after the widget is shown with
// setVariant() so the widget is re-polished.
QString darkStyleSheet();

// Applies style, palette, font and style sheet to the application; call once before any window.
void buildDarkTheme(QApplication& app);

// Sets the "variant" property and re-polishes the widget so the style sheet picks it up.
void setVariant(QWidget* widget, const char* variant);

} // namespace pennaro
