/*
 * Lays out keyed chips in a wrapping row and reports a click by its key. Nothing here moves the
 * highlight on a click: the owner hears chosen and answers with setSelected. Keys identify chips
 * in lookups, signals and object names, while labels are display text that may change. The two
 * functions at the end fill such a row with fixed keys.
 */
#include "ui/analytics/choice_chips.h"

#include "ui/theme/theme.h"
#include "ui/widgets/chip_button.h"
#include "ui/widgets/chip_focus_group.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/pointing_cursor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

namespace pennaro {
namespace {

// The icon button before the chips, at the chips' height: round, tinted on hover, ringed in focus.
class LeadingButton final : public QAbstractButton
{
public:
    LeadingButton(Icon icon, QWidget* parent) : QAbstractButton(parent), _icon(icon)
    {
        setFixedSize(36, 36);
        setFocusPolicy(Qt::StrongFocus);
        // Has Qt repaint on enter and leave; the painting depends on underMouse().
        setAttribute(Qt::WA_Hover);
        usePointingCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the 1 px focus ring lies wholly inside the 36 px button.
        const QRectF round = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // isDown() counts as hovered, so a press with the Space key shows even when the pointer is
        // elsewhere.
        const bool hovered = underMouse() || isDown();
        painter.setPen(hasFocus() ? QPen(faded(Colors::accent, 0.7), 1) : QPen(Qt::NoPen));
        painter.setBrush(hovered ? faded(Colors::onAccent, isDown() ? 0.1 : 0.06) : QColor(Qt::transparent));
        painter.drawEllipse(round);
        paintIcon(painter, _icon, QRectF(8, 8, 20, 20), hovered ? Colors::textPrimary : Colors::textMuted);
    }

private:
    Icon _icon;
};

} // namespace

ChoiceChips::ChoiceChips(const QList<QPair<QString, QString>>& keysAndLabels, std::optional<Icon> leadingIcon,
                         QWidget* parent, const QString& leadingTip)
    : QWidget(parent)
{
    auto* flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    if (leadingIcon) {
        // Without an icon _leading stays null, so leadingButton() can return null and
        // leadingClicked is not emitted.
        _leading = new LeadingButton(*leadingIcon, this);
        _leading->setObjectName(QStringLiteral("leadingButton"));
        _leading->setToolTip(leadingTip);
        // The button has no text, so the tip doubles as its name for screen readers.
        _leading->setAccessibleName(leadingTip);
        connect(_leading, &QAbstractButton::clicked, this, &ChoiceChips::leadingClicked);
        flow->addWidget(_leading);
    }
    for (const auto& [key, label] : keysAndLabels) {
        auto* chip = new ChipButton(this);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setLabel(label);
        // The key is copied into the lambda, because the loop's reference ends long before a click
        // arrives.
        connect(chip, &ChipButton::clicked, this, [this, key = key] { emit chosen(key); });
        flow->addWidget(chip);
        _chips.append({key, chip});
    }
    // The group holds the chips alone. The leading button stays outside it, with a focus policy of
    // its own.
    QList<QAbstractButton*> group;
    for (const auto& entry : std::as_const(_chips))
        group.append(entry.second);
    (new ChipFocusGroup(this))->setChips(group);
}

void ChoiceChips::setSelected(const QString& key)
{
    // Emits nothing, so a handler of chosen may call it without a loop. An unknown key clears the
    // highlight on every chip and is still what selected() returns.
    _selected = key;
    for (const auto& [chipKey, chip] : _chips)
        chip->setHighlighted(chipKey == key);
}

ChipButton* ChoiceChips::chip(const QString& key) const
{
    // The first match wins, so keys should be unique. An unknown key gives null, and the two
    // setters below then do nothing.
    for (const auto& [chipKey, chip] : _chips)
        if (chipKey == key)
            return chip;
    return nullptr;
}

void ChoiceChips::setChipShown(const QString& key, bool shown)
{
    // isVisibleTo ignores that the row itself may not be on screen yet. isVisible() would be false
    // for a chip at that stage, and a request to hide it would be skipped.
    if (ChipButton* button = chip(key); button != nullptr && button->isVisibleTo(this) != shown) {
        button->setVisible(shown);
        // The flow layout learns of a chip shown or hidden only when asked again.
        layout()->invalidate();
        // Tells the surrounding layout too, since one chip more or less can change the number of
        // lines and so the height.
        updateGeometry();
    }
}

void ChoiceChips::setChipLabel(const QString& key, const QString& label)
{
    if (ChipButton* button = chip(key))
        button->setLabel(label);
}

QStringList ChoiceChips::labels() const
{
    QStringList labels;
    for (const auto& entry : _chips) {
        // isHidden() reflects an explicit hide, so chips of a row not yet on screen are still
        // listed.
        if (!entry.second->isHidden())
            labels << entry.second->label();
    }
    return labels;
}

ChoiceChips* makeRangeSelector(QWidget* parent)
{
    auto* chips = new ChoiceChips({{QStringLiteral("month"), QStringLiteral("本月")},
                                   {QStringLiteral("3m"), QStringLiteral("近 3 月")},
                                   {QStringLiteral("year"), QStringLiteral("今年")},
                                   {QStringLiteral("all"), QStringLiteral("全部")},
                                   {QStringLiteral("custom"), QString()}},
                                  Icon::calendar,
                                  parent,
                                  QStringLiteral("自訂區間"));
    chips->setObjectName(QStringLiteral("RangeSelector"));
    // The chip exists from the start and is merely hidden, so it already has its place in the
    // order and in the focus group when setChipShown brings it up.
    chips->setChipShown(QStringLiteral("custom"), false);
    return chips;
}

ChoiceChips* makeGroupSelector(QWidget* parent)
{
    // These keys are what chosen delivers, so a changed key must change wherever it is compared;
    // labels can change freely.
    auto* chips = new ChoiceChips({{QStringLiteral("strategy"), QStringLiteral("策略")},
                                   {QStringLiteral("mistake"), QStringLiteral("錯誤代價")},
                                   {QStringLiteral("hour"), QStringLiteral("時段")},
                                   {QStringLiteral("weekday"), QStringLiteral("星期")},
                                   {QStringLiteral("leverage"), QStringLiteral("槓桿")},
                                   {QStringLiteral("asset"), QStringLiteral("資產類別")},
                                   {QStringLiteral("direction"), QStringLiteral("方向")},
                                   {QStringLiteral("rating"), QStringLiteral("評分")},
                                   {QStringLiteral("revenge"), QStringLiteral("報復單")}},
                                  std::nullopt,
                                  parent);
    chips->setObjectName(QStringLiteral("GroupSelector"));
    return chips;
}

} // namespace pennaro
