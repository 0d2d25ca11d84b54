#include "ui/theme/theme_parts.h"

#include "ui/theme/theme.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace pennaro::theme_parts {
namespace {

// Fusion with what the style sheet cannot do without image files or does unreliably: check boxes,
// radio buttons and arrow icons, item-row heights, layout gaps and the calendar pop-up's formats.
class PennaroStyle final : public QProxyStyle
{
public:
    PennaroStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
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
        QProxyStyle::polish(widget);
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
        const int base = QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget);
        return base >= 0 ? base : 8;
    }

    // Roomier rows for every item view. This lives here rather than in the style sheet because a
    // view that lays out its rows before it is first shown would size them without the sheet.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return type == CT_ItemViewItem ? base + QSize(0, 12) : base;
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        switch (hint) {
        case SH_ComboBox_Popup: // a list that drops below the field, not a menu over it
        case SH_DialogButtonBox_ButtonsHaveIcons:
        case SH_UnderlineShortcut:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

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
        case PE_FrameFocusRect:
            drawFocusRing(option, painter, widget);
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

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        const auto arrow = [&]() -> std::optional<PrimitiveElement> {
            switch (icon) {
            case SP_ArrowUp:
                return PE_IndicatorArrowUp;
            case SP_ArrowDown:
                return PE_IndicatorArrowDown;
            case SP_ArrowLeft:
            case SP_ArrowBack:
                return PE_IndicatorArrowLeft;
            case SP_ArrowRight:
            case SP_ArrowForward:
                return PE_IndicatorArrowRight;
            default:
                return std::nullopt;
            }
        }();
        if (!arrow)
            return QProxyStyle::standardIcon(icon, option, widget);
        QPixmap pixmap(QSize(32, 32));
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawChevron(*arrow, QRect(0, 0, 16, 16), Colors::textPrimary, &painter);
        return QIcon(pixmap);
    }

private:
    static QColor arrowColor(const QStyleOption* option)
    {
        return option->state & State_Enabled ? Colors::textSecondary : alpha8(Colors::textMuted, 120);
    }

    static void drawChevron(PrimitiveElement direction, const QRect& rect, const QColor& color,
                            QPainter* painter)
    {
        const qreal half = std::min(rect.width(), rect.height()) / 4.0;
        if (half <= 0)
            return;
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
        default:
            path.moveTo(c.x() - half / 2, c.y() - half);
            path.lineTo(c.x() + half / 2, c.y());
            path.lineTo(c.x() - half / 2, c.y() + half);
            break;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    // The focus ring follows the rounded shape of the control it marks: inside the rounded border of a
    // button, round the label of a check box, rounded round anything else, never a square.
    static void drawFocusRing(const QStyleOption* option, QPainter* painter, const QWidget* widget)
    {
        QRectF ring = QRectF(option->rect).adjusted(-2.5, -1.5, 2.5, 1.5);
        qreal radius = 6;
        QColor colour = Colors::accent;
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            const QString variant = button->property("variant").toString();
            radius = variant == QLatin1String("segment") ? 10 : Radius::control;
            const qreal inset = 3.5;
            ring = QRectF(button->rect()).adjusted(inset, inset, -inset, -inset);
            radius = std::max<qreal>(2, radius - inset);
            // On a coloured button an accent ring would not show.
            if (variant == QLatin1String("filled") || variant == QLatin1String("danger"))
                colour = alpha8(Colors::onAccent, 190);
        }
        if (widget != nullptr)
            ring = ring.intersected(QRectF(widget->rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colour, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(ring, radius, radius);
        painter->restore();
    }

    static QRectF indicatorBox(const QStyleOption* option)
    {
        const int side = std::min({option->rect.width(), option->rect.height(), 18});
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(option->rect).center());
        return box.adjusted(1, 1, -1, -1);
    }

    static void drawCheckBox(const QStyleOption* option, QPainter* painter)
    {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = indicatorBox(option);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(enabled ? Colors::accent : alpha8(Colors::accent, 90));
            painter->drawRoundedRect(box, 4, 4);
            painter->setPen(QPen(enabled ? Colors::onAccent : alpha8(Colors::onAccent, 140),
                                 2.0,
                                 Qt::SolidLine,
                                 Qt::RoundCap,
                                 Qt::RoundJoin));
            const qreal w = box.width();
            QPainterPath mark;
            if (option->state & State_NoChange) {
                mark.moveTo(box.left() + w * 0.25, box.center().y());
                mark.lineTo(box.right() - w * 0.25, box.center().y());
            } else {
                mark.moveTo(box.left() + w * 0.22, box.top() + w * 0.52);
                mark.lineTo(box.left() + w * 0.42, box.top() + w * 0.72);
                mark.lineTo(box.left() + w * 0.78, box.top() + w * 0.30);
            }
            painter->drawPath(mark);
        } else {
            const bool hover = enabled && (option->state & State_MouseOver);
            const QColor border = !enabled ? alpha8(Colors::textMuted, 90)
                                  : hover  ? Colors::textPrimary
                                           : Colors::textSecondary;
            painter->setPen(QPen(border, 1.8));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(0.9, 0.9, -0.9, -0.9), 3.5, 3.5);
        }
        painter->restore();
    }

    static void drawRadioButton(const QStyleOption* option, QPainter* painter)
    {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const QRectF box = indicatorBox(option);
        const QColor ring = !enabled                            ? alpha8(Colors::textMuted, 90)
                            : on                                ? Colors::accent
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
            const qreal inset = box.width() * 0.28;
            painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
    }
};

} // namespace

QStyle* newAppStyle() { return new PennaroStyle; }

} // namespace pennaro::theme_parts
