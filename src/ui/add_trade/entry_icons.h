#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace pennaro {

// Line icons that only the trade entry form uses, drawn like the shared ones on a 24 × 24 grid.
enum class EntryIcon { trendUp, trendDown, calendar, save, clear };

void paintEntryIcon(QPainter& painter, EntryIcon icon, const QRectF& rect, const QColor& colour);
QIcon makeEntryIcon(EntryIcon icon, const QColor& colour, int size = 20);

} // namespace pennaro
