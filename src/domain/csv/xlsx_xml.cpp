#include "domain/csv/xlsx_xml.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <thread>

namespace pennaro::xlsx {

PartError partErrorOf(ZipArchive::Failure failure)
{
    switch (failure) {
    case ZipArchive::Failure::none:
        return PartError::missing;
    case ZipArchive::Failure::damaged:
        return PartError::damaged;
    case ZipArchive::Failure::tooLarge:
        return PartError::tooLarge;
    case ZipArchive::Failure::encrypted:
        return PartError::encrypted;
    }
    return PartError::damaged;
}

bool PartReader::next()
{
    if (m_error != PartError::none)
        return false;
    const QXmlStreamReader::TokenType token = m_xml.readNext();
    if (token == QXmlStreamReader::DTD) {
        m_error = PartError::doctype;
        return false;
    }
    if (token == QXmlStreamReader::Invalid) {
        m_error = PartError::damaged;
        return false;
    }
    return token != QXmlStreamReader::EndDocument;
}

QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView localName)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == localName)
            return a.value();
    return {};
}

ItemParser::ItemParser(QLatin1StringView container, const QByteArray* containerStartTag)
    : m_container(container)
{
    if (containerStartTag) {
        m_startTag = *containerStartTag;
        m_depth = m_containerDepth = 1;
    }
}

void ItemParser::fail(PartError error)
{
    if (m_state == State::failed)
        return;
    m_state = State::failed;
    m_error = error;
}

namespace {

// A name no workbook uses: the marker item of endPiece.
constexpr QLatin1StringView kPieceEnd("pennaro.piece-end");

} // namespace

void ItemParser::endPiece(const QByteArray& containerEndTag)
{
    feed('<' + QByteArray(kPieceEnd.data(), kPieceEnd.size()) + "/>" + containerEndTag);
}

void ItemParser::feed(const QByteArray& bytes)
{
    if (!m_xml) {
        m_xml = std::make_unique<QXmlStreamReader>();
        if (!m_startTag.isEmpty()) {
            m_xml->addData(m_startTag);
            // The tag itself is read with the first bytes of the piece.
            while (m_xml->readNext() != QXmlStreamReader::Invalid) {
            }
        }
    }
    // A slice at a time: the reader's buffers grow with the text it was given but has not read, and
    // a large buffer grown in steps costs more than the parsing, worst when threads do it at once.
    constexpr qsizetype kSlice = 16 * 1024;
    for (qsizetype at = 0; at < bytes.size() && m_state == State::reading; at += kSlice)
        parse(QByteArray::fromRawData(bytes.constData() + at, std::min(kSlice, bytes.size() - at)));
}

void ItemParser::parse(const QByteArray& bytes)
{
    QXmlStreamReader& xml = *m_xml;
    xml.addData(bytes);
    while (m_state == State::reading) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            fail(PartError::doctype);
            return;
        case QXmlStreamReader::StartElement:
            ++m_depth;
            if (m_containerDepth < 0) {
                if (xml.name() == m_container)
                    m_containerDepth = m_depth;
            } else if (m_depth == m_containerDepth + 1 && xml.name() == kPieceEnd) {
                m_markerLast = true;
            } else {
                m_markerLast = false;
                start(xml, m_depth - m_containerDepth);
            }
            break;
        case QXmlStreamReader::EndElement:
            if (m_depth == m_containerDepth) {
                m_state = State::done;
                return;
            }
            if (m_containerDepth >= 0 && !(m_markerLast && m_depth == m_containerDepth + 1))
                end(xml, m_depth - m_containerDepth);
            --m_depth;
            break;
        case QXmlStreamReader::Characters:
            if (m_containerDepth >= 0 && m_depth > m_containerDepth)
                text(xml.text());
            break;
        case QXmlStreamReader::EndDocument:
            m_state = State::done; // a part without the container has no items
            return;
        case QXmlStreamReader::Invalid:
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                fail(PartError::damaged);
            return; // else the bytes so far are read: the rest comes with the next ones
        default:
            break;
        }
    }
}

namespace {

// Watches the start of a part until its container opens, to learn the container's start tag with
// every namespace in scope (which begins each later piece) and its items' start tag.
class ContainerProbe
{
public:
    ContainerProbe(QLatin1StringView container, QLatin1StringView item) : m_container(container), m_item(item)
    {}

