/*
 * Gives the whole application its dark look through four layers that buildDarkTheme installs in
 * order: a Fusion-based style, a palette, a style sheet and a font. The sheet is written with
 * @tokens, which tokenized() replaces with colours and radii before Qt parses it. The style draws
 * the indicators and arrows that the sheet has no rules for, and the palette supplies the text
 * colours of input fields. Widgets choose among the sheet's looks through their "variant"
 * property, which setVariant changes at run time. The small colour helpers produce the translucent
 * and mixed shades.
 */
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace pennaro {
namespace {

// A colour with an 8-bit opacity, as the style sheet's rgba() values give it.
QColor alpha8(QColor color, int alpha)
{
    // The parameter is a copy, so the colour passed in stays unchanged. The scale is 0 to 255: 128
    // is about half opaque.
    color.setAlpha(alpha);
    return color;
}

// Fusion with what the style sheet cannot do without image files or does unreliably: check boxes,
// radio buttons and arrow icons, item-row heights, layout gaps and the calendar pop-up's formats.
class PennaroStyle final : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style, and whatever isn't overridden below is
    // answered by it.
    PennaroStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Fixed sizes for indicators and gaps; other metrics come from Fusion.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // The same 18 px is the upper limit in indicatorBox. A larger value here alone would
            // reserve more room without enlarging the drawn box.
            return 18;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return 8;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    using QProxyStyle::polish;

    // The calendar pop-up of date fields keeps its formats outside the style sheet.
    void polish(QWidget* widget) override
    {
        // The base class goes first, so that the formats set below are applied on top of whatever
        // it does to the widget.
        QProxyStyle::polish(widget);
        // This runs for widgets of many kinds as they are polished; the cast gives null for
        // anything but a calendar, which then needs nothing more.
        if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
            calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
            QTextCharFormat header;
            header.setForeground(Colors::textMuted);
            header.setBackground(Colors::card);
            calendar->setHeaderTextFormat(header);
            // Weekends in plain text: red is this application's colour for losses.
            calendar->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
            calendar->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
        }
    }

    // Fusion leaves the gap between two controls to the layout, which gives 0 inside a nested layout
    // whose parent grid has unequal spacings; 8 px is the gap everywhere else too.
    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                      Qt::Orientation orientation, const QStyleOption* option,
                      const QWidget* widget) const override
    {
        // A negative result means that the base style has no spacing to offer, and only that is
        // replaced: -1 becomes 8, while a real 0 stays 0.
        const int base = QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget);
        return base >= 0 ? base : 8;
    }

    // Roomier rows for every item view. This lives here rather than in the style sheet because a
    // view that lays out its rows before it is first shown would size them without the sheet.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // Only the height of item-view entries grows: a row that Fusion would make 20 px high
        // becomes 32. The width and other content types pass through unchanged.
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return type == CT_ItemViewItem ? base + QSize(0, 12) : base;
    }

    // The hints listed here are yes-or-no questions, and 0 answers no: no pop-up-menu behaviour
    // for combo boxes, no icons on dialog buttons and no underlined shortcut letters.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        switch (hint) {
        case SH_ComboBox_Popup:              // a list that drops below the field, not a menu over it
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_UnderlineShortcut:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    // The elements handled here return without calling the base class, so Fusion paints nothing
    // beneath them. The style sheet leaves check and radio indicators without rules, which is how
    // their drawing reaches this method. Check marks in item views share the check-box drawing, so
    // lists and forms look alike.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawCheckBox(option, painter);
            return;
        case PE_IndicatorRadioButton:
            drawRadioButton(option, painter);
            return;
        case PE_IndicatorArrowUp:
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowLeft:
        case PE_IndicatorArrowRight:
            drawChevron(element, option->rect, arrowColor(option), painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    // Replaces the standard arrow icons with the chevrons used for the arrow primitives, so both
    // kinds match. Icons other than arrows go to the base class.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        // Maps an icon to the primitive that draws it, with back sharing the left arrow and
        // forward the right one. An empty result means that it isn't an arrow.
        const auto arrow = [&]() -> std::optional<PrimitiveElement> {
            switch (icon) {
            case SP_ArrowUp: return PE_IndicatorArrowUp;
            case SP_ArrowDown: return PE_IndicatorArrowDown;
            case SP_ArrowLeft:
            case SP_ArrowBack: return PE_IndicatorArrowLeft;
            case SP_ArrowRight:
            case SP_ArrowForward: return PE_IndicatorArrowRight;
            default: return std::nullopt;
            }
        }();
        if (!arrow)
            return QProxyStyle::standardIcon(icon, option, widget);
        // 32 device pixels at a ratio of 2 make a 16 × 16 logical icon, which is why the chevron
        // below gets a 16 × 16 rectangle.
        QPixmap pixmap(QSize(32, 32));
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawChevron(*arrow, QRect(0, 0, 16, 16), Colors::textPrimary, &painter);
        return QIcon(pixmap);
    }

