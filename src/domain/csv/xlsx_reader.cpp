/*
 * Follows the relationships of the package to the workbook, and those of the workbook to its
 * styles, shared strings and worksheets, then scores each sheet and returns the grid of the best
 * one. Styles and shared strings must be in the context before the first worksheet is read,
 * because cells hold only indexes into them. A failure ends the reading with a message and no
 * rows, while absent relationships, styles or shared strings are tolerated.
 */
#include "domain/csv/xlsx_reader.h"

#include "domain/csv/xlsx_sheet.h"
#include "domain/csv/zip_archive.h"

#include <QHash>
#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <optional>

namespace pennaro {

using namespace Qt::StringLiterals;

namespace {

// A missing part shares the message of a damaged one: callers deal with absent optional parts
// themselves, so what arrives here as missing is a part the workbook needs.
QString messageFor(xlsx::PartError error)
{
    switch (error) {
    case xlsx::PartError::none:
        return {};
    case xlsx::PartError::doctype:
        return u"試算表含有不支援的 XML 文件類型宣告（DTD），無法讀取"_s;
    case xlsx::PartError::tooLarge:
        return u"試算表解壓縮後超過 200 MB，可能已損壞或不是券商的匯出檔，無法匯入"_s;
    case xlsx::PartError::encrypted:
        return u"試算表有密碼保護，請在 Excel 移除密碼後再匯入"_s;
    case xlsx::PartError::tooManyCells:
        return u"試算表的儲存格超過 2,000 萬格，無法匯入"_s;
    case xlsx::PartError::missing:
    case xlsx::PartError::damaged:
        break;
    }
    return u"試算表檔案已損壞，無法讀取"_s;
}

SheetGrid failed(const QString& message)
{
    SheetGrid grid;
    grid.error = message;
    return grid;
}

// Part names: "xl/workbook.xml"; a relationship's target is relative to its part's folder.
QString folderOf(const QString& part)
{
    // The trailing slash is kept so that folder and name can simply be joined; a part at the top
    // level has the empty folder.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.first(slash + 1);
}

// A target with a leading slash starts at the package root, any other at the folder:
// "xl/worksheets/" with "../styles.xml" gives "xl/styles.xml". A ".." with nothing left to remove
// is ignored, so the result has no ".." in it.
QString resolve(const QString& folder, const QString& target)
{
    const QString joined = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList parts;
    for (const QString& part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return parts.join(u'/');
}

// One link from a part to another part, with the target already resolved to a full part name.
struct Relationship {
    QString type; // the last segment of the type's URI: "worksheet", "sharedStrings", ...
    QString part;
};

// The relationships of a part ("" for the package itself), by id. Missing is empty.
std::optional<QHash<QString, Relationship>> relationshipsOf(ZipArchive& zip, const QString& part,
                                                            xlsx::PartError& error)
{
    const QString folder = folderOf(part);
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels", and the empty name
    // of the package gives "_rels/.rels".
    const QString relsName = folder + u"_rels/"_s + part.mid(folder.size()) + u".rels"_s;
    QHash<QString, Relationship> relationships;
    const std::optional<QByteArray> bytes = zip.readAll(relsName);
    if (!bytes) {
        error = xlsx::partErrorOf(zip.failure());
        // The error stays set to missing although the result is usable, so callers must test the
        // returned optional and not the error.
        if (error == xlsx::PartError::missing)
            return relationships;
        return std::nullopt;
    }
    xlsx::PartReader reader(*bytes);
    while (reader.next()) {
        QXmlStreamReader& xml = reader.xml();
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.attributes();
            // An external target lies outside the package, so there is no part name to resolve.
            if (a.value("TargetMode"_L1) == u"External")
                continue;
            // For a type without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps
            // the whole text.
            const QStringView type = a.value("Type"_L1);
            relationships.insert(a.value("Id"_L1).toString(),
                                 {type.sliced(type.lastIndexOf(u'/') + 1).toString(),
                                  resolve(folder, a.value("Target"_L1).toString())});
        }
    }
    if (reader.error() != xlsx::PartError::none) {
        error = reader.error();
        return std::nullopt;
    }
    return relationships;
}

// The hash has no fixed order, so this suits only types that occur once, such as the styles;
// worksheets are looked up by id instead. Empty means no such relationship.
QString partOfType(const QHash<QString, Relationship>& relationships, QStringView type)
{
    for (const Relationship& r : relationships)
        if (r.type == type)
            return r.part;
    return {};
}

struct SheetEntry {
    QString name;
    QString part;
    bool hidden = false;
};

struct Workbook {
    QList<SheetEntry> sheets;
    bool date1904 = false;
};

xlsx::PartError readWorkbook(ZipArchive& zip, const QString& part, const QHash<QString, Relationship>& rels,
                             Workbook& workbook)
{
    const std::optional<QByteArray> bytes = zip.readAll(part);
    if (!bytes)
        return xlsx::partErrorOf(zip.failure());
    xlsx::PartReader reader(*bytes);
    while (reader.next()) {
        QXmlStreamReader& xml = reader.xml();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"workbookPr") {
            const QStringView date1904 = a.value("date1904"_L1);
            workbook.date1904 = date1904 == u"1" || date1904 == u"true";
        } else if (xml.name() == u"sheet") {
            // The relationship id is the one attribute named "id" with a namespace prefix.
            QString id;
            for (const QXmlStreamAttribute& attribute : a)
                if (attribute.name() == u"id" && !attribute.prefix().isEmpty())
                    id = attribute.value().toString();
            const auto rel = rels.constFind(id);
            if (rel == rels.constEnd() || rel->type != u"worksheet")
                continue; // a chart sheet, or a sheet without a part
            // An absent state means visible; any other value than "visible" counts as hidden.
            const QStringView state = a.value("state"_L1);
            workbook.sheets.append(
                {a.value("name"_L1).toString(), rel->part, !state.isEmpty() && state != u"visible"});
        }
    }
    return reader.error();
}

// What the number format of each cell style shows its numbers as.
xlsx::PartError readStyles(ZipArchive& zip, const QString& part, QList<xlsx::NumberKind>& kinds)
{
    // Without a styles part the list of kinds stays empty, and cells with numbers are then read as
    // plain numbers.
    if (part.isEmpty())
        return xlsx::PartError::none;
    const std::optional<QByteArray> bytes = zip.readAll(part);
    if (!bytes) {
        const xlsx::PartError error = xlsx::partErrorOf(zip.failure());
        return error == xlsx::PartError::missing ? xlsx::PartError::none : error;
    }
    QHash<int, xlsx::NumberKind> custom;
    QList<int> formatIds;
    // The xf elements of other lists, such as cellStyleXfs, must not be counted: cells refer to
    // cellXfs by position, and one extra entry would shift the styles after it.
    bool inCellFormats = false;
    xlsx::PartReader reader(*bytes);
    while (reader.next()) {
        QXmlStreamReader& xml = reader.xml();
        const QStringView name = xml.name();
        if (xml.isEndElement() && name == u"cellXfs")
            inCellFormats = false;
        if (!xml.isStartElement())
            continue;
        if (name == u"cellXfs") {
            inCellFormats = true;
        } else if (name == u"numFmt") {
            const QXmlStreamAttributes a = xml.attributes();
            custom.insert(a.value("numFmtId"_L1).toInt(), xlsx::formatCodeKind(a.value("formatCode"_L1)));
        } else if (name == u"xf" && inCellFormats) {
            formatIds.append(xml.attributes().value("numFmtId"_L1).toInt());
        }
    }
    if (reader.error() != xlsx::PartError::none)
        return reader.error();
    // Ids become kinds only after the whole part is read, when every custom format is known. The
    // order of cellXfs is kept because a cell's style is an index into it, and a custom format
    // goes before the built-in meaning of the same id.
    kinds.clear();
    for (const int id : formatIds)
        kinds.append(custom.contains(id) ? custom.value(id) : xlsx::builtInFormatKind(id));
    return xlsx::PartError::none;
}

bool nameHasAny(const QString& name, const QStringList& words)
{
    return std::any_of(words.cbegin(), words.cend(), [&name](const QString& word) {
        return name.contains(word, Qt::CaseInsensitive);
    });
}

// How much a sheet looks like the list of trades: its cells of text, weighed by its name.
double sheetScore(const QString& name, const xlsx::SheetContent& content)
{
    // The words are split at single spaces and matched anywhere in the name. A doubled space would
    // add an empty word, which every name contains.
    static const QStringList tradeWords =
        u"trade transaction deal execution fill order history 成交 交易 買賣 买卖 明細 明细 對帳 对账 委託 委托 "
        u"訂單 订单"_s.split(u' ');
    static const QStringList summaryWords =
        u"summary total overview 彙總 匯總 汇总 總覽 总览 統計 统计 合計 合计"_s.split(u' ');
    double score = double(content.filledCells);
    // Thirty cells on a sheet named "Trades" score 120 and beat 100 cells under a neutral name.
    // The rise needs two rows, so a lone header line gains nothing from its name. "Trade Summary"
    // matches both lists and ends at its plain count.
    if (content.rows.size() >= 2 && nameHasAny(name, tradeWords))
        score *= 4;
    if (nameHasAny(name, summaryWords))
        score /= 4;
    return score;
}

} // namespace

