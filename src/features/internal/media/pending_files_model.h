#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vudar::internal {

// The files chosen for the composer's next send, as its strip of chips shows them.
class PendingFilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the company room.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Entry {
        QString localId;
        QString name;
        QString path;
        bool operator==(const Entry &) const = default;
    };
    enum Role { LocalIdRole = Qt::UserRole + 1, NameRole, PathRole, ImageRole };

    explicit PendingFilesModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_entries.size()); }

    void setEntries(const QList<Entry> &entries);
    // Names shown as a picture of the local file.
    static bool isImageName(const QString &name);

signals:
    void countChanged();

private:
    QList<Entry> m_entries;
};

} // namespace vudar::internal
