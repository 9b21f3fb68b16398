/*
 * Holds the chosen files as list rows for QML and derives two values from each entry on demand: a
 * file URL and whether its name looks like a picture.
 */
#include "features/internal/media/pending_files_model.h"

#include <QUrl>

namespace vudar::internal {

bool PendingFilesModel::isImageName(const QString &name)
{
    // Lowercased so that "IMG.JPG" matches ".jpg". Just the ending of the name is looked at, not
    // the file's content.
    const QString lower = name.toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic"})
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

QVariant PendingFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case LocalIdRole:
        return e.localId;
    case NameRole:
        return e.name;
    case PathRole:
        return QUrl::fromLocalFile(e.path);
    case ImageRole:
        return isImageName(e.name);
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingFilesModel::roleNames() const
{
    return {{LocalIdRole, "localId"}, {NameRole, "name"}, {PathRole, "fileUrl"}, {ImageRole, "image"}};
}

void PendingFilesModel::setEntries(const QList<Entry> &entries)
{
    // An equal list causes no reset, so the view keeps its delegates.
    if (entries == m_entries)
        return;
    // A handful of chips: a reset is cheap, and a send removes the first ones.
    beginResetModel();
    m_entries = entries;
    endResetModel();
    emit countChanged();
}

} // namespace vudar::internal
