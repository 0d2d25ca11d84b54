#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QString>

class QLabel;

namespace pennaro {

// A check box drawn as a sliding switch: an accent track with a white knob when on.
class ToggleSwitch final : public QCheckBox
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// A row with a title, a muted subtitle under it and a switch at the end; a click anywhere on the
// row flips the switch, as a settings list row does.
class SwitchTile final : public QFrame
{
    Q_OBJECT

public:
    SwitchTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return _toggle; }
    QString title() const;
    QString subtitle() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* _title;
    QLabel* _subtitle;
    ToggleSwitch* _toggle;
};

} // namespace pennaro
