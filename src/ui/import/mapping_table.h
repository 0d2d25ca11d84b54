#pragma once

#include "domain/csv/import_rows.h"

#include <QFrame>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;

namespace pennaro {

// One drop-down per mapping field of the current mode: "（不對應）" first, then one item per column
// of the file. It shows the mapping it is given and reports the user's choice.
class MappingTable final : public QFrame
{
    Q_OBJECT

public:
    explicit MappingTable(QWidget* parent = nullptr);

    // Rebuilds the rows only when the fields or the headers changed, so an open drop-down survives.
    void showMapping(const QList<importing::MappingField>& fields, const QStringList& headers,
                     const QMap<QString, int>& mapping);

    // The drop-down of a field key, or null when the current mode does not list it.
    QComboBox* comboFor(const QString& key) const;

signals:
    // column is -1 when the user chose "（不對應）".
    void columnChosen(const QString& key, int column);

private:
    void rebuild(const QList<importing::MappingField>& fields, const QStringList& headers);

    QGridLayout* _grid;
    QStringList _keys;
    QStringList _headers;
    QMap<QString, QComboBox*> _combos;
};

} // namespace pennaro
