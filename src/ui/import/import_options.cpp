/*
 * Builds the card of import options, reports the user's changes as signals and takes the values to
 * display through show(). It keeps no settings of its own, only the account ids behind the combo's
 * rows. Asset classes and accounts are identified by row number, so each combo must be filled in
 * the same order as the list it is looked up in.
 */
#include "ui/import/import_options.h"

#include "domain/csv/zone_rules.h"
#include "ui/import/switch_tile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QValidator>

#include <algorithm>

namespace pennaro {

namespace {

// Upper-cases the quote currency as it is typed or pasted.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the input and accepts it whatever it is, so no key press is refused. Spaces stay in
    // the field; quoteText() trims them.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("variant", QStringLiteral("fieldLabel"));
    return label;
}

} // namespace

ImportOptionsCard::ImportOptionsCard(QWidget* parent) : QFrame(parent)
{
    setProperty("variant", QStringLiteral("card"));
    _assetClass = new QComboBox(this);
    _assetClass->setObjectName(QStringLiteral("assetClassCombo"));
    for (const AssetClass value : AssetClassX::values)
        _assetClass->addItem(AssetClassX::label(value));
    _quote = new QLineEdit(this);
    _quote->setObjectName(QStringLiteral("quoteEdit"));
    _quote->setValidator(new UpperCaseValidator(_quote));
    _fileZone = new QComboBox(this);
    _fileZone->setObjectName(QStringLiteral("fileZoneCombo"));
    _fileZone->setToolTip(QStringLiteral("檔案裡沒寫時區的時間，以此時區讀入"));
    // The zone id travels as item data, apart from the label shown. It is turned into a string
    // here and back into Latin-1 bytes when fileZoneChosen is emitted.
    for (const auto& choice : importing::fileZoneChoices())
        _fileZone->addItem(choice.label, QString::fromLatin1(choice.ianaId));
    _roundTrip =
        new SwitchTile(QStringLiteral("一趟進出（有進出場、已實現損益）"),
                       QStringLiteral("合約／當沖／波段都算。關閉＝單筆買賣（只記現金流，不進統計）"),
                       this);
    _roundTrip->toggle()->setObjectName(QStringLiteral("roundTripSwitch"));
    _fills = new SwitchTile(
        QStringLiteral("成交明細（自動組成交易）"),
        QStringLiteral("逐筆買賣依部位從建倉到平倉組成交易，進統計。關閉＝單筆買賣（只記現金流，不進統計）"),
        this);
    _fills->toggle()->setObjectName(QStringLiteral("fillsSwitch"));
    _account = new QComboBox(this);
    _account->setObjectName(QStringLiteral("accountCombo"));
    _guessAgain = new QPushButton(QStringLiteral("重新猜測"), this);
    _guessAgain->setObjectName(QStringLiteral("guessAgainButton"));
    _guessAgain->setProperty("variant", QStringLiteral("outlined"));
    _guessAgain->setCursor(Qt::PointingHandCursor);
    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));

    auto* accountRow = new QHBoxLayout;
    accountRow->setSpacing(8);
    accountRow->addWidget(fieldLabel(QStringLiteral("匯入到："), this));
    accountRow->addWidget(_account, 1);
    accountRow->addWidget(_guessAgain);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 16, 20, 14);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->addWidget(fieldLabel(QStringLiteral("資產類別"), this), 0, 0);
    grid->addWidget(fieldLabel(QStringLiteral("計價幣別"), this), 0, 1);
    grid->addWidget(fieldLabel(QStringLiteral("檔案時區"), this), 0, 2);
    grid->addWidget(_assetClass, 1, 0);
    grid->addWidget(_quote, 1, 1);
    grid->addWidget(_fileZone, 1, 2);
    // Rows 2 and 4 hold no widget; their minimum heights add space around the divider.
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(divider, 3, 0, 1, 3);
    grid->setRowMinimumHeight(4, 4);
    grid->addWidget(_roundTrip, 5, 0, 1, 3);
    grid->addWidget(_fills, 6, 0, 1, 3);
    grid->addLayout(accountRow, 7, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // Connected after the combo is filled: adding the first item moves the index from -1 to 0,
    // which would otherwise be reported as the user's choice.
    connect(_assetClass, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(AssetClassX::values.size()))
            emit assetClassChosen(AssetClassX::values[std::size_t(index)]);
    });
    // textEdited, unlike textChanged, is not emitted by setText, which is why show() needs no
    // blocker for this field.
    connect(_quote, &QLineEdit::textEdited, this, &ImportOptionsCard::quoteTyped);
    connect(_fileZone, &QComboBox::currentIndexChanged, this, [this](int index) {
        emit fileZoneChosen(_fileZone->itemData(index).toString().toLatin1());
    });
    connect(_roundTrip->toggle(), &QCheckBox::toggled, this, &ImportOptionsCard::roundTripToggled);
    connect(_fills->toggle(), &QCheckBox::toggled, this, &ImportOptionsCard::fillsToggled);
    connect(_account, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the combo is empty or nothing is selected, and then there is no id
        // to report.
        if (index >= 0 && index < _accountIds.size())
            emit accountChosen(_accountIds.at(index));
    });
    connect(_guessAgain, &QPushButton::clicked, this, &ImportOptionsCard::guessAgain);
}

// Each blocker lasts until the function returns. Without them, setting a control would emit the
// same signal as a user's change, and the receiver would take the displayed value for a new
// choice.
void ImportOptionsCard::show(const View& view)
{
    const QSignalBlocker assetBlocker(_assetClass);
    const auto at = std::find(AssetClassX::values.begin(), AssetClassX::values.end(), view.assetClass);
    _assetClass->setCurrentIndex(int(at - AssetClassX::values.begin()));
    // Setting equal text again would move the cursor to the end while the user is typing in the
    // middle.
    if (_quote->text() != view.quote)
        _quote->setText(view.quote);
    const QSignalBlocker zoneBlocker(_fileZone);
    // findData gives -1 for a zone that is not in the list; the first entry is then selected
    // instead of none.
    _fileZone->setCurrentIndex(std::max(0, _fileZone->findData(QString::fromLatin1(view.fileZone))));
    const QSignalBlocker switchBlocker(_roundTrip->toggle());
    _roundTrip->toggle()->setChecked(view.roundTrip);
    const QSignalBlocker fillsBlocker(_fills->toggle());
    _fills->toggle()->setChecked(view.fills);
    // The switch chooses between fills and single trades, a choice that exists only with the round
    // trip off.
    _fills->setVisible(!view.roundTrip);

    const QSignalBlocker accountBlocker(_account);
    QList<std::int64_t> ids;
    for (const Account& account : view.accounts)
        ids << account.id;
    // Rows are rebuilt only when the ids or their order differ. _accountIds is replaced together
    // with them, because the accountChosen handler looks the id up by row.
    if (ids != _accountIds) {
        _account->clear();
        for (const Account& account : view.accounts)
            _account->addItem(account.name);
        _accountIds = ids;
    }
    // An id missing from the list gives -1 from indexOf, which leaves the combo without a
    // selection, just as having no account does.
    _account->setCurrentIndex(view.account ? int(_accountIds.indexOf(*view.account)) : -1);
    _guessAgain->setVisible(view.remembered);
}

// Normalises again because text set by show() or typed with spaces around it is not trimmed in the
// field: " usdt " reads as "USDT".
QString ImportOptionsCard::quoteText() const { return _quote->text().trimmed().toUpper(); }

} // namespace pennaro
