#pragma once

#include "domain/trading/records.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace pennaro {

// One account on the accounts screen: its name with the account type as a small tag, the line of
// broker, capital and currency, and the edit and delete buttons. Clicking the card selects it (it
// takes the focus); Delete on a selected card asks to delete it like the delete button does.
class AccountCard final : public QFrame
{
    Q_OBJECT

public:
    // deletable: false on the only account, whose delete button is then disabled.
    AccountCard(const Account& account, bool deletable, QWidget* parent = nullptr);

    const Account& account() const { return _account; }
    QString detailText() const;
    QToolButton* editButton() const { return _edit; }
    QToolButton* deleteButton() const { return _delete; }

    // "NT$" for TWD, "$" otherwise, then the capital (trimmed, "0" when blank) rounded to a whole
    // number without separators; a capital that is not a number shows as it is.
    static QString capitalText(const QString& capital, const QString& currency);

signals:
    void editRequested(const Account& account);
    void deleteRequested(const Account& account);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showSelected(bool selected);

    Account _account;
    bool _deletable;
    QLabel* _detail;
    QToolButton* _edit;
    QToolButton* _delete;
};

} // namespace pennaro
