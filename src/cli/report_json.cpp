/*
 * Writes the four period summaries of a report as one JSON object and returns its text. Each
 * summary goes through the same function, which adds the best and worst trade, the bounds, the
 * trade statistics and the most frequent mistakes. The writer does not sort, so a new member has
 * to be put in at its alphabetical place.
 */
#include "cli/report_json.h"

#include "cli/stats_json.h"
#include "domain/trading/datetime.h"

namespace pennaro::cli {

namespace {

// Members in ascending order of their keys, as in stats_json.cpp.

void writeTrade(JsonText& out, const std::optional<Trade>& trade, const Decimal& value)
{
    // Without a trade the value is ignored and the whole member becomes null.
    if (!trade) {
        out.null();
        return;
    }
    out.beginObject();
    member(out, u"id", trade->id);
    member(out, u"symbol", trade->symbol);
    member(out, u"value", value);
    out.endObject();
}

void writeSummary(JsonText& out, const PeriodSummary& summary)
{
    out.beginObject();
    out.key(u"best");
    writeTrade(out, summary.best, summary.bestValue);
    member(out, u"end", datetime::localIso(summary.end));
    member(out, u"start", datetime::localIso(summary.start));
    out.key(u"stats");
    // The false leaves out the equity curve.
    writeTradeStats(out, summary.stats, false);
    out.key(u"topMistakes");
    out.beginArray();
    // Each mistake is a two-element array of tag and count, which keeps the order of the list.
    for (const auto& [tag, count] : summary.topMistakes) {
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

} // namespace

QByteArray reportJson(const PeriodReport& report)
{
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

} // namespace pennaro::cli
