#include "cli/report_json.h"

#include "cli/stats_json.h"
#include "domain/trading/datetime.h"

namespace pennaro::cli {

namespace {

// Members in ascending order of their keys, as in stats_json.cpp.

void writeTrade(JsonText &out, const std::optional<Trade> &trade, const Decimal &value) {
    if (!trade) {
        out.null();
        return;
    }
    out.beginObject();
    out.key(u"id");
    out.integer(trade->id);
    out.key(u"symbol");
    out.string(trade->symbol);
    out.key(u"value");
    writeDecimal(out, value);
    out.endObject();
}

void writeSummary(JsonText &out, const PeriodSummary &summary) {
    out.beginObject();
    out.key(u"best");
    writeTrade(out, summary.best, summary.bestValue);
    out.key(u"end");
    out.string(datetime::localIso(summary.end));
    out.key(u"start");
    out.string(datetime::localIso(summary.start));
    out.key(u"stats");
    writeTradeStats(out, summary.stats, false);
    out.key(u"topMistakes");
    out.beginArray();
    for (const auto &[tag, count] : summary.topMistakes) {
        out.beginArray();
        out.string(tag);
        out.integer(count);
        out.endArray();
    }
    out.endArray();
    out.key(u"worst");
    writeTrade(out, summary.worst, summary.worstValue);
    out.endObject();
}

}  // namespace

QByteArray reportJson(const PeriodReport &report) {
    JsonText out;
    out.beginObject();
    out.key(u"lastMonth");
    writeSummary(out, report.lastMonth);
    out.key(u"lastWeek");
    writeSummary(out, report.lastWeek);
    out.key(u"thisMonth");
    writeSummary(out, report.thisMonth);
    out.key(u"thisWeek");
    writeSummary(out, report.thisWeek);
    out.endObject();
    return out.finish();
}

}  // namespace pennaro::cli
