/*
 * Paints a month as a grid of day cells and turns mouse positions back into days. setMonth()
 * stores the month, its totals and the marked dates, and asks for a repaint. Painting, hit testing
 * and cellRect() all take their geometry from cellRectF(), so what is drawn and what can be
 * clicked stay in step. Clicking a day emits a signal and changes nothing here; the owner marks
 * the day by calling setMonth() again.
 */
#include "ui/home/month_calendar.h"

#include "ui/theme/theme.h"
#include "domain/money/format.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace pennaro {
namespace {

constexpr int kHeaderHeight = 28;
constexpr qreal kGap = 4; // between cells
constexpr qreal kRadius = 10;

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

QFont pixelFont(const QFont& base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws text left or right aligned in box, shrunk evenly when it is wider than the box.
void drawFitted(QPainter& painter, const QRectF& box, const QString& text, QFont font, Qt::Alignment align)
{
    qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // The loop relies on a font sized in pixels, since pixelSize() gives -1 for one sized in
    // points. Shrinking stops at 6 pixels even if the text is still too wide.
    while (width > box.width() && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        width = QFontMetricsF(font).horizontalAdvance(text);
    }
    painter.setFont(font);
    painter.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

} // namespace

// Qt numbers Monday 1 to Sunday 7, so the remainder by 7 puts Sunday in column 0. A month of 31
// days starting on a Saturday has 6 leading cells and (6 + 31 + 6) / 7 = 6 rows; one of 28 days
// starting on a Sunday has none and 4 rows.
MonthGrid MonthGrid::of(QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    MonthGrid grid;
    grid.days = first.addMonths(1).addDays(-1).day();
    grid.leading = first.dayOfWeek() % 7;
    grid.rows = (grid.leading + grid.days + 6) / 7;
    return grid;
}

MonthCalendar::MonthCalendar(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events would arrive only while a button is held, and the hover effect
    // would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QDate today = QDate::currentDate();
    setMonth(QDate(today.year(), today.month(), 1), DayTotals{}, today, today);
}

void MonthCalendar::setMonth(QDate visibleMonth, const DayTotals& totals, QDate today,
                             std::optional<QDate> selectedDay)
{
    _month = QDate(visibleMonth.year(), visibleMonth.month(), 1);
    const int rows = _grid.rows;
    _grid = MonthGrid::of(_month);
    if (_grid.rows != rows)
        updateGeometry(); // the minimum height follows the number of weeks
    _totals = totals;
    _today = today;
    _selected = selectedDay;
    update();
}

std::optional<Decimal> MonthCalendar::totalOn(int day) const
{
    // The totals are indexed by the day number itself, so day 1 is at index 1. The check keeps
    // days outside the month away from the array.
    if (day < 1 || day > _grid.days)
        return std::nullopt;
    return _totals[std::size_t(day)];
}

QString MonthCalendar::totalText(int day) const
{
    const std::optional<Decimal> total = totalOn(day);
    return total ? format::compact(*total) : QString();
}

int MonthCalendar::minimumCellHeight() const
{
    // The day number above the day's total, each on its own line inside the cell's inner margin, so
    // that a short window never draws the total over the number.
    const qreal number = QFontMetricsF(pixelFont(font(), 12, true)).height();
    const qreal total = QFontMetricsF(pixelFont(font(), 13, true)).height();
    return std::max(44, int(std::ceil(2 * 6 + number + total + 2)));
}

// There is one gap fewer than there are rows, hence the last subtraction: 5 rows of 44 take 28 + 5
// * 48 - 4 = 264.
int MonthCalendar::heightForRows(int rows, int cell)
{
    return kHeaderHeight + rows * (cell + int(kGap)) - int(kGap);
}

QSize MonthCalendar::minimumSizeHint() const
{
    const int rows = std::max(1, _grid.rows);
    return {7 * 28, kHeaderHeight + rows * (minimumCellHeight() + int(kGap)) - int(kGap)};
}

QSize MonthCalendar::sizeHint() const { return {7 * 80, kHeaderHeight + 6 * 64}; }

// The index counts grid positions including the empty ones before day 1, so callers add
// _grid.leading to a day. Adding one gap to the size before dividing lets the last column end at
// the edge: a width of 556 gives steps of 80 and cells of 76, and column 6 runs from 480 to 556.
QRectF MonthCalendar::cellRectF(int index) const
{
    const qreal cellWidth = (width() + kGap) / 7.0;
    const qreal cellHeight = (height() - kHeaderHeight + kGap) / std::max(1, _grid.rows);
    const int row = index / 7;
    const int column = index % 7;
    return {column * cellWidth, kHeaderHeight + row * cellHeight, cellWidth - kGap, cellHeight - kGap};
}

QRect MonthCalendar::cellRect(int day) const
{
    if (day < 1 || day > _grid.days)
        return {};
    return cellRectF(_grid.leading + day - 1).toAlignedRect();
}

// Returns 0 when the point is in no day's cell, which covers the header, the empty positions and
// the gaps between cells.
int MonthCalendar::dayAt(const QPoint& point) const
{
    for (int day = 1; day <= _grid.days; ++day) {
        if (cellRectF(_grid.leading + day - 1).contains(point))
            return day;
    }
    return 0;
}

void MonthCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    _weekdayHeader(painter);
    for (int day = 1; day <= _grid.days; ++day)
        _dayCell(painter, day);
}

void MonthCalendar::_weekdayHeader(QPainter& painter) const
{
    static const std::array<QString, 7> names{QStringLiteral("日"),
                                              QStringLiteral("一"),
                                              QStringLiteral("二"),
                                              QStringLiteral("三"),
                                              QStringLiteral("四"),
                                              QStringLiteral("五"),
                                              QStringLiteral("六")};
    painter.setFont(pixelFont(font(), 12, false));
    for (int column = 0; column < 7; ++column) {
        // The first row's cells supply the left edge and width, so the names line up with the
        // columns below.
        const QRectF cell = cellRectF(column);
        const QRectF box(cell.left(), 0, cell.width(), kHeaderHeight - 4);
        const QColor colour = column == 0   ? withOpacity(Colors::loss, 0.8)
                              : column == 6 ? withOpacity(Colors::accent2, 0.8)
                                            : Colors::textMuted;
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignCenter, names[std::size_t(column)]);
    }
}

