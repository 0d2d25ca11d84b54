/*
 * Builds the text of the application's style sheet from a template and the constants in theme.h.
 * The template names its theme colours and shared corner radii by @tokens; tokenized() turns a
 * table of those tokens into text values and substitutes them, and buildDarkTheme() installs what
 * darkStyleSheet() returns. Nothing is kept between calls. Rules with [variant="..."] match the
 * dynamic property that setVariant() writes, so the strings in the template and those given to
 * widgets have to agree letter for letter. A widget whose variant matches no rule falls back to
 * the plain rule for its class, if there is one.
 */
#include "ui/theme/theme.h"

#include "ui/theme/theme_parts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pennaro {
namespace {

using theme_parts::alpha8;

// Written with @tokens so that every colour comes from the roles in the header.
constexpr const char* kStyleSheet = R"(
QMainWindow, QStackedWidget { background-color: @bg; }
QDialog { background-color: @card; }
QToolTip {
    background-color: @snack; color: @text; border: 1px solid @hairline;
    border-radius: 6px; padding: 6px 8px;
}

/* ---- labels ---- */
QLabel[variant="title"] { font-size: 20px; font-weight: 600; color: @text; }
QLabel[variant="headline"] { font-size: 26px; font-weight: 700; color: @text; }
QLabel[variant="secondary"] { color: @text2; }
QLabel[variant="muted"] { color: @muted; }
QLabel[variant="accent"] { color: @accent; }
QLabel[variant="profit"] { color: @profit; }
QLabel[variant="loss"] { color: @loss; }
QLabel[variant="caution"] { color: @caution; }
QLabel[variant="fieldLabel"] { color: @text2; font-size: 12px; }

/* ---- frames ---- */
QFrame[variant="card"] {
    background-color: @card; border: 1px solid @hairline; border-radius: @radiusCardpx;
}
QFrame[variant="appBar"] { background-color: @bg; border: none; border-bottom: 1px solid @hairline; }
QFrame[variant="divider"] {
    background-color: @hairline; border: none; min-height: 1px; max-height: 1px;
}
QFrame[frameShape="HLine"], QFrame[frameShape="VLine"] { background-color: @hairline; border: none; }
QFrame[frameShape="HLine"] { min-height: 1px; max-height: 1px; }
QFrame[frameShape="VLine"] { min-width: 1px; max-width: 1px; }
QSplitter::handle { background-color: @hairline; }

/* ---- buttons: outlined is the default look ---- */
QPushButton {
    background-color: transparent; color: @text; border: 1px solid @outline;
    border-radius: @radiuspx; padding: 8px 18px; min-height: 20px;
}
QPushButton:hover { background-color: @hover; }
QPushButton:pressed { background-color: @pressed; }
QPushButton:disabled { color: @disabledText; border-color: @hairline; }
QPushButton[variant="filled"] { background-color: @accent; color: @onAccent; border: 1px solid @accent; }
QPushButton[variant="filled"]:hover { background-color: @accentHover; border-color: @accentHover; }
QPushButton[variant="filled"]:pressed { background-color: @accentPressed; border-color: @accentPressed; }
QPushButton[variant="filled"]:disabled {
    background-color: @accentDisabled; color: @disabledOnAccent; border-color: transparent;
}
QPushButton[variant="danger"] { background-color: @loss; color: @onAccent; border: 1px solid @loss; }
QPushButton[variant="danger"]:hover { background-color: @lossHover; border-color: @lossHover; }
QPushButton[variant="danger"]:disabled {
    background-color: @lossDisabled; color: @disabledOnAccent; border-color: transparent;
}
QPushButton[variant="text"] {
    background-color: transparent; color: @accent; border: 1px solid transparent; padding: 8px 12px;
}
QPushButton[variant="text"]:hover { background-color: @accentTintLight; }
QPushButton[variant="text"]:disabled { color: @disabledText; }
QPushButton[variant="segment"] {
    color: @text2; border-radius: 10px; padding: 6px 14px; min-height: 18px;
}
QPushButton[variant="segment"]:checked {
    background-color: @accentTint; color: @text; border-color: @accent;
}
QPushButton::menu-indicator { subcontrol-position: right center; right: 8px; }

QToolButton {
    background-color: transparent; color: @text; border: 1px solid transparent;
    border-radius: 10px; padding: 6px;
}
QToolButton:hover { background-color: @hover; }
QToolButton:pressed { background-color: @pressed; }
QToolButton:checked { background-color: @accentTint; }
QToolButton:focus { border-color: @accent; }
QToolButton:disabled { color: @disabledText; }
QToolButton[variant="icon"] { border-radius: 18px; min-width: 24px; min-height: 24px; }
QToolButton::menu-indicator { image: none; width: 0px; }

/* ---- input fields: text colours come from the palette, because a style-sheet colour would
   also replace the placeholder colour with a half-transparent copy of itself ---- */
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background-color: @card; border: 1px solid @hairline; border-radius: @radiuspx;
    padding: 8px 12px; selection-background-color: @accent; selection-color: @onAccent;
}
QTextEdit, QPlainTextEdit { padding: 4px 6px; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QComboBox:on {
    border: 2px solid @accent; padding: 7px 11px;
}
QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid @accent; padding: 3px 5px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled { color: @disabledText; background-color: @cardDisabled; }
QLineEdit:read-only { color: @text2; }

QComboBox { padding-right: 32px; }
QComboBox:focus, QComboBox:on { padding-right: 31px; }
QComboBox::drop-down {
    subcontrol-origin: border; subcontrol-position: center right; width: 32px; border: none;
}
/* The arrows are border triangles: the side borders take the field colour, because Qt only mitres
   a border corner against a visible neighbour and squares it off against a transparent one. */
QComboBox::down-arrow, QDateEdit::down-arrow, QDateTimeEdit::down-arrow {
    width: 0px; height: 0px; border-left: 5px solid @card; border-right: 5px solid @card;
    border-top: 6px solid @text2;
}
QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled, QDateTimeEdit::down-arrow:disabled {
    border-top-color: @disabledText;
}
QComboBox QAbstractItemView {
    background-color: @card; color: @text; border: 1px solid @outline; outline: 0px; padding: 4px;
    selection-background-color: @accentTint; selection-color: @text;
}
QComboBox QAbstractItemView::item { padding: 0px 8px; border-radius: 8px; }
QComboBox QAbstractItemView::item:hover { background-color: @hover; }
QComboBox QAbstractItemView::item:selected { background-color: @accentTint; }

QAbstractSpinBox { padding-right: 26px; }
QAbstractSpinBox:focus { padding-right: 25px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border; width: 24px; border: none; background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 4px 4px 0px 0px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin: 0px 4px 4px 0px; }
QAbstractSpinBox::up-arrow {
    width: 0px; height: 0px; border-left: 4px solid @card; border-right: 4px solid @card;
    border-bottom: 5px solid @text2;
}
QAbstractSpinBox::down-arrow {
    width: 0px; height: 0px; border-left: 4px solid @card; border-right: 4px solid @card;
    border-top: 5px solid @text2;
}
QAbstractSpinBox::up-arrow:hover { border-bottom-color: @text; }
QAbstractSpinBox::down-arrow:hover { border-top-color: @text; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { border-bottom-color: @disabledText; }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { border-top-color: @disabledText; }
QDateEdit::drop-down, QDateTimeEdit::drop-down {
    subcontrol-origin: border; subcontrol-position: center right; width: 28px; border: none;
}

/* ---- check boxes and radio buttons: the indicators come from the style ---- */
QCheckBox, QRadioButton { color: @text; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabledText; }

/* ---- menus ---- */
QMenuBar { background-color: @bg; color: @text; }
QMenuBar::item { padding: 6px 10px; background: transparent; border-radius: 6px; }
QMenuBar::item:selected { background-color: @hover; }
QMenu {
    background-color: @card; color: @text; border: 1px solid @outline; padding: 6px;
}
QMenu::item { padding: 8px 28px 8px 12px; border-radius: 8px; background-color: transparent; }
QMenu::item:selected { background-color: @hover; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background-color: @hairline; margin: 6px 8px; }

/* ---- tabs ---- */
QTabWidget::pane { border: none; border-top: 1px solid @hairline; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
    background: transparent; color: @text2; border: none; border-bottom: 2px solid transparent;
    padding: 8px 16px; margin-right: 4px;
}
QTabBar::tab:hover { color: @text; }
QTabBar::tab:selected { color: @text; border-bottom: 2px solid @accent; }
QTabBar::tab:disabled { color: @disabledText; }

/* ---- scroll bars ---- */
QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }
QScrollBar::handle { background-color: @scroll; border-radius: 3px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background-color: @scrollHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: transparent; }
QScrollArea { background: transparent; border: none; }

/* ---- item views ---- */
QListView, QTreeView, QTableView {
    background-color: @card; padding: 4px; alternate-background-color: @cardAlt; color: @text;
    border: 1px solid @hairline; border-radius: @radiuspx; gridline-color: @hairline;
    selection-background-color: @accentTint; selection-color: @text; outline: 0px;
}
QListView::item { padding: 0px 8px; border-radius: 8px; }
QListView::item:hover { background-color: @hover; }
QListView::item:selected { background-color: @accentTint; color: @text; }
QHeaderView { background-color: @card; }
QHeaderView::section {
    background-color: @card; color: @text2; border: none; border-bottom: 1px solid @hairline;
    padding: 6px 8px;
}
QTableCornerButton::section { background-color: @card; border: none; }

/* ---- group boxes, progress, sliders ---- */
QGroupBox {
    border: 1px solid @hairline; border-radius: @radiuspx; margin-top: 14px; padding: 12px 8px 8px 8px;
}
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0px 4px; color: @text2; }
QProgressBar {
    background-color: @card; color: @text; border: 1px solid @hairline; border-radius: 6px;
    text-align: center; min-height: 12px;
}
QProgressBar::chunk { background-color: @accent; border-radius: 5px; }
QSlider::groove:horizontal { height: 4px; background-color: @outline; border-radius: 2px; }
QSlider::sub-page:horizontal { background-color: @accent; border-radius: 2px; }
QSlider::handle:horizontal {
    background-color: @accent; width: 16px; height: 16px; margin: -6px 0px; border-radius: 8px;
}

