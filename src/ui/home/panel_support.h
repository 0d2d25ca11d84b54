#pragma once

// Small helpers shared by the home screen's day panel, trade cards, open-positions panel, risk
// banners and their dialogs: reading a trade for display, building themed labels and dialogs, and
// reporting a failed write.

#include "domain/money/decimal.h"
#include "domain/trading/records.h"
#include "ui/widgets/themed_dialog.h"

#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace pennaro {

// A trade's result date: closedAt, or openedAt when closedAt is empty.
TradeTime resultDate(const Trade& trade);

// valueIn of the trade for a display currency, or none when a stored amount or rate of the row is
// not a decimal text: one damaged row must not take the whole screen down.
std::optional<Decimal> displayValue(const Trade& trade, const QString& currency);

// The label of the trade's asset-class code ("台股", "美股", …).
QString assetLabel(const Trade& trade);

// The profit green for a result of zero or more, the loss red otherwise.
QColor resultColour(const Decimal& value);

// A snack bar at anchor: "<prefix>：<the error's text>".
void showWriteFailure(QWidget* anchor, const QString& prefix, const std::exception& error);

// Reports a failed write to the database with a snack bar ("<prefix>：<error>"); a write that fails
// after `context` has gone is dropped silently.
template <class T>
void reportFailure(QFuture<T> future, QObject* context, QWidget* anchor, const QString& prefix)
{
    const QPointer<QWidget> guard(anchor);
    future.onFailed(context, [guard, prefix](const std::exception& error) {
        if (guard)
            showWriteFailure(guard, prefix, error);
        if constexpr (!std::is_void_v<T>)
            return T{};
    });
}

} // namespace pennaro
