#pragma once

#include <QList>
#include <QPointer>

class QWidget;

namespace pennaro {

// The widgets under root that Tab can reach, in the order their layouts place them: a column from
// top to bottom, a row from left to right, a flow of chips line by line. Hidden ones are included,
// so that they fall into place when they show.
QList<QWidget*> tabStopsInLayoutOrder(QWidget* root);

// Chains the tab stops one after another so that Tab follows what the eye reads, whatever order the
// widgets were created or moved in. Does nothing when the chain is the one given last time (pass the
// same `last` list each time; a widget deleted since then counts as a change).
void chainTabStops(const QList<QWidget*>& stops, QList<QPointer<QWidget>>& last);

} // namespace pennaro
