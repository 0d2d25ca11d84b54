#pragma once

// Proposes which column of a foreign CSV export holds which trade field, from the header texts and a
// few data rows, and explains every uncertain guess in a short Traditional Chinese notice. Pure
// computation: it reads nothing, stores nothing and never throws.

#include "domain/csv/csv_vocabulary.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace pennaro {

struct CsvMappingResult {
    // Field key to zero-based column; never holds "feeCurrency" or "total", and holds "direction"
    // exactly when it holds "side", with the same column.
    QMap<QString, int> mapping;
    // Further fee columns, ascending, whose absolute values the importer adds to the fee.
    QList<int> extraFeeColumns;
    // Further tax columns, ascending, whose absolute values the importer adds to the tax.
    QList<int> extraTaxColumns;
    // Swap and funding columns: signed amounts that a result before costs takes in with their sign.
    QList<int> swapColumns;
    // The realised P&L column is a result before costs ("Profit" beside a commission or swap column,
    // "Gross ...", "Realized Profit" beside a fee): the importer adds the cost columns to it.
    bool pnlBeforeCosts = false;
    // The "side" column names the closing direction, so the importer must invert it.
    bool sideIsClosing = false;
    // Messages for the user, in the order the guess produced them.
    QStringList notices;
    // The headers are those of a cash-flow ledger, not of a trade history.
    bool looksLikeCashFlow = false;

    std::optional<int> columnOf(QStringView field) const;
    bool operator==(const CsvMappingResult&) const = default;
};

// Never throws. `headers` are the trimmed header cells (empty ones allowed); `sampleRows` are the
// first data rows, each possibly shorter or longer than the header row.
CsvMappingResult guessCsvMapping(const QStringList& headers, const QList<QStringList>& sampleRows);

// Without byte-order marks, no-break spaces as spaces, trimmed, lower case, inner white space runs
// collapsed to one space.
QString normHeader(QStringView text);
// normHeader with everything dropped except ASCII digits, ASCII lower-case letters and CJK ideographs.
QString compactHeader(QStringView text);

// How many of the cells read as header words: among the first rows of a file, the header row of its
// table has the most.
int headerWordCount(const QStringList& cells);

namespace detail {
// A header hits a keyword when its normal form contains the keyword's, when their compact forms are
// equal, or when the keyword's compact form has at least four characters and the header's contains it.
bool hit(QStringView header, QStringView keyword);

// The first column other than `excluded`, not taken and not denied for "side", whose sample values are
// one to four distinct side words; none without sample rows.
std::optional<int> pickSideByValue(const QStringList& headers, const QList<QStringList>& sampleRows,
                                   const QSet<int>& taken, int excluded);
} // namespace detail

} // namespace pennaro
