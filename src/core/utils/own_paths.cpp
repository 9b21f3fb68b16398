#include "core/utils/own_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cstdio>
#endif

namespace vudar {

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(u'\0'));
}

std::optional<QString> resolveOwnFolder(const QString &base, const QStringList &parts, bool create)
{
    if (create && !QDir().mkpath(base))
        return std::nullopt;
    QString folder = QFileInfo(base).canonicalFilePath();
    if (folder.isEmpty())
        return std::nullopt;
    for (const QString &part : parts) {
        if (!isPlainFileName(part))
            return std::nullopt;
        const QString next = QDir(folder).filePath(part);
        // A link, dangling or not, is never followed, nor created through.
        if (QFileInfo(next).isSymLink())
            return std::nullopt;
        if (create && !QFileInfo::exists(next) && !QDir(folder).mkdir(part))
            return std::nullopt;
        const QFileInfo made(next);
        if (made.isSymLink() || !made.isDir())
            return std::nullopt;
        folder = next;
    }
    return folder;
}

std::optional<QString> resolveOwnFile(const QString &folder, const QString &path)
{
    const QString given = QDir::fromNativeSeparators(path);
    const qsizetype slash = given.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const QString name = given.mid(slash + 1);
    if (!isPlainFileName(name))
        return std::nullopt;
    // The folder as given, "x/.." and all: resolved by the file system, not by text, so a link
    // on the way counts where it leads.
    const QString parent = slash == 0 ? QStringLiteral("/") : given.left(slash);
    if (QFileInfo(parent).canonicalFilePath() != folder)
        return std::nullopt;
    const QString file = QDir(folder).filePath(name);
    const QFileInfo entry(file);
    if (entry.isSymLink() || !entry.isFile())
        return std::nullopt;
    return file;
}

bool moveOnto(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    // One step that replaces the entry itself: Qt's rename refuses an existing target and, for a
    // dangling link, may copy through it instead.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    const QFileInfo existing(to);
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
#endif
}

} // namespace vudar