private:
    // Disabled arrows use the muted colour at 120 of 255, about 47% opacity.
    static QColor arrowColor(const QStyleOption* option)
    {
        return option->state & State_Enabled ? Colors::textSecondary : alpha8(Colors::textMuted, 120);
    }

    // Draws an open two-stroke arrow in the middle of rect. It spans half of the shorter side and
    // is a quarter of that side deep: in a 16 × 16 rectangle half is 4, so a downward arrow runs
    // from 4 left and 2 above the centre to 2 below it and back up on the right.
    static void drawChevron(PrimitiveElement direction, const QRect& rect, const QColor& color,
                            QPainter* painter)
    {
        const qreal half = std::min(rect.width(), rect.height()) / 4.0;
        // An empty rectangle has no room for an arrow, so nothing is drawn.
        if (half <= 0)
            return;
        // The conversion to QRectF matters: the integer centre of a 16 × 16 rectangle at the
        // origin is (7, 7), the exact one (8, 8), and the arrow would sit off centre.
        const QPointF c = QRectF(rect).center();
        QPainterPath path;
        switch (direction) {
        case PE_IndicatorArrowUp:
            path.moveTo(c.x() - half, c.y() + half / 2);
            path.lineTo(c.x(), c.y() - half / 2);
            path.lineTo(c.x() + half, c.y() + half / 2);
            break;
        case PE_IndicatorArrowDown:
            path.moveTo(c.x() - half, c.y() - half / 2);
            path.lineTo(c.x(), c.y() + half / 2);
            path.lineTo(c.x() + half, c.y() - half / 2);
            break;
        case PE_IndicatorArrowLeft:
            path.moveTo(c.x() + half / 2, c.y() - half);
            path.lineTo(c.x() - half / 2, c.y());
            path.lineTo(c.x() + half / 2, c.y() + half);
            break;
        // Right is the default branch, so callers must pass one of the four arrow elements;
        // anything else would come out as a right arrow.
        default:
            path.moveTo(c.x() - half / 2, c.y() - half);
            path.lineTo(c.x() + half / 2, c.y());
            path.lineTo(c.x() - half / 2, c.y() + half);
            break;
        }
        // The painter belongs to the caller and goes on to draw other things, so its pen, brush
        // and hints are restored at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // Returns the centred square in which check boxes and radio buttons are drawn. The side is
    // limited to 18 px and to the space available, then 1 px is taken off all round: a 30 × 18
    // area gives a 16 × 16 box, a 14 × 20 area a 12 × 12 one.
    static QRectF indicatorBox(const QStyleOption* option)
    {
        const int side = std::min({option->rect.width(), option->rect.height(), 18});
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(option->rect).center());
        return box.adjusted(1, 1, -1, -1);
    }

    // A checked or partly checked box is a filled square with a mark on it, an unchecked one only
    // an outline. Disabled boxes use the same shapes in translucent colours.
    static void drawCheckBox(const QStyleOption* option, QPainter* painter)
    {
        const bool enabled = option->state & State_Enabled;
        // Partly checked counts as on for the fill; the state is tested again below to choose
        // between dash and tick.
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = indicatorBox(option);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (on) {
            // Without a pen the fill ends exactly at the box; an outline would add half its width
            // on each side.
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? Colors::accent : alpha8(Colors::accent, 90));
            painter->drawRoundedRect(box, 4, 4);
            painter->setPen(QPen(enabled ? Colors::onAccent : alpha8(Colors::onAccent, 140), 2.0,
                                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The marks are fractions of the box, so they shrink with it. The box is square, which
            // lets the width serve for vertical positions too.
            const qreal w = box.width();
            QPainterPath mark;
            if (option->state & State_NoChange) {
                // Partly checked: a level dash over the middle half, from 4 to 12 in a 16 px box.
                mark.moveTo(box.left() + w * 0.25, box.center().y());
                mark.lineTo(box.right() - w * 0.25, box.center().y());
            } else {
                // The tick in a 16 px box goes from about (3.5, 8.3) down to (6.7, 11.5) and up to
                // (12.5, 4.8).
                mark.moveTo(box.left() + w * 0.22, box.top() + w * 0.52);
                mark.lineTo(box.left() + w * 0.42, box.top() + w * 0.72);
                mark.lineTo(box.left() + w * 0.78, box.top() + w * 0.30);
            }
            painter->drawPath(mark);
        } else {
            // Hover is tested together with enabled, so a disabled box doesn't react to the mouse.
            const bool hover = enabled && (option->state & State_MouseOver);
            const QColor border = !enabled ? alpha8(Colors::textMuted, 90)
                                  : hover  ? Colors::textPrimary
                                           : Colors::textSecondary;
            painter->setPen(QPen(border, 1.8));
            painter->setBrush(Qt::NoBrush);
            // The inset is half of the 1.8 px pen, which puts the outer edge of the outline where
            // the filled box ends. The box therefore keeps its size when it is toggled.
            painter->drawRoundedRect(box.adjusted(0.9, 0.9, -0.9, -0.9), 3.5, 3.5);
        }
        painter->restore();
    }

    // Draws a ring and, when selected, a dot in the same colour.
    static void drawRadioButton(const QStyleOption* option, QPainter* painter)
    {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const QRectF box = indicatorBox(option);
        // The order of the tests decides: disabled wins over selected, and selected over hover. A
        // selected button thus keeps the accent colour under the mouse, and a disabled one is
        // muted even when selected.
        const QColor ring = !enabled ? alpha8(Colors::textMuted, 90)
                            : on     ? Colors::accent
                            : (option->state & State_MouseOver) ? Colors::textPrimary
                                                                : Colors::textSecondary;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ring, 1.8));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(box.adjusted(0.9, 0.9, -0.9, -0.9));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ring);
            // In a 16 px box the inset is about 4.5 px, which leaves a dot about 7 px across.
            const qreal inset = box.width() * 0.28;
            painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
    }
};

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

