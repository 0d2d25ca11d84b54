#pragma once

// The JSON form of the period reports that `pennaro-cli report` prints, in the encodings of the
// stats command (stats_json.h).

#include "domain/analytics/period_report.h"

#include <QJsonObject>

namespace pennaro::cli {

QJsonObject reportJson(const PeriodReport &report);

}  // namespace pennaro::cli
