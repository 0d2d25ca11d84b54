#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

namespace pennaro {

// The guesser's notices as a bulleted list in a tinted card: red with an error icon when the file
// is a cash-flow ledger rather than a trade history, amber with an information icon otherwise.
class NoticesCard final : public QFrame
{
    Q_OBJECT

public:
    explicit NoticesCard(QWidget* parent = nullptr);

    void setNotices(const QStringList& notices, bool isError);

    QString text() const;
    bool isError() const { return _isError; }

private:
    QLabel* _icon;
    QLabel* _text;
    bool _isError = false;
    bool _styled = false;
};

} // namespace pennaro
