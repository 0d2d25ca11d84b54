#pragma once

#include <QWidget>

namespace pennaro {

// The home screen: for now its frame only, an app bar over an empty content card.
class HomePage final : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(QWidget* parent = nullptr);
};

} // namespace pennaro
