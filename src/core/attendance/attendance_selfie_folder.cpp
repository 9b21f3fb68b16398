#include "core/attendance/attendance_selfie_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vudar {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// What QFile reports for the running user beside the owner's bits.
constexpr QFileDevice::Permissions ownerAndUser =
    ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

QString folderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/attendance-capture");
}

} // namespace

QString attendanceSelfieFolder()
{
    const QString path = folderPath();
    if (path.isEmpty() || !QDir().mkpath(path))
        return QString();
    const QFileInfo info(path);
    // A link could send the photo elsewhere; the folder must be a real one of this user's.
    if (info.isSymLink() || !info.isDir() || !info.isWritable())
        return QString();
    if ((QFile::permissions(path) & ~ownerAndUser) != 0 && !QFile::setPermissions(path, ownerOnly))
        return QString();
    if ((QFile::permissions(path) & ~ownerAndUser) != 0)
        return QString();
    return path;
}

void clearAttendanceSelfieFolder()
{
    const QString path = folderPath();
    if (path.isEmpty() || QFileInfo(path).isSymLink())
        return;
    QDir folder(path);
    if (!folder.exists())
        return;
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(entry.absoluteFilePath());
}

} // namespace vudar