/* ---- calendar pop-up of date fields ---- */
QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: @card; }
QCalendarWidget QToolButton { color: @text; font-weight: 600; }
QCalendarWidget QAbstractItemView {
    background-color: @card; color: @text; border: none; border-radius: 0px;
    selection-background-color: @accent; selection-color: @onAccent;
}
QCalendarWidget QAbstractItemView:disabled { color: @disabledText; }
QCalendarWidget QSpinBox { padding: 2px 20px 2px 4px; border-radius: 6px; }
)";

// Replaces the @tokens in the sheet with their values and returns the finished text. Matching is
// plain text search without word boundaries, which is why the order of replacement matters. A
// token that isn't listed here stays in the sheet as it is, so a new one has to be added here as
// well as used there.
QString tokenized(QString sheet)
{
    // States are derived from a few base colours: hover and pressed are faint layers of the
    // onAccent colour (15 and 26 of 255, about 6% and 10%), so they work over different
    // backgrounds. Disabled text has 97 of 255, about 38%, the same share that makeIcon keeps for
    // disabled icons. The value of @cardAlt is repeated as AlternateBase in darkPalette, so both
    // need changing together.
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
    // Colours and radii end up in one list of plain texts, so that a single sort and a single loop
    // handle both.
    std::vector<std::pair<QString, QString>> tokens;
    for (const auto& [token, colour] : colours)
        tokens.emplace_back(token, cssColor(colour));
    // Only the number is inserted; the unit stands in the sheet, where "@radiusCardpx" is the
    // token followed by px. The sort below is needed here too, or "@radius" would break
    // "@radiusCard".
    tokens.emplace_back(QStringLiteral("@radiusCard"), QString::number(Radius::card));
    tokens.emplace_back(QStringLiteral("@radius"), QString::number(Radius::control));
    // Longest first, so that "@accent" never eats the front of "@accentHover".
    std::sort(tokens.begin(), tokens.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // The inserted values are hex colours, rgba() terms and numbers without an @, so a later
    // replacement can't match inside an earlier one.
    for (const auto& [token, value] : tokens)
        sheet.replace(token, value);
    return sheet;
}

} // namespace

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// Scales the opacity that the colour already has: a colour at 0.5 with opacity 0.4 ends at 0.2.
// For an opaque colour the result equals that of withAlpha.
QColor faded(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Computes the opaque colour seen when top lies over base at the given opacity, for places where
// real translucency isn't wanted. 0 gives base and 1 gives top; the alpha values of both inputs
// are ignored.
QColor blended(const QColor& base, const QColor& top, qreal opacity)
{
    // Moves from under towards over by the given share: 0.2 under 1.0 at opacity 0.25 gives 0.2 +
    // 0.8 × 0.25 = 0.4.
    const auto mix = [opacity](float under, float over) { return under + (over - under) * float(opacity); };
    return QColor::fromRgbF(mix(base.redF(), top.redF()), mix(base.greenF(), top.greenF()),
                            mix(base.blueF(), top.blueF()));
}

// Writes a colour in the notation of Qt style sheets; tokenized() passes its colours through here.
QString cssColor(const QColor& color)
{
    // The six-digit form carries no opacity, so it serves only fully opaque colours. Others are
    // written with alpha on the 0 to 255 scale: white at 128 becomes rgba(255, 255, 255, 128).
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Builds the font for the whole application. The variants in the style sheet change only size and
// weight, so labels that use them keep this list of families.
QFont appFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    // Each character takes the first family here that has it. Segoe UI has no Chinese glyphs:
    // JhengHei serves Windows, Noto Sans CJK serves Linux. Neither has the emoji (🏆, 💥): Segoe UI
    // Emoji serves Windows, fontconfig's own fallback Linux. A family missing on the machine (under
    // Wine, all of Windows' own) is skipped, and a character that no family has goes to the
    // system's fallback.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Microsoft JhengHei UI"),
                      QStringLiteral("Microsoft JhengHei"), QStringLiteral("Segoe UI Emoji"),
                      QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("Noto Sans TC"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("PingFang TC")});
    font.setPointSizeF(10.5);
    // Tells Qt which kind of font to look for when the listed families can't be matched.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Supplies the colours for whatever is painted from the palette instead of the style sheet. That
// includes the normal text and placeholder text of input fields, for which the sheet deliberately
// sets no colour.
QPalette darkPalette()
{
    QPalette palette;
    const auto setAll = [&palette](QPalette::ColorRole role, const QColor& colour) {
        // All covers the active, inactive and disabled groups at once. The disabled colours
        // further down must therefore be set after these calls, or they would be overwritten.
        palette.setColor(QPalette::All, role, colour);
    };
    setAll(QPalette::Window, Colors::background);
    setAll(QPalette::WindowText, Colors::textPrimary);
    setAll(QPalette::Base, Colors::card);
    // The same value as @cardAlt in tokenized(), so that alternating rows match whether the
    // palette or the sheet colours them.
    setAll(QPalette::AlternateBase, QColor(0x1A, 0x1F, 0x26));
    setAll(QPalette::Text, Colors::textPrimary);
    setAll(QPalette::PlaceholderText, Colors::textMuted);
    setAll(QPalette::Button, Colors::card);
    setAll(QPalette::ButtonText, Colors::textPrimary);
    setAll(QPalette::BrightText, Colors::onAccent);
    setAll(QPalette::Highlight, Colors::accent);
    setAll(QPalette::HighlightedText, Colors::onAccent);
    setAll(QPalette::ToolTipBase, Colors::snackBar);
    setAll(QPalette::ToolTipText, Colors::textPrimary);
    setAll(QPalette::Link, Colors::accent2);
    setAll(QPalette::LinkVisited, Colors::accent);
    // Fusion shades frames and bevels from these; keep them in the dark range.
    setAll(QPalette::Light, QColor(0x2A, 0x31, 0x3B));
    setAll(QPalette::Midlight, QColor(0x22, 0x28, 0x31));
    setAll(QPalette::Mid, QColor(0x1A, 0x1F, 0x26));
    setAll(QPalette::Dark, QColor(0x08, 0x0A, 0x0C));
    setAll(QPalette::Shadow, QColor(0x00, 0x00, 0x00));

    // The same 97 of 255 as @disabledText, so disabled text looks equal in widgets coloured by the
    // sheet and in those coloured by the palette.
    const QColor disabledText = alpha8(Colors::textPrimary, 97);
    // Only these text roles and the highlight differ when disabled; the remaining roles keep the
    // colours set for all groups.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, alpha8(Colors::accent, 90));
    return palette;
}

// Builds the text anew on each call from the template and the current colour roles; nothing is
// cached.
QString darkStyleSheet()
{
    return tokenized(QString::fromUtf8(kStyleSheet));
}

// Installs the theme on the application object, which has to exist already.
void buildDarkTheme(QApplication& app)
{
    // The application takes ownership of the style. The sheet set below is layered over it, so
    // whatever the sheet has no rule for still reaches PennaroStyle.
    app.setStyle(new PennaroStyle);
    app.setPalette(darkPalette());
    app.setStyleSheet(darkStyleSheet());
    // After the style sheet: setting a style (the style sheet sets one) refills the fonts that the
    // platform theme gives some classes (on Windows its 9 pt icon font for every list, without the
    // Chinese families; under Wine a family that is missing, so lists drew Latin text in whatever
    // font came first). Setting the application's font empties them, so every widget takes it.
    app.setFont(appFont());
}

// Switches a widget to another look of the style sheet, such as "filled" or "danger" for a push
// button. A name without a rule for that widget class leaves it with the class's general look. The
// widget must not be null, and the name must be Latin-1.
void setVariant(QWidget* widget, const char* variant)
{
    widget->setProperty("variant", QString::fromLatin1(variant));
    // Qt doesn't re-evaluate selectors such as [variant="card"] when a property changes. Taking
    // the style off and applying it again makes it match the rules afresh; without this pair the
    // widget would keep its old look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Schedules a repaint, so that the new look shows even if polishing caused none.
    widget->update();
}

} // namespace pennaro
