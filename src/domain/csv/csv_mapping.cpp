/*
 * Guesses which CSV column holds which trade field from the header wording, then corrects the
 * guess with sample values. Headers and keywords are brought to the same two normal forms, and a
 * set of claimed columns keeps the keyword searches from using one column twice. Strong keywords
 * claim first, fallback keywords fill fields still empty, and later steps repair the mapping: UTC
 * times, sides, repeated names, split dates and further costs. Those steps read what earlier ones
 * left behind, so their order matters. Doubtful choices are recorded as notices for the user.
 */
#include "domain/csv/csv_mapping.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pennaro {

namespace {

using Words = std::span<const QStringView>;

using CsvKeywords::denied;
using CsvKeywords::exactOnly;
using CsvKeywords::fallback;
using CsvKeywords::strong;

// ---- Header forms ----------------------------------------------------------------------------------

// A text with both normal forms computed once, since every column is compared with many keywords.
struct Forms {
    // Lower case with single spaces; punctuation is kept, so "P/L (USD)" becomes "p/l (usd)".
    QString norm;
    // The same text without spaces and punctuation, here "plusd".
    QString compact;
};

// Expects text that is already lower case: an upper-case letter falls outside the kept ranges and
// would be dropped. Digits, a to z and the main block of Chinese characters remain.
QString compactOfNorm(const QString& norm)
{
    QString out;
    out.reserve(norm.size());
    for (const QChar c : norm) {
        const char16_t u = c.unicode();
        const bool keep =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= 0x4E00 && u <= 0x9FFF);
        if (keep)
            out.append(c);
    }
    return out;
}

// The matching forms read Simplified headers in their Traditional form, as the vocabulary has them.
Forms formsOf(QStringView text)
{
    QString norm = normHeader(text);
    // The conversion has to come before the compact form is built, so that both forms carry the
    // Traditional characters.
    for (QChar& c : norm)
        c = traditionalForm(c);
    QString compact = compactOfNorm(norm);
    return {std::move(norm), std::move(compact)};
}

// Tries three tests from plain to loose. The argument order matters, because the keyword is looked
// for inside the header and not the other way round.
bool hitForms(const Forms& header, const Forms& keyword)
{
    if (header.norm.contains(keyword.norm))
        return true;
    if (header.compact == keyword.compact)
        return true;
    // Finds keywords that punctuation breaks up: "net realized-pnl" does not contain "realized
    // pnl", but "netrealizedpnl" contains "realizedpnl". Shorter compact keywords are left out,
    // since without word gaps they would turn up by chance across two neighbouring words.
    return keyword.compact.size() >= 4 && header.compact.contains(keyword.compact);
}

bool hitsAny(const Forms& header, Words keywords)
{
    return std::any_of(keywords.begin(), keywords.end(), [&](QStringView keyword) {
        return hitForms(header, formsOf(keyword));
    });
}

bool contains(Words set, QStringView value) { return std::find(set.begin(), set.end(), value) != set.end(); }

