#include "ui/widgets/snack_bar.h"

#include "ui/theme/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace pennaro {
namespace {

constexpr int kSnackMargin = 24;
constexpr int kSnackMinWidth = 280;
constexpr int kSnackPadding = 16;
constexpr int kSnackGap = 12; // above a widget it keeps clear of
constexpr char kKeepClear[] = "keepClearOfSnackBar";

// The window whose snack bar serves anchor: a dialog defers to the window that owns it, up to the
// application window.
QWidget* snackHost(QWidget* anchor)
{
    QWidget* host = anchor->window();
    while (host->parentWidget() != nullptr)
        host = host->parentWidget()->window();
    return host;
}

} // namespace

SnackBar::SnackBar(QWidget* host) : QFrame(host), _label(new QLabel(this)), _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SnackBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SnackBar { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }"
                                 "#SnackBar QLabel { color: %4; background: transparent; }")
                      .arg(cssColor(Colors::snackBar), cssColor(Colors::hairline))
                      .arg(Radius::snackBar)
                      .arg(cssColor(Colors::textPrimary)));
    _label->setWordWrap(true);
    _label->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSnackPadding, 12, kSnackPadding, 12);
    layout->addWidget(_label);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 140));
    setGraphicsEffect(shadow);

    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    host->installEventFilter(this);
    hide();
}

void SnackBar::showMessage(const QString& text, int ms)
{
    _label->setText(text);
    place();
    QWidget::show();
    raise();
    _timer->start(std::max(ms, 0));
}

QString SnackBar::text() const { return _label->text(); }

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    const QWidget* host = parentWidget();
    // The label's own font comes from the style sheet, which applies only once it is polished.
    ensurePolished();
    _label->ensurePolished();
    int textWidth = 0;
    for (const QString& line : _label->text().split(u'\n'))
        textWidth = std::max(textWidth, _label->fontMetrics().horizontalAdvance(line));
    // The frame's border and a pixel of rounding in the label's own line breaking: without them the
    // last character of a text that just fits wraps onto a line of its own.
    const int wanted = textWidth + 2 * kSnackPadding + 2 * frameWidth() + 4;
    const int available = std::max(host->width() - 2 * kSnackMargin, 120);
    const int width = std::min(std::max(wanted, kSnackMinWidth), available);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    QRect bar((host->width() - width) / 2, host->height() - kSnackMargin - height, width, height);
    // Up above each shown part of a widget that keeps clear of it, lowest first.
    QList<QRect> clear;
    for (QWidget* widget : host->findChildren<QWidget*>()) {
        if (!widget->property(kKeepClear).toBool() || !widget->isVisible() || widget->window() != host)
            continue;
        const QRect shown = widget->visibleRegion().boundingRect();
        if (!shown.isEmpty())
            clear.append(shown.translated(widget->mapTo(host, QPoint())));
    }
    std::sort(
        clear.begin(), clear.end(), [](const QRect& a, const QRect& b) { return a.bottom() > b.bottom(); });
    for (const QRect& part : std::as_const(clear)) {
        if (part.intersects(bar))
            bar.moveBottom(part.top() - kSnackGap);
    }
    setGeometry(bar);
}

void keepClearOfSnackBar(QWidget* widget) { widget->setProperty(kKeepClear, true); }

void showSnackBar(QWidget* anchor, const QString& text, int ms)
{
    if (anchor == nullptr)
        return;
    QWidget* host = snackHost(anchor);
    auto* bar = host->findChild<SnackBar*>(QStringLiteral("SnackBar"), Qt::FindDirectChildrenOnly);
    if (bar == nullptr)
        bar = new SnackBar(host);
    bar->showMessage(text, ms);
}

} // namespace pennaro
