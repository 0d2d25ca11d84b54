#pragma once

#include "domain/trading/enums.h"
#include "domain/trading/records.h"

#include <QFrame>
#include <QList>

#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace pennaro {

class SwitchTile;

// The import's options: the asset class and quote currency of rows that do not name their own, the
// mode, the account the rows go to, and the way back to the guess when a remembered mapping applied.
class ImportOptionsCard final : public QFrame
{
    Q_OBJECT

public:
    struct View {
        AssetClass assetClass = AssetClass::crypto;
        QString quote;
        QByteArray fileZone; // "檔案時區": empty for the local time
        bool roundTrip = true;
        bool fills = false; // with roundTrip off: each row a fill, grouped into trades
        QList<Account> accounts;
        std::optional<std::int64_t> account; // the one the rows go to
        bool remembered = false;             // a remembered mapping applies
    };

    explicit ImportOptionsCard(QWidget* parent = nullptr);

    // Brings the controls in line with the view without reporting the changes back.
    void show(const View& view);
    QString quoteText() const;

signals:
    void assetClassChosen(AssetClass value);
    void quoteTyped(const QString& text);
    void fileZoneChosen(const QByteArray& ianaId);
    void roundTripToggled(bool on);
    void fillsToggled(bool on);
    void accountChosen(std::int64_t id);
    void guessAgain();

private:
    QComboBox* _assetClass;
    QLineEdit* _quote;
    QComboBox* _fileZone;
    SwitchTile* _roundTrip;
    SwitchTile* _fills;
    QComboBox* _account;
    QPushButton* _guessAgain;
    QList<std::int64_t> _accountIds;
};

} // namespace pennaro
