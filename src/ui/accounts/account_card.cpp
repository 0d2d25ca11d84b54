/*
 * Shows one account as a card that can be focused and reports edit and delete wishes by signal,
 * changing no account itself. Keyboard focus is the selection: a click requests focus, and the
 * focus events restyle the card through showSelected(), so no separate selected flag has to be
 * kept in step. The texts are built once in the constructor from the card's own copy of the
 * account, so changed data needs a new card.
 */
#include "ui/accounts/account_card.h"

#include "domain/money/decimal.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/tag_chip.h"
#include "ui/widgets/themed_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pennaro {
namespace {

const QString kIdeographicSpace = QStringLiteral("\u3000");

} // namespace

AccountCard::AccountCard(const Account& account, bool deletable, QWidget* parent)
    : QFrame(parent), _account(account), _deletable(deletable)
{
    setObjectName(QStringLiteral("accountCard"));
    // Lets the card take focus by Tab as well as by click; without it neither selection nor the
    // Delete key would work.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(account.name);

    auto* name = makeLabel(account.name, Colors::textPrimary, 16, true, this);
    name->setObjectName(QStringLiteral("accountName"));
    auto* type =
        new TagChip(account.type, Colors::accent2, TagChip::Look::tinted, TagChip::Size::small, this);
    type->setObjectName(QStringLiteral("accountType"));
    // Keeps the tag from being a Tab stop or taking the focus from the card, which would end the
    // selection.
    type->setFocusPolicy(Qt::NoFocus);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(name);
    titleRow->addWidget(type);
    titleRow->addStretch();

    _detail = makeLabel(detailText(), Colors::textSecondary, 13, false, this);
    _detail->setObjectName(QStringLiteral("accountDetail"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addLayout(titleRow);
    texts->addWidget(_detail);

    _edit = makeIconButton(Icon::edit, QStringLiteral("編輯"), this, 20);
    _edit->setObjectName(QStringLiteral("editAccountButton"));
    // The tooltip text carries the reason when deletion is off, since the disabled button cannot
    // be clicked to find out.
    _delete = makeIconButton(
        Icon::trash, deletable ? QStringLiteral("刪除") : QStringLiteral("至少要留一個帳戶"), this, 20);
    _delete->setObjectName(QStringLiteral("deleteAccountButton"));
    _delete->setIcon(makeIcon(Icon::trash, Colors::loss, 20));
    _delete->setEnabled(deletable);
    connect(_edit, &QToolButton::clicked, this, [this] { emit editRequested(_account); });
    connect(_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(_account); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 10, 14);
    row->setSpacing(4);
    row->addLayout(texts, 1);
    row->addWidget(_edit);
    row->addWidget(_delete);
    // No focus event has arrived yet, so the unselected look has to be set by hand.
    showSelected(false);
}

// Leaves out the broker together with its separator when it is empty, so the line then starts with
// the capital.
QString AccountCard::detailText() const
{
    QString line;
    if (!_account.broker.isEmpty())
        line += _account.broker + kIdeographicSpace;
    return line + QStringLiteral("本金 ") + capitalText(_account.initialCapital, _account.currency) +
           kIdeographicSpace + _account.currency;
}

// For TWD, "-500" gives "-NT$500"; for USD, " 1234.56 " is trimmed and rounded to "$1235". Text
// that does not parse, such as "abc", comes back as "$abc".
QString AccountCard::capitalText(const QString& capital, const QString& currency)
{
    const QString symbol = currency == QLatin1String("TWD") ? QStringLiteral("NT$") : QStringLiteral("$");
    QString text = capital.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("0");
    const std::optional<Decimal> amount = Decimal::parse(QStringView(text));
    if (!amount)
        return symbol + text;
    // A capital stored below zero by an older version reads with its minus before the symbol.
    const Decimal whole = amount->rounded(0);
    // The sign is taken after rounding, so an amount that rounds to zero shows no minus.
    return (whole.sign() < 0 ? QStringLiteral("-") : QString()) + symbol + whole.abs().toString();
}

// Reacts to every mouse button, as the event's button is not checked. The new look follows from
// focusInEvent(), not from here.
void AccountCard::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QFrame::mousePressEvent(event);
}

void AccountCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // The only account cannot go; its disabled button already says why.
        if (_deletable)
            emit deleteRequested(_account);
        // Accepted even when nothing is emitted, so that Delete on the only account does not
        // travel on to the parent widget.
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void AccountCard::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    showSelected(true);
}

// Also runs when the window loses activation, so the card looks selected only while it really has
// the keyboard focus.
void AccountCard::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    showSelected(false);
}

// The style is bound to the object name, so the border and padding do not spread to the labels and
// buttons inside. Border plus padding is 2 pixels either way: 2 + 0 when selected, 1 + 1
// otherwise.
void AccountCard::showSelected(bool selected)
{
    const QString border = selected ? QStringLiteral("2px solid %1").arg(cssColor(Colors::accent))
                                    : QStringLiteral("1px solid %1").arg(cssColor(Colors::hairline));
    const QString background = cssColor(selected ? blended(Colors::card, Colors::accent, 0.1) : Colors::card);
    // The padding keeps the content still when the border grows by a pixel.
    setStyleSheet(QStringLiteral("#accountCard { background-color: %1; border: %2; border-radius: %3px;"
                                 " padding: %4px; }")
                      .arg(background, border)
                      .arg(Radius::card)
                      .arg(selected ? 0 : 1));
}

} // namespace pennaro