    // True once the container was found, or the part cannot be cut.
    bool feed(const QByteArray& bytes)
    {
        if (m_settled)
            return true;
        if (m_first) {
            m_first = false;
            // Pieces are cut at bytes of UTF-8: a part in UTF-16 is read in one go.
            if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
                return settle();
        }
        m_xml.addData(bytes);
        while (true) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartDocument:
                if (!m_xml.documentEncoding().isEmpty() &&
                    m_xml.documentEncoding().compare(u"utf-8", Qt::CaseInsensitive) != 0)
                    return settle();
                break;
            case QXmlStreamReader::StartElement:
                if (m_xml.name() == m_container)
                    return settle(true);
                m_scopes.push_back(m_xml.namespaceDeclarations());
                break;
            case QXmlStreamReader::EndElement:
                if (!m_scopes.empty())
                    m_scopes.pop_back();
                break;
            case QXmlStreamReader::Invalid:
                if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    return settle();
                return false;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EndDocument:
                return settle();
            default:
                break;
            }
        }
    }

    bool found() const { return m_found; }
    const QByteArray& startTag() const { return m_startTag; }
    const QByteArray& endTag() const { return m_endTag; }
    const QByteArray& itemTag() const { return m_itemTag; }

private:
    bool settle(bool found = false)
    {
        m_settled = true;
        m_found = found;
        if (!found)
            return true;
        m_scopes.push_back(m_xml.namespaceDeclarations());
        // Inner declarations win over outer ones of the same prefix.
        QHash<QString, QString> inScope;
        for (const QXmlStreamNamespaceDeclarations& scope : m_scopes)
            for (const QXmlStreamNamespaceDeclaration& d : scope)
                inScope.insert(d.prefix().toString(), d.namespaceUri().toString());
        QString tag = u'<' + m_xml.qualifiedName().toString();
        for (auto it = inScope.cbegin(); it != inScope.cend(); ++it) {
            QString uri = it.value();
            uri.replace(u'&', QStringLiteral("&amp;"))
                .replace(u'<', QStringLiteral("&lt;"))
                .replace(u'"', QStringLiteral("&quot;"));
            tag += it.key().isEmpty() ? QStringLiteral(" xmlns=\"")
                                      : QStringLiteral(" xmlns:") + it.key() + QStringLiteral("=\"");
            tag += uri + u'"';
        }
        tag += u'>';
        m_startTag = tag.toUtf8();
        m_endTag = "</" + m_xml.qualifiedName().toUtf8() + '>';
        const QStringView prefix = m_xml.prefix();
        m_itemTag =
            '<' + (prefix.isEmpty() ? QByteArray() : prefix.toUtf8() + ':') + QByteArray(m_item.data());
        return true;
    }

    QXmlStreamReader m_xml;
    QLatin1StringView m_container;
    QLatin1StringView m_item;
    std::vector<QXmlStreamNamespaceDeclarations> m_scopes;
    QByteArray m_startTag;
    QByteArray m_endTag;
    QByteArray m_itemTag;
    bool m_first = true;
    bool m_settled = false;
    bool m_found = false;
};

// Where the first item start tag at or after `from` begins, or -1.
qsizetype findItemTag(const QByteArray& bytes, const QByteArray& tag, qsizetype from)
{
    while (true) {
        const qsizetype at = bytes.indexOf(tag, from);
        if (at < 0 || at + tag.size() >= bytes.size())
            return -1;
        const char next = bytes[at + tag.size()];
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r')
            return at;
        from = at + 1;
    }
}

// A piece may grow to this many times the size asked for while its end is looked for.
constexpr qsizetype kLongestPiece = 16;

struct Piece {
    std::unique_ptr<ItemParser> parser;
    bool last = false;
    std::future<void> parsed; // declared after the parser: destroyed first, it waits for the thread
};

