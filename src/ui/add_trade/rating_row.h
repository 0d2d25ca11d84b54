#pragma once

#include <QWidget>

class QPushButton;

namespace pennaro {

class StarRating;

// "交易評分" with five amber stars and, while a rating is set, a "清除" button. It reports taps and
// leaves the rating to its owner.
class RatingRow final : public QWidget
{
    Q_OBJECT

public:
    explicit RatingRow(QWidget* parent = nullptr);

    void setRating(int rating);
    StarRating* stars() const { return _stars; }
    QPushButton* clearButton() const { return _clear; }

signals:
    void starClicked(int star);
    void clearClicked();

private:
    StarRating* _stars;
    QPushButton* _clear;
};

} // namespace pennaro