// The distinct non-blank values of one column over the sample rows, trimmed, lower case, first seen
// first.
QStringList distinctValues(const QList<QStringList>& rows, int column)
{
    QStringList values;
    QSet<QString> seen;
    for (const QStringList& row : rows) {
        if (column < 0 || column >= row.size())
            continue;
        // Trimming and lowering come before the duplicate test, so "Buy", "BUY " and "buy" count
        // as one value. The limits on the number of values used by the side checks depend on this.
        QString value = row.at(column).trimmed().toLower();
        if (value.isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        values.append(std::move(value));
    }
    return values;
}

// ---- The guess -------------------------------------------------------------------------------------

class Guesser
{
public:
    // Keeps references to both lists, so they must outlive the object. The header forms are built
    // first because the denied flags are computed from them.
    Guesser(const QStringList& headers, const QList<QStringList>& rows) : m_headers(headers), m_rows(rows)
    {
        m_forms.reserve(headers.size());
        for (const QString& header : headers)
            m_forms.push_back(formsOf(header));
        // Column searches ask the denied test for every keyword, so it is answered once per column.
        for (const QStringView field : CsvField::processingOrder) {
            const Words words = CsvKeywords::denied(field);
            if (words.empty())
                continue;
            std::vector<bool> flags;
            flags.reserve(m_forms.size());
            for (const Forms& header : m_forms)
                flags.push_back(hitsAny(header, words));
            // Fields without denied words get no entry here, which the lookup reads as nothing
            // denied.
            m_denied.push_back({field, std::move(flags)});
        }
    }

    // Meant to be called once per object, since the result is moved out at the end.
    CsvMappingResult run()
    {
        setAsideColumns();
        strongPass();
        fallbackPass();
        closeTimeAlone();
        preferUtcTime();
        checkSide();
        sideByValues();
        // The duplicate searches compare against the column mapped at this moment, so they follow
        // the steps that may still move the time to another column.
        resolveDuplicatePrice();
        resolveDuplicateTime();
        splitDateAndTime();
        collectSwaps();
        collectExtraFees();
        collectExtraTaxes();
        checkPnlBeforeCosts();
        checkCashFlow();
        findWholeHeader(CsvField::assetClass, CsvKeywords::assetClassHeaders());
        findWholeHeader(CsvField::currency, CsvKeywords::currencyHeaders());
        // Direction mirrors the side column and is set only after the value checks have settled
        // which column that is.
        if (const auto side = column(CsvField::side)) {
            m_result.mapping.insert(CsvField::direction.toString(), *side);
        }
        // The total takes part in the search only to claim its column, which keeps the later
        // searches for unclaimed columns away from it. It is not part of the answer.
        m_result.mapping.remove(CsvField::total.toString());
        return std::move(m_result);
    }

private:
    int columnCount() const { return static_cast<int>(m_forms.size()); }

    std::optional<int> column(QStringView field) const { return m_result.columnOf(field); }

    void map(QStringView field, int col) { m_result.mapping.insert(field.toString(), col); }

    bool denied(QStringView field, int col) const
    {
        for (const auto& [deniedField, flags] : m_denied) {
            if (deniedField == field)
                return flags[static_cast<size_t>(col)];
        }
        return false;
    }

    // Compares normal forms, so spacing and case in the vocabulary entry do not matter.
    static bool isExactOnly(QStringView field, const Forms& keyword)
    {
        const Words exact = exactOnly(field);
        return std::any_of(
            exact.begin(), exact.end(), [&](QStringView entry) { return normHeader(entry) == keyword.norm; });
    }

    // Keywords form the outer loop, so a preferred keyword in a late column beats a weaker one early.
    std::optional<int> findFor(QStringView field, Words keywords) const
    {
        for (const QStringView keywordText : keywords) {
            const Forms keyword = formsOf(keywordText);
            const bool exactOnly = isExactOnly(field, keyword);
            for (int col = 0; col < columnCount(); ++col) {
                // Denial is tested per field, so a column refused here can still be claimed by
                // another field.
                if (m_taken.contains(col) || denied(field, col))
                    continue;
                const Forms& header = m_forms[static_cast<size_t>(col)];
                // An exact-only keyword must make up the whole header in one of the two forms.
                // Other keywords may also be just a part of it.
                const bool match = exactOnly
                                       ? header.norm == keyword.norm || header.compact == keyword.compact
                                       : hitForms(header, keyword);
                if (match)
                    return col;
            }
        }
        return std::nullopt;
    }

    void setAsideColumns()
    {
        for (int col = 0; col < columnCount(); ++col) {
            const QString trimmed = m_headers.at(col).trimmed();
            // Blank headers, percentages and ignored headers are claimed before the first search,
            // so keyword searches pass over them. A percentage column would otherwise match the
            // word for the amount it belongs to, as "Profit %" matches "profit".
            if (trimmed.isEmpty() || trimmed.contains(u'%') ||
                hitsAny(m_forms[static_cast<size_t>(col)], CsvKeywords::ignoredHeaders())) {
                m_taken.insert(col);
            }
        }
    }

    void strongPass()
    {
        // The processing order sets the priority: a header that fits two fields goes to the field
        // that comes first, because its column is claimed at once.
        for (const QStringView field : CsvField::processingOrder) {
            const auto col = findFor(field, strong(field));
            if (!col)
                continue;
            m_taken.insert(*col);
            // A fee-currency column is only taken, so that it can never become the fee.
            if (field != CsvField::feeCurrency)
                map(field, *col);
        }
    }

    void fallbackPass()
    {
        for (const QStringView field : CsvField::processingOrder) {
            const Words keywords = fallback(field);
            // Only fills gaps. A field that the strong pass has mapped keeps its column, and
            // columns claimed there are no longer on offer.
            if (keywords.empty() || column(field))
                continue;
            const auto col = findFor(field, keywords);
            if (!col)
                continue;
            m_taken.insert(*col);
            map(field, *col);
            notice(QStringLiteral("「") + m_headers.at(*col) + QStringLiteral("」的意義不明確，已推測為") +
                   field.toString() + QStringLiteral("，請確認"));
        }
    }

    void preferUtcTime()
    {
        const auto current = column(CsvField::datetime);
        // A time column that already names UTC is kept, even if another one does too.
        if (!current || m_forms[static_cast<size_t>(*current)].norm.contains(u"utc"))
            return;
        // Claimed columns are searched as well, since the UTC column may have been set aside or
        // given to another field. The denied words and the strong time keywords still apply, so
        // the word UTC alone is not enough.
        for (int col = 0; col < columnCount(); ++col) {
            if (col == *current)
                continue;
            const Forms& header = m_forms[static_cast<size_t>(col)];
            if (!header.norm.contains(u"utc") || denied(CsvField::datetime, col))
                continue;
            if (!hitsAny(header, strong(CsvField::datetime)))
                continue;
            // Replaces the mapped column. The local-time column stays claimed, so the search for a
            // second time of the same name cannot pick it up as the close time.
            map(CsvField::datetime, col);
            m_taken.insert(col);
            notice(QStringLiteral("已改用「") + m_headers.at(col) +
                   QStringLiteral("」作為成交時間（UTC 優先於當地時間）"));
            return;
        }
    }

    void checkSide()
    {
        const auto sideCol = column(CsvField::side);
        if (!sideCol)
            return;
        const QString& header = m_headers.at(*sideCol);
        if (m_forms[static_cast<size_t>(*sideCol)].norm.contains(u"closing direction")) {
            m_result.sideIsClosing = true;
            notice(QStringLiteral("偵測到「平倉方向」欄，已自動反轉為開倉方向"));
        }
        // Without sample rows there is nothing to contradict the header, so the side stays as the
        // keywords found it.
        if (m_rows.isEmpty())
            return;
        const QStringList values = distinctValues(m_rows, *sideCol);
        if (values.isEmpty() || !valuesAreNotSides(values))
            return;

        // Only the mapping is removed. The column stays claimed, which keeps the looser value
        // search that runs later from choosing it again.
        m_result.mapping.remove(CsvField::side.toString());
        notice(QStringLiteral("「") + header + QStringLiteral("」的內容不像買賣別（") +
               values.mid(0, 3).join(u'/') + QStringLiteral("），已取消對應"));
        // This search accepts side words only. If it finds nothing, the side remains open and the
        // later value search gets its turn.
        if (const auto other = detail::pickSideByValue(m_headers, m_rows, m_taken, *sideCol)) {
            map(CsvField::side, *other);
            m_taken.insert(*other);
            notice(QStringLiteral("已改用「") + m_headers.at(*other) + QStringLiteral("」作為買賣別"));
        }
    }

    // Needs a non-empty list: with no values the in/out test would hold for nothing at all and
    // reject the column. The caller checks this first.
    static bool valuesAreNotSides(const QStringList& values)
    {
        const Words sideWords = CsvKeywords::sideWords();
        const bool allInOut = std::all_of(values.begin(), values.end(), [](const QString& v) {
            return contains(CsvKeywords::inOutValues(), v);
        });
        const bool anyMarketType = std::any_of(values.begin(), values.end(), [](const QString& v) {
            return contains(CsvKeywords::marketTypeValues(), v);
        });
        const bool noSideWord = std::none_of(values.begin(), values.end(), [&](const QString& v) {
            return std::any_of(
                sideWords.begin(), sideWords.end(), [&](QStringView word) { return v.contains(word); });
        });
        // Values that are all in/out words, or a single market type among them, reject the column
        // at once. Merely unknown wording needs more evidence: six distinct values without a side
        // word are still accepted, seven are not, so an unfamiliar broker's terms do not lose
        // their column.
        return allInOut || anyMarketType || (noSideWord && values.size() > 6);
    }

    // MT4/MT5 reports name both the open and the close price "Price".
    void resolveDuplicatePrice()
    {
        const auto priceCol = column(CsvField::price);
        if (!priceCol || (column(CsvField::entry) && column(CsvField::exit)))
            return;
        const bool hadExit = column(CsvField::exit).has_value();
        const QString& priceNorm = m_forms[static_cast<size_t>(*priceCol)].norm;
        // Looks only to the right of the mapped price, which makes the left column the entry and
        // the right one the exit. With "Price" in columns 4 and 8, entry becomes 4, exit becomes 8
        // and the plain price is dropped, so that no column serves two meanings.
        for (int col = *priceCol + 1; col < columnCount(); ++col) {
            if (m_taken.contains(col) || m_forms[static_cast<size_t>(col)].norm != priceNorm)
                continue;
            map(CsvField::entry, *priceCol);
            map(CsvField::exit, col);
            m_result.mapping.remove(CsvField::price.toString());
            m_taken.insert(col);
            break;
        }
        if (!hadExit && column(CsvField::exit)) {
            const int entryCol = *column(CsvField::entry);
            notice(QStringLiteral("偵測到兩個同名的「") + m_headers.at(entryCol) +
                   QStringLiteral("」欄，已把前者當進場價、後者當出場價（MT4／MT5 報表格式）"));
        }
    }

    // A close time is the only time of the row: it is the row's time, as it was before close times
    // had a field of their own.
    void closeTimeAlone()
    {
        // Runs before the UTC and date-splitting steps, so a close time promoted here goes through
        // them like any other trade time. The column was claimed when it was found and needs no
        // second claim.
        const auto close = column(CsvField::closeTime);
        if (!close || column(CsvField::datetime))
            return;
        m_result.mapping.remove(CsvField::closeTime.toString());
        map(CsvField::datetime, *close);
        notice(QStringLiteral("「") + m_headers.at(*close) + QStringLiteral("」的意義不明確，已推測為") +
               CsvField::datetime.toString() + QStringLiteral("，請確認"));
    }

    // Without a side header, a column whose few values all hold 買 or 賣 (集買, OT賣, 現股賣出) or are
    // side words is the side, whatever its header says.
    void sideByValues()
    {
        if (column(CsvField::side) || m_rows.isEmpty())
            return;
        for (int col = 0; col < columnCount(); ++col) {
            if (m_taken.contains(col))
                continue;
            const QStringList values = distinctValues(m_rows, col);
            // A side column repeats a few terms over many rows. More than eight distinct values
            // point to free text, where a name could hold one of these characters by chance.
            if (values.isEmpty() || values.size() > 8)
                continue;
            const bool sides = std::all_of(values.begin(), values.end(), [](const QString& v) {
                // Both scripts are tested because cell values, unlike headers, are not converted
                // to Traditional characters.
                return contains(CsvKeywords::sideWords(), v) || v.contains(u'買') || v.contains(u'賣') ||
                       v.contains(u'买') || v.contains(u'卖');
            });
            if (!sides)
                continue;
            map(CsvField::side, col);
            m_taken.insert(col);
            notice(QStringLiteral("已改用「") + m_headers.at(col) + QStringLiteral("」作為買賣別"));
            return;
        }
    }

    // Trading-platform reports name the open and the close time alike too: the second is the close.
    void resolveDuplicateTime()
    {
        const auto timeCol = column(CsvField::datetime);
        if (!timeCol || column(CsvField::closeTime))
            return;
        const QString& timeNorm = m_forms[static_cast<size_t>(*timeCol)].norm;
        // The left column keeps its role as the trade time, and the first unclaimed column of the
        // same name to its right becomes the close time. A close time found by its own keyword
        // ends the method earlier.
        for (int col = *timeCol + 1; col < columnCount(); ++col) {
            if (m_taken.contains(col) || m_forms[static_cast<size_t>(col)].norm != timeNorm)
                continue;
            map(CsvField::closeTime, col);
            m_taken.insert(col);
            notice(QStringLiteral("偵測到兩個同名的「") + m_headers.at(*timeCol) +
                   QStringLiteral("」欄，已把前者當開倉時間、後者當平倉時間"));
            return;
        }
    }

    // A time column beside a date column (成交日期 + 成交時間): both stand for the trade time.
    void splitDateAndTime()
    {
        const auto timeCol = column(CsvField::datetime);
        if (!timeCol)
            return;
        const auto hasDate = [](const QString& norm) {
            return norm.contains(u"日期") || norm.contains(u"date");
        };
        const auto hasTime = [](const QString& norm) {
            return norm.contains(u"時間") || norm.contains(u"time");
        };
        const QString& norm = m_forms[static_cast<size_t>(*timeCol)].norm;
        // Equal answers mean there is no half to complete: "datetime" holds both words, and a
        // header with neither gives no hint of what is lacking.
        if (hasDate(norm) == hasTime(norm))
            return; // a whole date and time, or neither
        const bool wantDate = hasTime(norm);
        for (int col = 0; col < columnCount(); ++col) {
            const QString& other = m_forms[static_cast<size_t>(col)].norm;
            if (m_taken.contains(col) || denied(CsvField::datetime, col))
                continue;
            // The other column must be purely of the wanted kind. If the trade time is 成交時間, then
            // 成交日期 qualifies as the date, while a header holding both words is passed over.
            if ((wantDate ? hasDate(other) && !hasTime(other) : hasTime(other) && !hasDate(other))) {
                // The original column stays mapped as the trade time, and the date or time is
                // added beside it.
                map(wantDate ? CsvField::date : CsvField::time, col);
                m_taken.insert(col);
                return;
            }
        }
    }

    // Further columns of one kind: not taken, not denied for the field, hitting one of the words.
    QList<int> collect(QStringView field, Words words)
    {
        QList<int> found;
        for (int col = 0; col < columnCount(); ++col) {
            if (m_taken.contains(col) || denied(field, col))
                continue;
            if (!hitsAny(m_forms[static_cast<size_t>(col)], words))
                continue;
            found.append(col);
            m_taken.insert(col);
        }
        return found;
    }

    // A funding fee is denied to the fee for being signed: it is a swap, not a cost of the trade.
    void collectSwaps() { m_result.swapColumns = collect(QStringView(), CsvKeywords::swapHeaders()); }

    void collectExtraFees()
    {
        const auto feeCol = column(CsvField::fee);
        // A total already holds the single fees, so adding further fee columns to it would count
        // them twice. Without a mapped fee there is nothing to add to either.
        if (!feeCol || hitsAny(m_forms[static_cast<size_t>(*feeCol)], CsvKeywords::totalFeeHeaders()))
            return;
        m_result.extraFeeColumns = collect(CsvField::fee, CsvKeywords::extraFeeHeaders());
        if (m_result.extraFeeColumns.isEmpty())
            return;
        QStringList names{m_headers.at(*feeCol)};
        for (const int col : m_result.extraFeeColumns)
            names.append(m_headers.at(col));
        notice(QStringLiteral("偵測到多個費用欄，匯入時會相加：") + names.join(QStringLiteral(" + ")));
    }

    void collectExtraTaxes()
    {
        // Extra taxes use the tax field's own strong keywords: the strong pass stopped at the
        // first matching column, and this picks up the remaining ones.
        if (column(CsvField::tax))
            m_result.extraTaxColumns = collect(CsvField::tax, strong(CsvField::tax));
    }

    // Runs after the collecting steps, because it asks whether swap columns exist and names the
    // extra columns in its notice.
    void checkPnlBeforeCosts()
    {
        const auto pnlCol = column(CsvField::realizedPnl);
        if (!pnlCol)
            return;
        const QString& pnl = m_forms[static_cast<size_t>(*pnlCol)].norm;
        const bool hasFee = column(CsvField::fee).has_value();
        const bool hasSwap = !m_result.swapColumns.isEmpty();
        // A header beginning with "gross" is enough by itself. "profit" is ambiguous and counts as
        // before costs only beside a fee or swap column, and "realized profit" only beside a fee:
        // a file with "Profit" and "Swap" qualifies, one with "Profit" alone does not.
        const bool before = pnl.startsWith(u"gross") || (pnl == u"profit" && (hasFee || hasSwap)) ||
                            (pnl.contains(u"realized profit") && hasFee);
        if (!before)
            return;
        m_result.pnlBeforeCosts = true;
        QStringList costs;
        for (const QStringView field : {CsvField::fee, CsvField::tax})
            if (const auto col = column(field))
                costs.append(m_headers.at(*col));
        for (const QList<int>* more :
             {&m_result.extraFeeColumns, &m_result.extraTaxColumns, &m_result.swapColumns})
            for (const int col : *more)
                costs.append(m_headers.at(col));
        notice(QStringLiteral("「") + m_headers.at(*pnlCol) +
               QStringLiteral("」是扣除費用前的損益，匯入時會加上：") + costs.join(QStringLiteral(" + ")));
    }

    // A column known by its whole header, taken or not: the asset category and the currency are read
    // beside the fields.
    void findWholeHeader(QStringView field, Words headers)
    {
        // The order of the names decides, not the order of the columns. Only equality of the
        // compact forms counts, so a longer header that merely contains the name is not taken.
        for (const QStringView name : headers) {
            const Forms wanted = formsOf(name);
            for (int col = 0; col < columnCount(); ++col) {
                if (m_forms[static_cast<size_t>(col)].compact == wanted.compact) {
                    // Does not claim the column, so one column may serve both this field and
                    // another.
                    map(field, col);
                    return;
                }
            }
        }
    }

    void checkCashFlow()
    {
        const Words signature = CsvKeywords::cashFlowSignature();
        // Each name of the signature must be the full normal form of some header, so a trade file
        // that shares only some of them is not flagged. The guessed mapping is still returned
        // beside the flag.
        const bool matches = std::all_of(signature.begin(), signature.end(), [&](QStringView name) {
            return std::any_of(
                m_forms.begin(), m_forms.end(), [&](const Forms& f) { return f.norm == name; });
        });
        if (!matches)
            return;
        m_result.looksLikeCashFlow = true;
        notice(QStringLiteral(
            "這份檔案看起來是「資金流水」而非逐筆成交紀錄，請改匯出交易紀錄（Trade History）"));
    }

    void notice(const QString& text) { m_result.notices.append(text); }

    const QStringList& m_headers;
    const QList<QStringList>& m_rows;
    std::vector<Forms> m_forms;
    std::vector<std::pair<QStringView, std::vector<bool>>> m_denied;
    // Columns that are claimed or set aside. Being in here does not mean being mapped: blank
    // headers, fee currencies and rejected side columns are included.
    QSet<int> m_taken;
    CsvMappingResult m_result;
};

} // namespace

