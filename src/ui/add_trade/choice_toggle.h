#pragma once

#include "ui/theme/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace pennaro {

// One half of a ChoiceToggle: its icon and label in its colour when chosen, on an 18 % tint with a
// 1.5 px border; grey otherwise. The change of look fades over 150 ms.
class ChoiceButton final : public QAbstractButton
{
    Q_OBJECT

public:
    ChoiceButton(const QString& label, const QColor& colour, Icon icon, QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return _chosen; }
    QColor colour() const { return _colour; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor _colour;
    Icon _icon;
    bool _chosen = false;
    bool _hover = false;
    qreal _progress = 0; // 0 = grey, 1 = fully in its colour
    QVariantAnimation* _fade;
};

// Two equally wide buttons of which exactly one is chosen: buy and sell, or long and short.
class ChoiceToggle final : public QWidget
{
    Q_OBJECT

public:
    ChoiceToggle(const QString& objectName, ChoiceButton* first, ChoiceButton* second,
                 QWidget* parent = nullptr);

    // 0 for the first button, 1 for the second.
    void setCurrent(int index);
    int current() const { return _current; }
    ChoiceButton* button(int index) const { return index == 0 ? _first : _second; }

signals:
    // Only the user's choice.
    void chosen(int index);

private:
    ChoiceButton* _first;
    ChoiceButton* _second;
    int _current = 0;
};

} // namespace pennaro
