/*
 * Lays out a year row, twelve month buttons and two text buttons, and turns a click into the first
 * day of a month. The constructor builds the widgets once; showYear then restyles the same twelve
 * buttons for whichever year is on display. A button therefore knows only its month number, and
 * the year is read from _year at the moment of the click. Both ways of picking a month end in
 * choose, which stores the date and accepts; cancelling leaves _chosen empty.
 */
#include "ui/home/month_picker_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/pointing_cursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

constexpr int kWidth = 320;
constexpr int kCellHeight = 40;

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

enum class CellLook { plain, current, chosen };

// A month cell's own small style sheet: the chosen month is filled, this month is outlined.
QString cellSheet(CellLook look)
{
    QString background = QStringLiteral("transparent");
    QString border = QStringLiteral("1px solid ") + cssColor(Colors::hairline);
    QString text = cssColor(Colors::textPrimary);
    QString weight = QStringLiteral("400");
    QString hover = cssColor(withOpacity(Colors::onAccent, 0.06));
    // Keyboard focus looks like hovering, except on the chosen cell below.
    QString focus = hover;
    if (look == CellLook::current)
        border = QStringLiteral("1.5px solid ") + cssColor(withOpacity(Colors::accent, 0.5));
    if (look == CellLook::chosen) {
        background = cssColor(withOpacity(Colors::accent, 0.2));
        border = QStringLiteral("1.5px solid ") + cssColor(Colors::accent);
        text = cssColor(Colors::accent);
        weight = QStringLiteral("700");
        hover = cssColor(withOpacity(Colors::accent, 0.3));
        focus = background; // it starts focused: it looks chosen, not hovered
    }
    // Style-sheet borders take whole pixels: 1.5 is drawn as 2 on ordinary screens.
    border.replace(QStringLiteral("1.5px"), QStringLiteral("2px"));
    // A focused cell under the pointer matches both state rules and the later one wins, so the
    // hover rule has to stay after the focus rule.
    return QStringLiteral("QPushButton { background-color: %1; border: %2; color: %3; font-weight: %4;"
                          " border-radius: 10px; padding: 0px; min-height: 0px; }"
                          "QPushButton:focus { background-color: %6; }"
                          "QPushButton:hover { background-color: %5; }")
        .arg(background, border, text, weight, hover, focus);
}

} // namespace

// visibleMonth is brought to the first of its month, because showYear compares it as a whole date
// with the first day of each cell.
MonthPickerDialog::MonthPickerDialog(QDate visibleMonth, QDate today, QWidget* parent)
    : QDialog(parent), _visibleMonth(visibleMonth.year(), visibleMonth.month(), 1), _today(today),
      _year(visibleMonth.year()), _yearLabel(new QLabel(this)),
      _previousYear(makeIconButton(Icon::chevronLeft, QString(), this)),
      _nextYear(makeIconButton(Icon::chevronRight, QString(), this)),
      _thisMonth(new QPushButton(QStringLiteral("回到本月"), this)),
      _cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("MonthPickerDialog"));
    setFixedWidth(kWidth);
    _previousYear->setObjectName(QStringLiteral("previousYear"));
    _nextYear->setObjectName(QStringLiteral("nextYear"));
    _yearLabel->setObjectName(QStringLiteral("yearLabel"));
    _yearLabel->setAlignment(Qt::AlignCenter);
    QFont yearFont = _yearLabel->font();
    yearFont.setPixelSize(17);
    yearFont.setBold(true);
    _yearLabel->setFont(yearFont);

    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(_previousYear);
    yearRow->addWidget(_yearLabel, 1);
    yearRow->addWidget(_nextYear);
    connect(_previousYear, &QToolButton::clicked, this, [this] { showYear(_year - 1); });
    connect(_nextYear, &QToolButton::clicked, this, [this] { showYear(_year + 1); });

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QPushButton(QString::number(month) + QStringLiteral(" 月"), this);
        button->setObjectName(QStringLiteral("month%1").arg(month));
        button->setFixedHeight(kCellHeight);
        usePointingCursor(button);
        // Lets Enter press whichever month button has the focus.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, month] { choose(QDate(_year, month, 1)); });
        _months[std::size_t(month - 1)] = button;
        // Four months to a row: July gives row 6 / 4 = 1 and column 6 % 4 = 2.
        grid->addWidget(button, (month - 1) / 4, (month - 1) % 4);
    }

    for (QPushButton* action : {_thisMonth, _cancel}) {
        action->setProperty("variant", QStringLiteral("text"));
        usePointingCursor(action);
        // Neither text button takes part in the dialog's choice of a default button, so Enter
        // stays with the months.
        action->setAutoDefault(false);
    }
    connect(
        _thisMonth, &QPushButton::clicked, this, [this] { choose(QDate(_today.year(), _today.month(), 1)); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(_thisMonth);
    actions->addWidget(_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(14);
    layout->addLayout(yearRow);
    layout->addLayout(grid);
    layout->addLayout(actions);
    // Has to come after the grid loop: it styles every button through monthButton, and it writes
    // the year label for the first time.
    showYear(_year);
    // Enter picks the focused month; it starts on the month already shown.
    monthButton(_visibleMonth.month())->setFocus();
}

void MonthPickerDialog::showYear(int year)
{
    _year = year;
    _yearLabel->setText(QString::number(year) + QStringLiteral(" 年"));
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        // The chosen look wins when the visible month is also today's month. Otherwise one year
        // can show both, a filled cell and an outlined one.
        const CellLook look = first == _visibleMonth                               ? CellLook::chosen
                              : (year == _today.year() && month == _today.month()) ? CellLook::current
                                                                                   : CellLook::plain;
        monthButton(month)->setStyleSheet(cellSheet(look));
    }
}

void MonthPickerDialog::choose(QDate month)
{
    // Stored before accept(), so that chosenMonth() already answers when the dialog reports that
    // it has finished.
    _chosen = month;
    accept();
}

} // namespace pennaro
