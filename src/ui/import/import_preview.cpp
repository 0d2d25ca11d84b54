/*
 * Shows the text of an import before and after the run: a card of preview lines and a closing
 * dialog with the counts. The card owns a fixed set of labels that every showLines call reuses,
 * and the first character of each line selects its look. The dialog is opened without blocking and
 * reports back through a callback.
 */
#include "ui/import/import_preview.h"

#include "data/import_run.h"
#include "domain/csv/import_setup.h"
#include "ui/theme/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pennaro {

ImportPreviewCard::ImportPreviewCard(int lines, QWidget* parent) : QFrame(parent)
{
    setProperty("variant", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(8);
    // This count is the card's upper limit: showLines creates no labels, so lines beyond it are
    // not displayed.
    for (int i = 0; i < lines; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("previewLine"));
        label->setWordWrap(true);
        layout->addWidget(label);
        _lines.append(label);
    }
    _empty = new QLabel(noDataRowsMessage, this);
    _empty->setObjectName(QStringLiteral("previewEmpty"));
    _empty->setProperty("variant", QStringLiteral("secondary"));
    layout->addWidget(_empty);
}

void ImportPreviewCard::showLines(const QStringList& lines)
{
    _empty->setVisible(lines.isEmpty());
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        QLabel* const label = _lines[i];
        label->setVisible(i < lines.size());
        if (i >= lines.size())
            continue;
        const QString& line = lines.at(i);
        // The raw line is kept as a property because the label's own text may be HTML. An
        // unchanged line skips the new text and styling, and a hidden label that returns with the
        // same line is still right.
        if (label->property("line").toString() == line)
            continue;
        label->setProperty("line", line);
        if (line.startsWith(u'✕')) {
            label->setTextFormat(Qt::PlainText);
            label->setText(line);
            setVariant(label, "loss");
        } else if (!line.startsWith(u'✓')) {
            label->setTextFormat(Qt::PlainText);
            label->setText(line);
            setVariant(label, "muted");
        } else {
            // The check mark in the profit green; pre-wrap keeps the double spaces between the parts.
            label->setTextFormat(Qt::RichText);
            // The three-argument arg() fills all places in one pass, so a "%1" inside the row's
            // text stays as it is. Escaping keeps "<" or "&" from the file from being read as
            // markup.
            label->setText(QStringLiteral("<span style=\"white-space:pre-wrap\">"
                                          "<span style=\"color:%1\">%2</span>%3</span>")
                               .arg(cssColor(Colors::profit),
                                    line.left(1).toHtmlEscaped(),
                                    line.mid(1).toHtmlEscaped()));
            // Clears a "loss" or "muted" look left by the line this label showed before.
            setVariant(label, "");
        }
    }
}

// Returns while the dialog is still open; the dialog deletes itself on closing. `closed` must hold
// a callable, since it is called unchecked.
void showImportSummary(QWidget* parent, const ImportCounts& counts, std::function<void()> closed)
{
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("importSummaryDialog"));
    dialog->setWindowTitle(QStringLiteral("匯入完成"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(320);
    auto* title = new QLabel(QStringLiteral("匯入完成"), dialog);
    title->setProperty("variant", QStringLiteral("title"));
    QString text = importCountsText(counts);
    // What the fills left unmatched or uncounted, below the counts.
    if (counts.fills)
        for (const QString& notice : fillNotices(*counts.fills))
            text += QStringLiteral("\n• ") + notice;
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("summaryText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("好"), dialog);
    ok->setObjectName(QStringLiteral("summaryOk"));
    ok->setProperty("variant", QStringLiteral("filled"));
    ok->setMinimumWidth(88);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 20, 14);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // finished is emitted for the button and for Esc alike, so `closed` runs either way. With
    // parent as the context object, it is not called once parent has been destroyed.
    QObject::connect(dialog, &QDialog::finished, parent, [closed = std::move(closed)] { closed(); });
    dialog->open();
}

} // namespace pennaro
