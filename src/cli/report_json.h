#pragma once

// The JSON text of the period reports that `pennaro-cli report` prints, in the encodings of the
// stats command (stats_json.h).

#include "domain/analytics/period_report.h"

#include <QByteArray>

namespace pennaro::cli {

QByteArray reportJson(const PeriodReport& report);

} // namespace pennaro::cli
