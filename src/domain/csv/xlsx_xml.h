#pragma once

// The XML of a workbook's parts through QXmlStreamReader. A document type declaration is refused:
// no part of a workbook has one, and its entities are how a small file is made to expand. The long
// parts (a worksheet's rows, the shared strings) are cut at the start tags of their items into pieces
// that threads parse at once; each piece is checked to end between two items, and when one does not
// (a start tag inside a comment, say) the part is parsed again from its start in one go, so the
// cutting can only ever change how fast a part is read, never what is read from it.

#include "domain/csv/zip_archive.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QXmlStreamReader>

#include <functional>
#include <memory>
#include <vector>

namespace pennaro::xlsx {

// Why a part could not be read.
enum class PartError {
    none,
    missing,      // the archive has no such entry
    damaged,      // malformed XML, or an entry that does not inflate
    doctype,      // a document type declaration
    tooLarge,     // an entry past the archive's limit of inflated data
    encrypted,    // an entry that needs a password
    tooManyCells, // more cells than the import holds
};

PartError partErrorOf(ZipArchive::Failure failure);

// The tokens of a small part, a whole document in memory.
class PartReader
{
public:
    explicit PartReader(const QByteArray& bytes) : m_xml(bytes) {}
    // The next token; false at the end of the document or at an error (error() says which).
    bool next();
    QXmlStreamReader& xml() { return m_xml; }
    PartError error() const { return m_error; }

private:
    QXmlStreamReader m_xml;
    PartError m_error = PartError::none;
};

// The value of the attribute with this local name, whatever its namespace prefix.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView localName);

// Reads the items (rows, strings) of one container element (sheetData, sst) from a part, or from a
// piece of it: the tokens inside the container go to the handlers, with the depth below the
// container (1 for an item).
class ItemParser
{
public:
    enum class State { reading, done, failed };
    virtual ~ItemParser() = default;
    ItemParser(const ItemParser&) = delete;
    ItemParser& operator=(const ItemParser&) = delete;

    // Parses what the bytes complete.
    void feed(const QByteArray& bytes);
    // Ends a piece that is not the last: a marker item and the container's end tag follow its bytes.
    // The piece ended between two items exactly when the marker, and only it, then closes the part;
    // a piece that ends inside a comment, say, takes both into the comment and stays unfinished.
    void endPiece(const QByteArray& containerEndTag);
    // Whether the part ended at the marker of endPiece.
    bool endedAtPieceEnd() const { return m_state == State::done && m_markerLast; }
    State state() const { return m_state; }
    PartError error() const { return m_error; }

protected:
    // From the start of the part; or, with the container's start tag (with every namespace in scope),
    // from an item of a piece that starts inside the container.
    ItemParser(QLatin1StringView container, const QByteArray* containerStartTag);
    virtual void start(const QXmlStreamReader& xml, int depth) = 0;
    virtual void end(const QXmlStreamReader& xml, int depth) = 0;
    virtual void text(QStringView text) = 0;
    void fail(PartError error);

private:
    void parse(const QByteArray& bytes);

    // Made by the first feed, on the thread that parses: the reader's buffers then come from that
    // thread's own memory pool, and growing them never waits for another thread's.
    std::unique_ptr<QXmlStreamReader> m_xml;
    QByteArray m_startTag;
    QLatin1StringView m_container;
    int m_depth = 0;
    int m_containerDepth = -1;
    State m_state = State::reading;
    PartError m_error = PartError::none;
    bool m_markerLast = false; // the last item was endPiece's marker
};

struct PieceOptions {
    qsizetype pieceBytes = 256 * 1024;
    int threads = 0; // 0: one for each core
};

// Makes a parser: for the start of the part when the tag is null, else for a piece that starts
// inside the container whose start tag it is.
using ParserFactory = std::function<std::unique_ptr<ItemParser>(const QByteArray* containerStartTag)>;

struct ParsedPart {
    // In the order of the part's pieces; every one read all of its piece.
    std::vector<std::unique_ptr<ItemParser>> parsers;
    PartError error = PartError::none;
};

ParsedPart parsePart(ZipArchive& zip, const QString& entry, QLatin1StringView container,
                     QLatin1StringView item, const ParserFactory& make, const PieceOptions& options = {});

} // namespace pennaro::xlsx
