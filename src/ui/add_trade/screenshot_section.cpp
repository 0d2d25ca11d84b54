/*
 * Lays out a trade's image files as a wrapping row of tiles and reports what the user wants done
 * with them. Picking or pasting stores a copy in the images folder and emits imagesAdded, and a
 * thumbnail's badge emits removeRequested with its index. Neither touches _paths: the thumbnails
 * change only when the owner answers with setPaths. A copy that throws, or a clipboard without an
 * image, ends in a snack bar and emits nothing.
 */
#include "ui/add_trade/screenshot_section.h"

#include "ui/widgets/snack_bar.h"
#include "ui/theme/theme.h"
#include "ui/widgets/flow_layout.h"
#include "ui/theme/icons.h"
#include "ui/widgets/image_thumbnail.h"
#include "ui/widgets/menu_popup.h"
#include "ui/add_trade/image_store.h"
#include "ui/image_viewer/image_viewer.h"

#include <QDateTime>
#include <QEnterEvent>
#include "ui/widgets/file_dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace pennaro {
namespace {

// Side in pixels of the add tile and of a thumbnail holder; the badge position is derived from it
// as well.
constexpr int kTile = 92;
// The menu entries carry these values, and the triggered handler in the constructor compares
// against them to choose the action.
const QString kPick = QStringLiteral("pick");
const QString kPaste = QStringLiteral("paste");

// The dashed square that adds screenshots.
class AddTile final : public QAbstractButton
{
public:
    explicit AddTile(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("addImageTile"));
        // QAbstractButton draws nothing by itself, so this text is seen only because paintEvent
        // draws text().
        setText(QStringLiteral("新增"));
        setFixedSize(kTile, kTile);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen straddles the outline. Inset by 1, the box of a 92 px tile spans 1 to 91, so a
        // 1.2 px stroke reaches 0.4 to 91.6 and is not clipped.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = Colors::onAccent;
        fill.setAlphaF(_hover ? 0.06 : 0.02);
        QPen pen(hasFocus() ? Colors::accent : Colors::outline, 1.2, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
        const QColor ink = _hover ? Colors::textPrimary : Colors::textSecondary;
        // The positions are fixed offsets for a 92 px tile: the icon covers x 34 to 58 and y 21 to
        // 45, and the text band below it y 51 to 73. Changing kTile leaves the vertical offsets as
        // they are.
        paintIcon(p, Icon::plus, QRectF(box.center().x() - 12, box.top() + 20, 24, 24), ink);
        p.setPen(ink);
        p.drawText(QRectF(box.left(), box.top() + 50, box.width(), 22), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent* event) override
    {
        // paintEvent picks the fill and ink from this flag, so a change needs update() to reach
        // the screen.
        _hover = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        _hover = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    bool _hover = false;
};

} // namespace

// The section starts with the add tile alone, which matches the empty _paths; thumbnails come with
// the first non-empty setPaths.
ScreenshotSection::ScreenshotSection(QWidget* parent)
    : QWidget(parent), _title(new QLabel(this)), _box(new QWidget(this)), _menu(new MenuPopup(this))
{
    setObjectName(QStringLiteral("screenshots"));
    _title->setObjectName(QStringLiteral("screenshotsTitle"));
    _title->setProperty("variant", QStringLiteral("secondary"));
    _title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    _title->setText(QStringLiteral("交易截圖（可多張）"));
    _flow = new FlowLayout(_box, 8, 8);
    _flow->setContentsMargins(0, 0, 0, 0);
    _addTile = new AddTile(_box);
    _flow->addWidget(_addTile);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    column->addWidget(_title);
    column->addWidget(_box);

    _menu->setObjectName(QStringLiteral("addImageMenu"));
    _menu->setEntries({MenuEntry::item(kPick, QStringLiteral("上傳圖片（可多選）"), {}, Icon::upload),
                       MenuEntry::item(kPaste,
                                       QStringLiteral("貼上剪貼簿圖片"),
                                       QStringLiteral("TradingView 截圖後直接貼"),
                                       Icon::image)});
    // The header keeps the tile as a plain QWidget because AddTile is local to this source file;
    // the cast restores the button type that has clicked.
    connect(
        static_cast<AddTile*>(_addTile), &QAbstractButton::clicked, this, &ScreenshotSection::showAddMenu);
    connect(_menu, &MenuPopup::triggered, this, [this](const QString& value) {
        if (value == kPick)
            pickImages();
        else if (value == kPaste)
            pasteImage();
    });
}

// Shows the given list: the title takes the count, so three paths read "交易截圖（3）", and a changed
// list replaces the whole set of thumbnails.
void ScreenshotSection::setPaths(const QStringList& paths)
{
    _title->setText(paths.isEmpty() ? QStringLiteral("交易截圖（可多張）")
                                    : QStringLiteral("交易截圖（%1）").arg(paths.size()));
    // The comparison includes order, so the same files in another order also rebuild the
    // thumbnails.
    if (paths == _paths)
        return;
    _paths = paths;
    // deleteLater keeps the old holders alive until control is back in the event loop, so they are
    // taken out of the layout and hidden first; otherwise they would stay visible beside the new
    // ones.
    for (QWidget* thumb : std::as_const(_thumbs)) {
        _flow->removeWidget(thumb);
        thumb->hide();
        // Later: the badge click that removed this path is still being delivered inside it.
        thumb->deleteLater();
    }
    _thumbs.clear();
    // The add tile is taken out here and added again after the loop, which keeps it behind the
    // last thumbnail.
    _flow->removeWidget(_addTile);
    for (int i = 0; i < paths.size(); ++i) {
        auto* holder = new QWidget(_box);
        holder->setObjectName(QStringLiteral("screenshotThumb"));
        holder->setFixedSize(kTile, kTile);
        auto* image = new ImageThumbnail(paths.at(i), kTile, holder);
        image->setObjectName(QStringLiteral("screenshotImage"));
        auto* badge = new QToolButton(holder);
        badge->setObjectName(QStringLiteral("screenshotRemove"));
        badge->setToolTip(QStringLiteral("移除"));
        badge->setIcon(makeIcon(Icon::close, Colors::onAccent, 12));
        badge->setIconSize(QSize(12, 12));
        badge->setFixedSize(22, 22);
        badge->setCursor(Qt::PointingHandCursor);
        badge->setStyleSheet(
            QStringLiteral("QToolButton { background-color: rgba(0, 0, 0, 170); border: none;"
                           " border-radius: 11px; padding: 0px; }"
                           " QToolButton:hover { background-color: %1; }")
                .arg(cssColor(Colors::loss)));
        // The holder has no layout, so the badge is placed by hand: x is 92 - 22 - 4 = 66, which
        // leaves 4 px to the right edge and 4 px above. raise() keeps it over the image.
        badge->move(kTile - 22 - 4, 4);
        badge->raise();
        // The index is captured by value and stays right because a changed list replaces these
        // widgets. The viewer gets _paths as it is at the click, so the user can start at this
        // image within the full list.
        connect(image, &ImageThumbnail::clicked, this, [this, i] { showImageViewer(this, _paths, i); });
        connect(badge, &QToolButton::clicked, this, [this, i] { emit removeRequested(i); });
        _flow->addWidget(holder);
        // A child created under a parent that is already visible stays hidden until it is shown.
        holder->show();
        _thumbs.append(holder);
    }
    _flow->addWidget(_addTile);
    // The flow layout does not re-lay itself out when items are added, and the column must learn
    // the new height.
    _flow->invalidate();
    _box->updateGeometry();
}

void ScreenshotSection::showAddMenu() { _menu->popupUnder(_addTile, Qt::AlignLeft); }

// Both functions are empty until this is called; pickImages handles an empty read function itself
// and hands the write function on unchanged.
void ScreenshotSection::setFolderMemory(std::function<QFuture<std::optional<QString>>()> read,
                                        std::function<void(const QString&)> write)
{
    _readFolder = std::move(read);
    _writeFolder = std::move(write);
}

void ScreenshotSection::pickImages()
{
    FileRequest request;
    request.kind = FileRequest::Kind::openMany;
    request.title = QStringLiteral("選擇圖片");
    request.filter = QStringLiteral("圖片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)");
    // Screenshots land in the pictures folder on both platforms.
    request.fallbackFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    request.objectName = QStringLiteral("imageFileDialog");
    // Without a read function, a finished future that holds no folder takes its place, so
    // askForFiles is called the same way in both cases.
    const QFuture<std::optional<QString>> remembered =
        _readFolder ? _readFolder() : QtFuture::makeReadyFuture(std::optional<QString>());
    askForFiles(this, request, remembered, _writeFolder, [this](const QStringList& chosen) {
        try {
            const QStringList copies =
                images::copyPickedImages(chosen, images::imagesFolder(), QDateTime::currentMSecsSinceEpoch());
            // An empty result is not announced, so the owner never gets imagesAdded with nothing
            // in it.
            if (!copies.isEmpty())
                emit imagesAdded(copies);
        } catch (const std::exception&) {
            showSnackBar(this, QStringLiteral("圖片上傳失敗"), 4000);
        }
    });
}

void ScreenshotSection::pasteImage()
{
    // No image on the clipboard is an ordinary case, answered with a hint; the catch below is for
    // a failed write.
    const std::optional<QByteArray> png = images::clipboardPng();
    if (!png) {
        showSnackBar(this, QStringLiteral("剪貼簿裡沒有圖片（先截圖再按貼上）"), 4000);
        return;
    }
    // This runs from the menu's signal, and Qt does not support exceptions leaving a slot, so the
    // failure has to be turned into a message here.
    try {
        const QString path =
            images::writePastedPng(*png, images::imagesFolder(), QDateTime::currentMSecsSinceEpoch());
        // A list of one, so that pasted and picked images reach the owner through the same signal.
        emit imagesAdded({path});
    } catch (const std::exception&) {
        showSnackBar(this, QStringLiteral("貼上圖片失敗"), 4000);
    }
}

} // namespace pennaro