/* ---- calendar pop-up of date fields; the day grid without the item views' padding, which the
   calendar leaves out when it works out its width ---- */
QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: @card; }
QCalendarWidget QToolButton { color: @text; font-weight: 600; }
QCalendarWidget QAbstractItemView {
    background-color: @card; color: @text; border: none; border-radius: 0px; padding: 0px;
    selection-background-color: @accent; selection-color: @onAccent;
}
QCalendarWidget QAbstractItemView:disabled { color: @disabledText; }
QCalendarWidget QSpinBox { padding: 2px 20px 2px 4px; border-radius: 6px; }
)";

// Works by plain text replacement, with no knowledge of style-sheet syntax: it lists token and
// colour pairs, converts them to strings, adds the radii, sorts the list by token length and then
// replaces one token after another. A token used in the template therefore needs a row below.
// Without one it stays in the sheet as it is, or a shorter token eats its front: an unlisted
// "@cardFoo" would come out as "#161a20Foo", which is no colour.
QString tokenized(QString sheet)
{
    // Rows may stand in any order, since the list is sorted before use, but a token must appear
    // once: the first replacement would use up every occurrence and leave none for a second row.
    // "@cardAlt", "@disabledText" and "@accentDisabled" repeat values that darkPalette() also
    // uses, so change both places together or widgets drawn from the palette will differ from
    // styled ones. lighter(112) multiplies the HSV value by 1.12 and takes any overflow off the
    // saturation: accent already has blue at 255, so its hover colour turns paler, not brighter.
    // darker(112) divides the value by 1.12, bringing that 255 down to about 228.
    const std::vector<std::pair<QString, QColor>> colours = {
        {QStringLiteral("@bg"), Colors::background},
        {QStringLiteral("@card"), Colors::card},
        {QStringLiteral("@cardAlt"), QColor(0x1A, 0x1F, 0x26)},
        {QStringLiteral("@cardDisabled"), alpha8(Colors::card, 128)},
        {QStringLiteral("@snack"), Colors::snackBar},
        {QStringLiteral("@text"), Colors::textPrimary},
        {QStringLiteral("@text2"), Colors::textSecondary},
        {QStringLiteral("@muted"), Colors::textMuted},
        {QStringLiteral("@disabledText"), alpha8(Colors::textPrimary, 97)},
        {QStringLiteral("@accent"), Colors::accent},
        {QStringLiteral("@accentHover"), Colors::accent.lighter(112)},
        {QStringLiteral("@accentPressed"), Colors::accent.darker(112)},
        {QStringLiteral("@accentDisabled"), alpha8(Colors::accent, 90)},
        {QStringLiteral("@accentTint"), alpha8(Colors::accent, 56)},
        {QStringLiteral("@accentTintLight"), alpha8(Colors::accent, 30)},
        {QStringLiteral("@accent2"), Colors::accent2},
        {QStringLiteral("@onAccent"), Colors::onAccent},
        {QStringLiteral("@disabledOnAccent"), alpha8(Colors::onAccent, 128)},
        {QStringLiteral("@profit"), Colors::profit},
        {QStringLiteral("@loss"), Colors::loss},
        {QStringLiteral("@lossHover"), Colors::loss.lighter(110)},
        {QStringLiteral("@lossDisabled"), alpha8(Colors::loss, 90)},
        {QStringLiteral("@caution"), Colors::caution},
        {QStringLiteral("@hairline"), Colors::hairline},
        {QStringLiteral("@outline"), Colors::outline},
        {QStringLiteral("@hover"), alpha8(Colors::onAccent, 15)},
        {QStringLiteral("@pressed"), alpha8(Colors::onAccent, 26)},
        {QStringLiteral("@scroll"), alpha8(Colors::onAccent, 36)},
        {QStringLiteral("@scrollHover"), alpha8(Colors::onAccent, 64)},
    };
    // Colours and radii end up in one list of strings so that a single sort and a single
    // replacement loop serve both. The prefix problem exists in both groups: "@text" begins
    // "@text2" just as "@radius" begins "@radiusCard".
    std::vector<std::pair<QString, QString>> tokens;
    // cssColor() picks the notation by opacity. The opaque card colour becomes "#161a20", while
    // hairline, white with alpha 0x14, becomes "rgba(255, 255, 255, 20)", with the alpha written
    // on the 0 to 255 scale. Neither form contains an "@", which the replacement loop relies on.
    for (const auto& [token, colour] : colours)
        tokens.emplace_back(token, cssColor(colour));
    // Only the bare number goes in, because the template writes the unit straight after the token:
    // "@radiusCardpx" becomes "16px". Adding a unit here would give "16pxpx".
    tokens.emplace_back(QStringLiteral("@radiusCard"), QString::number(Radius::card));
    // The control radius of 12 turns "@radiuspx" into "12px" for buttons, input fields, item views
    // and group boxes. This token is also the front of "@radiusCard"; replaced first, it would
    // turn "@radiusCardpx" into "12Cardpx". Smaller parts such as menu items and segments have
    // their radii written as numbers in the template, so they do not follow this constant.
    tokens.emplace_back(QStringLiteral("@radius"), QString::number(Radius::control));
    // Longest first, so that "@accent" never eats the front of "@accentHover".
    std::sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
        // Length alone is enough of a key. Each token has its one "@" at the front, so a token can
        // occur inside another only as its beginning, and then it is shorter. Tokens of equal
        // length, such as "@card" and "@text", may come out in either order without changing the
        // result. The comparison has to stay strict: with >= two equal lengths would each sort
        // before the other, which std::sort does not allow.
        return a.first.size() > b.first.size();
    });
    // Each pass replaces every occurrence, matching case exactly, so "@onAccent" is left alone by
    // "@accent". Inserted values hold no "@", so a later pass cannot match text that an earlier
    // one put in. If a value ever contained a token, the result would depend on the order of the
    // list.
    for (const auto& [token, value] : tokens)
        sheet.replace(token, value);
    // The parameter was taken by value, so the replacements changed this function's own string and
    // the caller's template text is untouched.
    return sheet;
}

} // namespace

// Every call decodes the template and repeats all substitutions; with constant inputs the result
// is the same each time. When editing the template, keep the field rules in step: on focus the
// border grows from 1 to 2 px and the padding shrinks by 1 px (1 + 8 = 2 + 7 vertically, 1 + 12 =
// 2 + 11 horizontally), so the text does not move. Combo and spin boxes state their right padding
// again for focus, 31 and 25 px, because the shared focus rule would otherwise cut it to 11 px and
// let text run under the arrows.
QString darkStyleSheet() { return tokenized(QString::fromUtf8(kStyleSheet)); }

} // namespace pennaro
