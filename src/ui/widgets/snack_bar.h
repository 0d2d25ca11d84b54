#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QTimer;

namespace pennaro {

// A short message floating at the bottom centre of a window, above whatever keeps clear of it (a
// page's bottom buttons) where it would cover that. One per window: a later message replaces the
// one on show and restarts its time.
class SnackBar final : public QFrame
{
    Q_OBJECT

public:
    explicit SnackBar(QWidget* host);

    void showMessage(const QString& text, int ms);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* _label;
    QTimer* _timer;
};

// Shows a snack bar in the window that holds anchor, through dialogs to the window that owns them.
void showSnackBar(QWidget* anchor, const QString& text, int ms = 4000);

// Marks a widget a snack bar never covers while it shows: the snack bar rises above it.
void keepClearOfSnackBar(QWidget* widget);

} // namespace pennaro
