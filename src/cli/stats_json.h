#pragma once

// The JSON form of the analytics snapshot that `pennaro-cli stats` prints. Decimals are their
// canonical text, doubles JSON numbers (positive infinity the text "Infinity", NaN null) and
// date-times local "yyyy-MM-ddTHH:mm:ss".

#include "domain/analytics/analytics_snapshot.h"

#include <QJsonObject>
#include <QJsonValue>

namespace pennaro::cli {

QJsonObject statsJson(const AnalyticsSnapshot &snapshot, const AnalyticsChoices &choices);

// The "stats" object of the output; withEquity false leaves out the equity curve.
QJsonObject tradeStatsJson(const TradeStats &stats, bool withEquity = true);

// A double as the output writes it.
QJsonValue jsonNumber(double value);

}  // namespace pennaro::cli
