/*
 * Makes a frame behave like a button that displays a time. It holds only the strings it is given
 * and knows nothing of the time behind them: a left click or a confirming key emits clicked(), the
 * clear button emits clearClicked(), and the owner answers with setTexts and setClearable.
 */
#include "ui/add_trade/time_row.h"

#include "ui/theme/theme.h"
#include "ui/theme/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {

TimeRow::TimeRow(const QString& objectName, QWidget* parent)
    : QFrame(parent), _title(new QLabel(this)), _value(new QLabel(this)), _clear(new QToolButton(this))
{
    // The name is also the "#%1" selector of the style sheet below, which limits the border to
    // this row; without it the labels, being frames too, could pick it up. It must therefore be a
    // valid selector name.
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // A frame takes no focus by default; without this the row could not be reached by Tab, get key
    // presses or show its :focus border.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    _title->setObjectName(objectName + QStringLiteral("Title"));
    _title->setProperty("variant", QStringLiteral("secondary"));
    _title->setStyleSheet(QStringLiteral("font-size: 12px;"));
    _value->setObjectName(objectName + QStringLiteral("Value"));
    _value->setWordWrap(true);
    _clear->setObjectName(objectName + QStringLiteral("Clear"));
    _clear->setIcon(makeIcon(Icon::clear, Colors::textSecondary, 18));
    _clear->setIconSize(QSize(18, 18));
    _clear->setCursor(Qt::PointingHandCursor);
    // Hidden until setClearable(true), so a new row offers nothing to clear.
    _clear->hide();
    auto* icon = new QLabel(this);
    icon->setPixmap(makeIcon(Icon::calendar, Colors::accent2, 20).pixmap(20, 20));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(_value);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(8);
    row->addLayout(texts, 1);
    row->addWidget(_clear);
    row->addWidget(icon);
    // The button accepts its own left clicks, so they do not travel on to mouseReleaseEvent and
    // emit clicked() as well.
    connect(_clear, &QToolButton::clicked, this, &TimeRow::clearClicked);
    // Focused, the row's own rounded border turns to the accent, as a field's does.
    setStyleSheet(QStringLiteral("#%1 { background-color: %2; border: 1px solid %3; border-radius: %4px; }"
                                 "#%1:focus { border-color: %5; }")
                      .arg(objectName, cssColor(Colors::card), cssColor(Colors::hairline))
                      .arg(Radius::control)
                      .arg(cssColor(Colors::accent)));
}

// Writes only what differs, so it can be called on each refresh without needless layout or styling
// work.
void TimeRow::setTexts(const QString& title, const QString& value, bool valueIsHint)
{
    if (_title->text() != title)
        _title->setText(title);
    if (_value->text() != value)
        _value->setText(value);
    // A hint is small and muted, while a real time is larger and bold, so an unset row cannot be
    // mistaken for a filled one.
    const QString look = valueIsHint
                             ? QStringLiteral("color: %1; font-size: 12px;").arg(cssColor(Colors::textMuted))
                             : QStringLiteral("color: %1; font-size: 15px; font-weight: 600;")
                                   .arg(cssColor(Colors::textPrimary));
    if (_value->styleSheet() != look)
        _value->setStyleSheet(look);
}

// The tooltip is replaced on each call, even while the button is hidden; leaving the argument out
// clears it.
void TimeRow::setClearable(bool clearable, const QString& tooltip)
{
    _clear->setToolTip(tooltip);
    _clear->setVisible(clearable);
}

QString TimeRow::title() const { return _title->text(); }

QString TimeRow::value() const { return _value->text(); }

void TimeRow::mouseReleaseEvent(QMouseEvent* event)
{
    // After a press the row keeps receiving the mouse even outside its bounds, so the position is
    // checked: dragging off before letting go cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void TimeRow::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the keypad. Returning without the base class keeps the key here;
    // QWidget would ignore it and pass it to the parent, where a dialog could take Return for its
    // default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace pennaro
