#pragma once

#include "data/fill_store.h"
#include "domain/trading/records.h"
#include "ui/home/home_context.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;

namespace pennaro {

class ChipFocusGroup;
class FlowLayout;
class StarRating;
class TagChip;

// "刪除交易": true only when the user presses "刪除"; Esc, "取消" and closing give false. A trade built
// from `fillCount` fills asks whether to delete it with them.
bool confirmDelete(QWidget* parent, const Trade& trade, int fillCount = 0);

// Asks confirmDelete once the number of the trade's fills is known; `answer` gets the reply (false
// also when parent is gone first).
void askDeleteTrade(QWidget* parent, AppDatabase* db, const Trade& trade, std::function<void(bool)> answer);

// "新增錯誤標籤": the trimmed name typed, or none for "取消" and for an empty name.
std::optional<QString> promptNewTag(QWidget* parent);

// Every recorded value of one trade. The rating (stars) and the mistake tags (chips) are written to
// the database on every change, one column at a time; "刪除" deletes after confirmation, "編輯"
// closes and reports Outcome::edit so the caller can open the trade entry screen.
class TradeDetailDialog final : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { closed, edit, deleted };

    // offeredTags: the stored tag list (built-in and custom); the trade's own tags missing from it
    // are appended here.
    // fills: the trade's shares of the fills it was built from, in time order (none for other trades).
    TradeDetailDialog(const HomeContext& context, const Trade& trade, QStringList offeredTags,
                      QWidget* parent = nullptr, QList<fill_store::TradeFill> fills = {});

    Outcome outcome() const { return _outcome; }
    // The trade as it is stored now: with the rating and mistake tags chosen in this dialog.
    const Trade& trade() const { return _trade; }
    int rating() const { return _rating; }
    QStringList offeredTags() const { return _offered; }
    QStringList chosenTags() const { return _chosen; }
    // The value shown beside a row label (as it reads, without its line-break marks), or an empty
    // text when the row is not shown.
    QString rowValue(const QString& label) const;

private:
    QWidget* buildRows();
    // Figures may wrap inside a long number; words (a note, the strategies) only between words.
    enum class Wrap { figures, words };
    void addRow(const QString& label, const QString& value, std::optional<QColor> colour = std::nullopt,
                Wrap wrap = Wrap::figures);
    void addRow(const QString& label, QWidget* value);
    QWidget* buildTagChips();
    // The mistake chips and "新增" as one Tab stop.
    void updateChipFocus();
    TagChip* addTagChip(const QString& tag);
    QWidget* buildThumbnails(const QStringList& paths);
    QWidget* buildFills();

    void onStar(int star);
    void toggleTag(const QString& tag);
    void newTag();
    void remove();
    void saveRating();
    void saveTags();
    QWidget* anchor();

    HomeContext _context;
    Trade _trade;
    QStringList _offered;
    QStringList _chosen;
    QList<fill_store::TradeFill> _fills;
    int _rating = 0;
    Outcome _outcome = Outcome::closed;

    QVBoxLayout* _rows = nullptr;
    StarRating* _stars = nullptr;
    FlowLayout* _chipFlow = nullptr;
    TagChip* _addChip = nullptr;
    QList<TagChip*> _chips;
    ChipFocusGroup* _chipFocus = nullptr;
};

// Loads the offered mistake tags, then shows the trade's detail dialog above parent and waits for it.
// onEdit runs with the trade, as the dialog left it, after the dialog has closed through "編輯"; so
// the form starts from the rating and tags just chosen. onClosed runs after the
// dialog has closed in any way. Nothing happens when parent is gone before the tags arrive.
void showTradeDetail(QWidget* parent, const HomeContext& context, const Trade& trade,
                     std::function<void(const Trade&)> onEdit, std::function<void()> onClosed = {});

} // namespace pennaro
