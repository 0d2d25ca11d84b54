#pragma once

#include "ui/theme/icons.h"

#include <QAbstractButton>
#include <QString>

namespace pennaro {

// An extended floating button (icon and label) that keeps itself at the bottom right of its
// parent, above the parent's other children, for a screen's main action.
class FloatingActionButton final : public QAbstractButton
{
    Q_OBJECT

public:
    FloatingActionButton(Icon icon, const QString& label, QWidget* parent);

    // Distance from the parent's right and bottom edges.
    void setMargin(int margin);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();

    Icon _icon;
    int _margin = 16;
    bool _hovered = false;
};

} // namespace pennaro