std::optional<int> CsvMappingResult::columnOf(QStringView field) const
{
    const auto it = mapping.constFind(field.toString());
    if (it == mapping.cend())
        return std::nullopt;
    return *it;
}

QString normHeader(QStringView text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        // A byte order mark at the start of a file sticks to the first header and would make it
        // differ from its keyword, so it is dropped wherever it occurs.
        if (c.unicode() == 0xFEFF)
            continue;
        cleaned.append(c.unicode() == 0x00A0 ? QChar(u' ') : c);
    }
    const QString lower = cleaned.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool inSpace = false;
    for (const QChar c : lower) {
        if (c.isSpace()) {
            // A run of blanks, tabs or line breaks gives one space, so "Trade", two spaces and
            // "Time" become "trade time".
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

// Unlike the compact form used for matching, this one leaves Simplified characters as they are.
QString compactHeader(QStringView text) { return compactOfNorm(normHeader(text)); }

// Counts cells, not keywords: a cell that matches several words adds one. Denied words are not
// consulted, since the question is only whether a cell reads like a header and not which field it
// would serve.
int headerWordCount(const QStringList& cells)
{
    int count = 0;
    for (const QString& cell : cells) {
        const Forms header = formsOf(cell);
        if (header.compact.isEmpty())
            continue;
        bool found = hitsAny(header, CsvKeywords::otherHeaderWords()) ||
                     hitsAny(header, CsvKeywords::ignoredHeaders());
        for (const QStringView field : CsvField::processingOrder) {
            if (found)
                break;
            for (const QStringView keyword : strong(field)) {
                const Forms k = formsOf(keyword);
                // Both texts come from the vocabulary, so they are compared as written, without
                // normal forms.
                const bool exact = std::any_of(exactOnly(field).begin(),
                                               exactOnly(field).end(),
                                               [&](QStringView e) { return e == keyword; });
                if (exact ? header.norm == k.norm || header.compact == k.compact : hitForms(header, k)) {
                    found = true;
                    break;
                }
            }
        }
        count += found ? 1 : 0;
    }
    return count;
}

CsvMappingResult guessCsvMapping(const QStringList& headers, const QList<QStringList>& sampleRows)
{
    return Guesser(headers, sampleRows).run();
}

namespace detail {

bool hit(QStringView header, QStringView keyword) { return hitForms(formsOf(header), formsOf(keyword)); }

std::optional<int> pickSideByValue(const QStringList& headers, const QList<QStringList>& sampleRows,
                                   const QSet<int>& taken, int excluded)
{
    if (sampleRows.isEmpty())
        return std::nullopt;
    for (int col = 0; col < headers.size(); ++col) {
        if (col == excluded || taken.contains(col))
            continue;
        // Values alone could mislead here, so a header that is denied to the side rules its column
        // out before the cells are read.
        if (hitsAny(formsOf(headers.at(col)), denied(CsvField::side)))
            continue;
        const QStringList values = distinctValues(sampleRows, col);
        // Stricter than the later search by values: at most four distinct values, each of them a
        // complete side word. A column with "buy" and "sell" passes, while one further value such
        // as "deposit" rejects it.
        if (values.isEmpty() || values.size() > 4)
            continue;
        const bool allSides = std::all_of(values.begin(), values.end(), [](const QString& v) {
            return contains(CsvKeywords::sideWords(), v);
        });
        if (allSides)
            return col;
    }
    return std::nullopt;
}

} // namespace detail

} // namespace pennaro
