#pragma once

#include <QLabel>

namespace pennaro {

// A one-line amount that gives way instead of pushing or covering its neighbours: the whole text while
// it fits, else its short form ("NT$1.2T"), cut with an ellipsis only when even that does not fit.
// text() keeps the whole text, and the tooltip shows it while something shorter is drawn.
class AmountLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit AmountLabel(QWidget* parent = nullptr);

    // The whole amount and its short form; without a short form the whole text is cut instead.
    void setAmount(const QString& whole, const QString& shortForm = {});
    QString shortForm() const { return _short; }
    // What the label draws at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _short;
};

} // namespace pennaro