// The checks run from weakest to strongest and each overwrites the one before: a selected day's
// border wins over today's, which wins over the result's. A total of exactly zero takes the profit
// colour, as only a negative sign selects the loss colour.
void MonthCalendar::_dayCell(QPainter& painter, int day) const
{
    const QRectF cell = cellRectF(_grid.leading + day - 1);
    const QDate date(_month.year(), _month.month(), day);
    const std::optional<Decimal>& total = _totals[std::size_t(day)];
    const bool isToday = date == _today;
    const bool isSelected = _selected && *_selected == date;
    const QColor resultColour = total && total->sign() < 0 ? Colors::loss : Colors::profit;

    QColor fill = Qt::transparent;
    if (total)
        fill = withOpacity(resultColour, 0.10);
    if (isSelected)
        fill = withOpacity(Colors::accent, 0.20);
    QPen border(Colors::hairline, 1);
    if (total)
        border = QPen(withOpacity(resultColour, 0.35), 1);
    if (isToday)
        border = QPen(withOpacity(Colors::accent, 0.70), 1.5);
    if (isSelected)
        border = QPen(Colors::accent, 1.5);
    // A pen paints half its width to either side of the outline, so the box shrinks by that half,
    // 0.75 for a 1.5 border, to keep the stroke inside the cell.
    const qreal inset = border.widthF() / 2;
    const QRectF box = cell.adjusted(inset, inset, -inset, -inset);
    painter.setPen(border);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (day == _hoveredDay) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Colors::onAccent, 0.05));
        painter.drawRoundedRect(box, kRadius, kRadius);
    }

    const qreal height = cell.height();
    const qreal margin = height >= 44 ? 6 : 3;
    const QRectF inner = cell.adjusted(margin, margin, -margin, -margin);
    const QFont numberFont = pixelFont(font(), height >= 34 ? 12 : 10, isToday);
    const QString number = QString::number(day);
    painter.setPen(isToday ? Colors::accent : Colors::textSecondary);
    painter.setFont(numberFont);
    const qreal numberHeight = QFontMetricsF(numberFont).height();
    // From a height of 34 the number has the top line and the total the bottom one. A lower cell
    // with a total skips this and draws both on one line further down.
    if (!total || height >= 34) {
        painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), numberHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         number);
    }
    if (!total)
        return;
    const QString text = format::compact(*total);
    if (height >= 34) {
        painter.setPen(resultColour);
        const QFont totalFont = pixelFont(font(), 13, true);
        const qreal totalHeight = QFontMetricsF(totalFont).height();
        const QRectF line(inner.left(), inner.bottom() - totalHeight, inner.width(), totalHeight);
        drawFitted(painter, line, text, totalFont, Qt::AlignLeft);
        return;
    }
    // A low cell puts the number and the total on one line.
    const qreal numberWidth = QFontMetricsF(numberFont).horizontalAdvance(number);
    const QRectF line(inner.left(), inner.top(), inner.width(), std::max(numberHeight, inner.height()));
    // The pen and font set for the number above are still in force here. The total then gets what
    // is left of the line, starting 3 pixels after the number.
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);
    painter.setPen(resultColour);
    drawFitted(
        painter, line.adjusted(numberWidth + 3, 0, 0, 0), text, pixelFont(font(), 11, false), Qt::AlignRight);
}

void MonthCalendar::mouseMoveEvent(QMouseEvent* event)
{
    const int day = dayAt(event->position().toPoint());
    setCursor(day > 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints when the pointer enters another cell, not on every move within the same one.
    if (day != _hoveredDay) {
        _hoveredDay = day;
        update();
    }
}

void MonthCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The day is the one under the pointer when the left button is released.
    const int day = dayAt(event->position().toPoint());
    if (day > 0)
        emit dayClicked(QDate(_month.year(), _month.month(), day));
}

void MonthCalendar::leaveEvent(QEvent* event)
{
    _hoveredDay = 0;
    update();
    QWidget::leaveEvent(event);
}

} // namespace pennaro
