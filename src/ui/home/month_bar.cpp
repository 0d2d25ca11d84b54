/*
 * Shows one month's title between two arrows and passes clicks on as signals. The bar never
 * changes month by itself: its owner answers a signal by choosing a month and handing it back
 * through setMonth(), which sets the title.
 */
#include "ui/home/month_bar.h"

#include "ui/widgets/chip_button.h"
#include "ui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace pennaro {

MonthBar::MonthBar(QWidget* parent)
    : QWidget(parent), _previous(makeIconButton(Icon::chevronLeft, QString(), this)),
      _title(new ChipButton(this)), _next(makeIconButton(Icon::chevronRight, QString(), this))
{
    _previous->setObjectName(QStringLiteral("previousMonth"));
    _next->setObjectName(QStringLiteral("nextMonth"));
    _title->setObjectName(QStringLiteral("monthTitle"));
    _title->setBordered(false);
    _title->setShowsArrow(true);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    connect(_previous, &QToolButton::clicked, this, &MonthBar::previousRequested);
    connect(_next, &QToolButton::clicked, this, &MonthBar::nextRequested);
    connect(_title, &ChipButton::clicked, this, &MonthBar::pickRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Equal stretches at both ends keep the arrows and title together in the middle.
    layout->addStretch(1);
    layout->addWidget(_previous);
    layout->addWidget(_title);
    layout->addWidget(_next);
    layout->addStretch(1);
}

namespace {

QString monthTitle(int year, int month) { return QStringLiteral("%1 年 %2 月").arg(year).arg(month); }

} // namespace

void MonthBar::setMonth(QDate month)
{
    // The title keeps the width of the widest month around it, so that the arrows beside it stay
    // under the pointer from "12 月" to "1 月" and on.
    QStringList around;
    // For a month in 2025 this collects 36 titles, from "2024 年 1 月" to "2026 年 12 月". Whole
    // neighbouring years are included so that paging across New Year finds the same widths
    // reserved.
    for (int year = month.year() - 1; year <= month.year() + 1; ++year) {
        for (int m = 1; m <= 12; ++m)
            around << monthTitle(year, m);
    }
    _title->setReservedLabels(around);
    _title->setLabel(monthTitle(month.year(), month.month()));
}

QString MonthBar::title() const { return _title->label(); }

} // namespace pennaro
