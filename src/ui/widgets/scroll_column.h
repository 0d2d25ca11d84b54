#pragma once

#include <QMargins>
#include <QString>

class QScrollArea;
class QWidget;

namespace pennaro {

// The scrolling body of a page: a column at most maxWidth wide, centred on the window background.
struct ScrollColumn {
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
};
ScrollColumn makeScrollColumn(QWidget* parent, int maxWidth, const QString& contentName, QMargins margins);

} // namespace pennaro
