/*
 * Builds the row of three figures on the home screen: the month's result, its return on capital
 * and the number of trading days. Free functions turn numbers into a StatCardContent, with text,
 * colour and hint already decided, and StatCard::setContent displays it without knowing which
 * figure it is. StatsRow creates the cards and makes just the return card clickable, which then
 * emits clicked on a mouse click or a confirming key.
 */
#include "ui/home/stats_cards.h"

#include "ui/theme/theme.h"
#include "ui/widgets/fit_label.h"
#include "domain/money/format.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pennaro {
namespace {

QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(opacity);
    return colour;
}

QColor figureColour(bool nonNegative) { return nonNegative ? Colors::profit : Colors::loss; }

} // namespace

// A total of zero takes the profit colour. With no unmatched trades the hint stays empty, and
// setContent then hides its label.
StatCardContent resultCardContent(const Decimal& monthTotal, int unmatched, const QString& displayCurrency)
{
    StatCardContent content;
    content.title = QStringLiteral("本月損益");
    content.value = format::money(monthTotal, displayCurrency);
    content.valueColor = figureColour(monthTotal.sign() >= 0);
    if (unmatched >= 1)
        content.hint = QStringLiteral("另有 %1 筆買賣單未配對，不計損益").arg(unmatched);
    return content;
}

StatCardContent returnCardContent(const Decimal& monthTotal, const std::optional<Decimal>& capital,
                                  const QString& displayCurrency)
{
    StatCardContent content;
    content.title = QStringLiteral("本月投報率");
    // Absent, zero or negative capital gives no meaningful percentage, and zero would divide by
    // zero, so the card shows a prompt to enter the capital instead.
    if (!capital || capital->sign() <= 0) {
        content.value = QStringLiteral("設定本金");
        content.valueColor = Colors::textMuted;
        content.hint = QStringLiteral("點此輸入");
        return content;
    }
    // A month total of 1500 on a capital of 50000 gives 1500 / 50000 * 100 = 3 percent. Both
    // amounts must be in the same currency, as nothing is converted here. The double serves
    // display only.
    const double r = monthTotal.toDouble() / capital->toDouble() * 100;
    content.value = format::signedFixed(r, 2) + QLatin1Char('%');
    content.valueColor = figureColour(r >= 0);
    content.hint = QStringLiteral("本金 ") + format::money(*capital, displayCurrency);
    return content;
}

StatCardContent daysCardContent(int tradingDays)
{
    // The values follow the field order title, value, valueColor, hint; the empty hint hides that
    // line.
    return {QStringLiteral("交易天數"), QString::number(tradingDays), Colors::textPrimary, QString()};
}

StatCard::StatCard(bool clickable, QWidget* parent)
    : QFrame(parent), _clickable(clickable), _title(new QLabel(this)), _value(new FitLabel(this)),
      _hint(new QLabel(this))
{
    setObjectName(QStringLiteral("StatCard"));
    setAttribute(Qt::WA_StyledBackground);
    // Repaints the card when the pointer enters or leaves, which the :hover rule in the style
    // sheet relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Only the clickable card carries the accent outline and a hover tint.
    const QString border = cssColor(clickable ? withOpacity(Colors::accent, 0.75) : Colors::hairline);
    // The first arg call fills %1 and %2 together, and each later call fills the lowest marker
    // left, so the calls must stay in this order. A card that is not clickable gets its normal
    // colour again as hover colour and so shows no change.
    setStyleSheet(QStringLiteral("#StatCard { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }"
                                 "#StatCard:hover { background-color: %4; }")
                      .arg(cssColor(Colors::card), border)
                      .arg(Radius::card)
                      .arg(cssColor(clickable ? Colors::card.lighter(118) : Colors::card)));
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the card be reached by Tab as well as by click; without focus
        // keyPressEvent would get no keys.
        setFocusPolicy(Qt::StrongFocus);
    }

    QFont titleFont = font();
    titleFont.setPixelSize(12);
    _title->setFont(titleFont);
    _title->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(Colors::textMuted)));
    QFont valueFont = font();
    valueFont.setPixelSize(22);
    valueFont.setBold(true);
    _value->setFont(valueFont);
    _value->setObjectName(QStringLiteral("value"));
    QFont hintFont = font();
    hintFont.setPixelSize(11);
    _hint->setFont(hintFont);
    _hint->setWordWrap(true);
    _hint->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(Colors::textMuted)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    layout->addWidget(_title);
    layout->addWidget(_value);
    layout->addWidget(_hint);
    // The stretch takes up spare height, so the labels stay at the top when a neighbouring card is
    // taller, for example because its hint wraps.
    layout->addStretch();
}

void StatCard::setContent(const StatCardContent& content)
{
    _content = content;
    _title->setText(content.title);
    _value->setText(content.value);
    _value->setColor(content.valueColor);
    _hint->setText(content.hint);
    _hint->setVisible(!content.hint.isEmpty());
    // Title and value are joined so that a screen reader announces the card as one item.
    setAccessibleName(content.title + QLatin1Char(' ') + content.value);
}

void StatCard::mouseReleaseEvent(QMouseEvent* event)
{
    // After a press the card keeps receiving the mouse until release, even outside its area. The
    // rect test therefore lets a user cancel a click by dragging off the card before letting go.
    if (_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void StatCard::keyPressEvent(QKeyEvent* event)
{
    if (_clickable &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit clicked();
        // Returning here keeps the key from going on to the parent; other keys, and all keys on a
        // card that is not clickable, take the default path.
        return;
    }
    QFrame::keyPressEvent(event);
}

StatsRow::StatsRow(QWidget* parent)
    : QWidget(parent), _result(new StatCard(false, this)), _return(new StatCard(true, this)),
      _days(new StatCard(false, this))
{
    // The dynamic property tells the cards apart, since all three share the object name that the
    // style sheet selects.
    _result->setProperty("card", QStringLiteral("result"));
    _return->setProperty("card", QStringLiteral("return"));
    _days->setProperty("card", QStringLiteral("days"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Equal stretch factors share the width evenly among the three cards.
    layout->addWidget(_result, 1);
    layout->addWidget(_return, 1);
    layout->addWidget(_days, 1);
}

} // namespace pennaro