SheetGrid readXlsx(QByteArrayView bytes, const xlsx::PieceOptions& options)
{
    ZipArchive zip(bytes);
    if (!zip.isOpen())
        return failed(messageFor(xlsx::PartError::damaged));
    xlsx::PartError error = xlsx::PartError::none;
    const auto packageRels = relationshipsOf(zip, QString(), error);
    if (!packageRels)
        return failed(messageFor(error));
    QString workbookPart = partOfType(*packageRels, u"officeDocument");
    // A package that names no main document is tried at the usual place of the workbook.
    if (workbookPart.isEmpty())
        workbookPart = u"xl/workbook.xml"_s;
    // The archive itself opened, so this is told apart from a damaged file: it is a ZIP of some
    // other kind.
    if (!zip.contains(workbookPart))
        return failed(u"這個壓縮檔不是 Excel 試算表（.xlsx），無法匯入"_s);
    const auto rels = relationshipsOf(zip, workbookPart, error);
    if (!rels)
        return failed(messageFor(error));
    Workbook workbook;
    if (const xlsx::PartError e = readWorkbook(zip, workbookPart, *rels, workbook);
        e != xlsx::PartError::none)
        return failed(messageFor(e));
    if (workbook.sheets.isEmpty())
        return failed(u"試算表中沒有工作表，無法匯入"_s);

    xlsx::CellContext context;
    context.date1904 = workbook.date1904;
    if (const xlsx::PartError e = readStyles(zip, partOfType(*rels, u"styles"), context.styleKinds);
        e != xlsx::PartError::none)
        return failed(messageFor(e));
    if (const QString strings = partOfType(*rels, u"sharedStrings"); !strings.isEmpty()) {
        const xlsx::PartError e = xlsx::readSharedStrings(zip, strings, context.sharedStrings, options);
        // With the shared strings missing, cells that refer to them come out empty and the other
        // cells can still be read.
        if (e != xlsx::PartError::none && e != xlsx::PartError::missing)
            return failed(messageFor(e));
    }

    // The best visible sheet, and the best hidden one should no visible sheet have text.
    struct Best {
        // A sheet with rows never scores below zero, so -1 loses to the first one and also marks a
        // slot that is still unused.
        double score = -1;
        SheetGrid grid;
    };
    std::array<Best, 2> best;
    for (const SheetEntry& sheet : workbook.sheets) {
        // The cell limit starts afresh for each sheet. A sheet that cannot be read stops the whole
        // import, even a hidden one, since its visibility is looked at only later.
        xlsx::SheetRead read = xlsx::readWorksheet(zip, sheet.part, context, xlsx::kMaxSheetCells, options);
        if (read.error != xlsx::PartError::none)
            return failed(messageFor(read.error));
        if (read.content.rows.isEmpty())
            continue;
        Best& slot = best[sheet.hidden ? 1 : 0];
        const double score = sheetScore(sheet.name, read.content);
        // On equal scores the sheet that comes first in the workbook stays.
        if (score > slot.score) {
            slot.score = score;
            slot.grid.rows = std::move(read.content.rows);
            slot.grid.sheetName = sheet.name;
        }
    }
    // When no sheet has text both slots are unused, and the result is the untouched hidden grid:
    // no rows, and no message set here.
    SheetGrid grid = std::move(best[0].score >= 0 ? best[0].grid : best[1].grid);
    grid.encoding = TextEncoding::utf8;
    return grid;
}

} // namespace pennaro
