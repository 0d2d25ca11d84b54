/*
 * Gives one chip of a list Qt::StrongFocus and the others Qt::ClickFocus, so that Tab stops at
 * just one. As event filter of the chips it moves the stop when one gets the focus, and takes the
 * arrow, Home and End keys before the chip sees them. The list holds guarded pointers: a chip
 * deleted elsewhere turns null and is passed over.
 */
#include "ui/widgets/chip_focus_group.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <algorithm>

namespace pennaro {

ChipFocusGroup::ChipFocusGroup(QObject* parent) : QObject(parent) {}

void ChipFocusGroup::setChips(const QList<QAbstractButton*>& chips)
{
    // Read before the list is cleared, because stop() looks the chip up there.
    QAbstractButton* const was = stop();
    for (const QPointer<QAbstractButton>& chip : std::as_const(_chips)) {
        if (chip)
            chip->removeEventFilter(this);
    }
    _chips.clear();
    for (QAbstractButton* chip : chips) {
        chip->installEventFilter(this);
        _chips.append(chip);
    }
    // Before the trader has been in the group its stop is its first chip.
    const qsizetype kept = _visited ? chips.indexOf(was) : -1;
    makeStop(kept >= 0 ? kept : 0);
}

QAbstractButton* ChipFocusGroup::stop() const
{
    return _stop >= 0 && _stop < _chips.size() ? _chips.at(_stop).data() : nullptr;
}

void ChipFocusGroup::makeStop(qsizetype index)
{
    QAbstractButton* const before = stop();
    // With no chips the upper bound is max(0, -1) = 0, so the range stays valid and stop() answers
    // null.
    _stop = std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, _chips.size() - 1));
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        if (_chips.at(i))
            _chips.at(i)->setFocusPolicy(i == _stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // The new stop takes the old one's place in the Tab chain.
    QAbstractButton* const now = stop();
    if (before != nullptr && now != nullptr && before != now)
        QWidget::setTabOrder(before, now);
}

bool ChipFocusGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* chip = qobject_cast<QAbstractButton*>(watched);
    const qsizetype index = chip != nullptr ? _chips.indexOf(chip) : -1;
    if (index < 0)
        return false;
    if (event->type() == QEvent::FocusIn) {
        _visited = true;
        if (index != _stop)
            makeStop(index);
        // The chip still has to handle its own focus event.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    qsizetype target = index;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        target = index - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        target = index + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = _chips.size() - 1;
        break;
    default:
        return false;
    }
    // Past either end the focus stays where it is; the key is still the group's.
    target = std::clamp<qsizetype>(target, 0, _chips.size() - 1);
    // Walks back towards the focused chip over deleted, disabled or hidden ones, and ends at index
    // at the latest. End among five chips with the last disabled goes from 4 to 3.
    while (target != index && (!_chips.at(target) || !_chips.at(target)->isEnabled() ||
                               !_chips.at(target)->isVisibleTo(_chips.at(target)->window()))) {
        target += target > index ? -1 : 1;
    }
    if (target != index) {
        // Done before setFocus(), so the FocusIn that follows finds the stop already in place.
        makeStop(target);
        _chips.at(target)->setFocus(Qt::TabFocusReason);
    }
    return true;
}

} // namespace pennaro
