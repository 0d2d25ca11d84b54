#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace pennaro {

// One line of text at its font's size, shrunk evenly when the width is too small for it, so a
// large figure never gets cut or wrapped.
class FitLabel final : public QWidget
{
    Q_OBJECT

public:
    explicit FitLabel(QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter; the text is always centred vertically.
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString _text;
    QColor _color;
    Qt::Alignment _alignment = Qt::AlignLeft;
};

} // namespace pennaro
