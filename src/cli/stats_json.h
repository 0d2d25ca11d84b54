#pragma once

// The JSON text of the analytics snapshot that `pennaro-cli stats` prints. Decimals are their
// canonical text, doubles JSON numbers (positive infinity the text "Infinity", NaN null) and
// date-times local "yyyy-MM-ddTHH:mm:ss".

#include "cli/json_text.h"
#include "domain/analytics/analytics_snapshot.h"

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace pennaro::cli {

QByteArray statsJson(const AnalyticsSnapshot& snapshot, const AnalyticsChoices& choices);
// The same text written to `sink` as it is made.
void printStatsJson(const AnalyticsSnapshot& snapshot, const AnalyticsChoices& choices, std::FILE* sink);

// The "stats" object of the output as the value of the member being written; withEquity false
// leaves out the equity curve.
void writeTradeStats(JsonText& out, const TradeStats& stats, bool withEquity = true);

// A double as the output writes it.
void writeNumber(JsonText& out, double value);
// A decimal as its canonical text.
void writeDecimal(JsonText& out, const Decimal& value);

// One member of the open object: its key, then its value in the encodings above (an absent double
// as null).
void member(JsonText& out, QStringView key, double value);
void member(JsonText& out, QStringView key, const std::optional<double>& value);
void member(JsonText& out, QStringView key, int value);
void member(JsonText& out, QStringView key, std::int64_t value);
void member(JsonText& out, QStringView key, const Decimal& value);
void member(JsonText& out, QStringView key, QStringView text);

} // namespace pennaro::cli
