#pragma once

class QWidget;

namespace pennaro {

// Gives widget the pointing-hand cursor while it is enabled and the arrow while it is not, so
// hovering tells the truth about what can be clicked.
void usePointingCursor(QWidget* widget);

} // namespace pennaro
