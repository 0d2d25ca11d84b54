#pragma once

#include <QLabel>

namespace pennaro {

// A one-line label that cuts its text with an ellipsis when the layout gives it less room than the
// text needs; text() keeps the whole text and the tooltip shows it while it is cut.
class ElidedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // True when the last paint had to cut the text.
    bool isElided() const { return _elided; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _elided = false;
};

} // namespace pennaro
