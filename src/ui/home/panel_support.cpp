/*
 * Turns a trade into what the home screen shows, namely a date, an asset label, a colour and a
 * converted amount that may be absent, and passes a write error's text on to a snack bar.
 */
#include "ui/home/panel_support.h"

#include "data/storage_errors.h"
#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "domain/money/format.h"
#include "domain/trading/enums.h"
#include "domain/trading/tax_calculator.h"
#include "domain/trading/trade_service.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pennaro {

TradeTime resultDate(const Trade& trade) { return trade.closedAt ? *trade.closedAt : trade.openedAt; }

std::optional<Decimal> displayValue(const Trade& trade, const QString& currency)
{
    // Just DecimalFormatError becomes an empty result, which callers must test for before they use
    // the amount; other exceptions still reach the caller.
    try {
        return TradeMath::valueIn(trade, currency);
    } catch (const DecimalFormatError&) {
        return std::nullopt;
    }
}

QString assetLabel(const Trade& trade) { return AssetClassX::label(AssetClassX::fromCode(trade.assetClass)); }

QColor resultColour(const Decimal& value) { return value.sign() >= 0 ? Colors::profit : Colors::loss; }

void showWriteFailure(QWidget* anchor, const QString& prefix, const std::exception& error)
{
    showSnackBar(anchor, failureText(prefix, error), 4000);
}

} // namespace pennaro