// The part in pieces at once; nothing when it has to be read in one go after all (it is small, its
// container was not found, or a piece did not end between items).
std::optional<ParsedPart> parseInPieces(ZipArchive& zip, const QString& entry, QLatin1StringView container,
                                        QLatin1StringView item, const ParserFactory& make,
                                        qsizetype pieceBytes, int threads)
{
    ContainerProbe probe(container, item);
    ParsedPart parsed;
    std::deque<Piece> pieces;
    QByteArray pending;
    qsizetype searchFrom = 0;
    bool cannotCut = false;
    bool pieceFailed = false;
    bool submitted = false;
    PartError pieceError = PartError::none;

    auto collectOldest = [&] {
        Piece piece = std::move(pieces.front());
        pieces.pop_front();
        piece.parsed.get();
        const bool ok =
            piece.last ? piece.parser->state() == ItemParser::State::done && !piece.parser->endedAtPieceEnd()
                       : piece.parser->endedAtPieceEnd();
        if (!ok) {
            pieceFailed = true;
            // A piece cut at the wrong place reads as damaged; any other error is the part's own.
            if (piece.parser->error() != PartError::damaged && piece.parser->error() != PartError::none)
                pieceError = piece.parser->error();
        } else if (!pieceFailed) {
            parsed.parsers.push_back(std::move(piece.parser));
        }
    };
    auto submit = [&](QByteArray bytes, bool last) {
        Piece piece;
        piece.parser = make(submitted ? &probe.startTag() : nullptr);
        submitted = true;
        piece.last = last;
        ItemParser* parser = piece.parser.get();
        const QByteArray* endTag = last ? nullptr : &probe.endTag();
        piece.parsed = std::async(std::launch::async, [parser, endTag, bytes = std::move(bytes)] {
            parser->feed(bytes);
            if (endTag)
                parser->endPiece(*endTag);
        });
        pieces.push_back(std::move(piece));
        while (int(pieces.size()) > threads)
            collectOldest();
    };
    const bool read = zip.read(entry, [&](QByteArrayView bytes) {
        if (pieceFailed)
            return false;
        pending.append(bytes);
        if (!probe.found()) {
            if (!probe.feed(bytes.toByteArray()))
                return true;
            if (!probe.found()) {
                cannotCut = true;
                return false;
            }
        }
        const QByteArray& tag = probe.itemTag();
        while (pending.size() > pieceBytes) {
            const qsizetype at = findItemTag(pending, tag, std::max(searchFrom, pieceBytes));
            if (at < 0) {
                // Items this long (a cell of megabytes) are read in one go, which holds no more of
                // the part than the item it is in.
                if (pending.size() > kLongestPiece * pieceBytes) {
                    cannotCut = true;
                    return false;
                }
                searchFrom = std::max<qsizetype>(pending.size() - tag.size(), 0);
                break;
            }
            submit(pending.first(at), false);
            pending.remove(0, at);
            searchFrom = 0;
        }
        return true;
    });
    const ZipArchive::Failure failure = zip.failure();
    if (read && probe.found() && !pieceFailed) {
        submit(std::move(pending), true);
    }
    while (!pieces.empty())
        collectOldest();
    if (failure != ZipArchive::Failure::none || (!read && !cannotCut && !pieceFailed)) {
        ParsedPart failed;
        failed.error = partErrorOf(failure);
        return failed;
    }
    if (pieceError != PartError::none) {
        ParsedPart failed;
        failed.error = pieceError;
        return failed;
    }
    if (cannotCut || pieceFailed || !submitted)
        return std::nullopt;
    return parsed;
}

ParsedPart parseWhole(ZipArchive& zip, const QString& entry, const ParserFactory& make)
{
    ParsedPart parsed;
    std::unique_ptr<ItemParser> parser = make(nullptr);
    const bool read = zip.read(entry, [&](QByteArrayView bytes) {
        parser->feed(bytes.toByteArray());
        return parser->state() != ItemParser::State::failed;
    });
    if (parser->state() == ItemParser::State::failed)
        parsed.error = parser->error();
    else if (!read)
        parsed.error = partErrorOf(zip.failure());
    else if (parser->state() != ItemParser::State::done)
        parsed.error = PartError::damaged; // the part ends inside the container
    else
        parsed.parsers.push_back(std::move(parser));
    return parsed;
}

} // namespace

ParsedPart parsePart(ZipArchive& zip, const QString& entry, QLatin1StringView container,
                     QLatin1StringView item, const ParserFactory& make, const PieceOptions& options)
{
    const int threads =
        options.threads > 0 ? options.threads : int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    if (threads > 1)
        if (std::optional<ParsedPart> parsed =
                parseInPieces(zip, entry, container, item, make, options.pieceBytes, threads))
            return std::move(*parsed);
    return parseWhole(zip, entry, make);
}

} // namespace pennaro::xlsx
