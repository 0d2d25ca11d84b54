#include "ui/home/home_page.h"

#include "app/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pennaro {

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));

    auto* appBar = new QFrame(this);
    appBar->setObjectName(QStringLiteral("HomeAppBar"));
    appBar->setProperty("variant", QStringLiteral("appBar"));
    appBar->setFixedHeight(64);
    auto* marker = new QFrame(appBar);
    marker->setFixedSize(4, 22);
    marker->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px;")
                              .arg(cssColor(Colors::accent)));
    auto* title = new QLabel(QStringLiteral("交易紀錄"), appBar);
    title->setObjectName(QStringLiteral("HomeTitle"));
    title->setProperty("variant", QStringLiteral("title"));
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(24, 0, 24, 0);
    barLayout->setSpacing(12);
    barLayout->addWidget(marker);
    barLayout->addWidget(title);
    barLayout->addStretch();

    auto* content = new QFrame(this);
    content->setObjectName(QStringLiteral("HomeContent"));
    content->setProperty("variant", QStringLiteral("card"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 20, 24, 24);
    body->addWidget(content, 1);
    layout->addLayout(body, 1);
}

} // namespace pennaro
