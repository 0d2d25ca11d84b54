/*
 * Lays out a caption, the stars and a clear button in one row, and passes clicks on the stars and
 * the button on as signals. Nothing here changes the rating in response to a click: the owner
 * decides and calls setRating, which updates the stars and the button together.
 */
#include "ui/add_trade/rating_row.h"

#include "ui/widgets/star_rating.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace pennaro {

RatingRow::RatingRow(QWidget* parent)
    : QWidget(parent), _stars(new StarRating(0, 26, true, this)),
      _clear(new QPushButton(QStringLiteral("清除"), this))
{
    setObjectName(QStringLiteral("ratingRow"));
    auto* label = new QLabel(QStringLiteral("交易評分"), this);
    label->setProperty("variant", QStringLiteral("secondary"));
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    _stars->setObjectName(QStringLiteral("ratingStars"));
    _clear->setObjectName(QStringLiteral("ratingClear"));
    _clear->setProperty("variant", QStringLiteral("text"));
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(label);
    row->addWidget(_stars);
    row->addWidget(_clear);
    row->addStretch();
    connect(_stars, &StarRating::starClicked, this, &RatingRow::starClicked);
    connect(_clear, &QPushButton::clicked, this, &RatingRow::clearClicked);
}

// A rating of 3 shows the clear button and 0 hides it, as there is nothing to clear.
void RatingRow::setRating(int rating)
{
    // Visibility is set outside this check, so it follows the rating even when the stars already
    // match.
    if (_stars->rating() != rating)
        _stars->setRating(rating);
    _clear->setVisible(rating > 0);
}

} // namespace pennaro
