#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vudar {

// Folders and files of our own under a folder that the system chose (the temporary or the
// application data folder), each resolved once so that no symbolic link can lead a later step
// anywhere else. The base folder may be reached through links (systems link /tmp or a home
// folder); below it nothing may be one. Every later step uses the resolved path alone.

// `base`, resolved, followed by `parts`, each a real folder and never a link. With `create`,
// missing parts are made, and nothing is made past a part that is a link. None when a part is a
// link, no folder, missing (without `create`) or cannot be made.
std::optional<QString> resolveOwnFolder(const QString &base, const QStringList &parts, bool create);

// `path` as a plain file right inside `folder` (a resolved folder): the path's folder resolves to
// exactly `folder`, its name is plain, and it names a regular file, not a link. The file in
// `folder`, or none.
std::optional<QString> resolveOwnFile(const QString &folder, const QString &path);

// Moves the file `from` onto `to`, replacing whatever entry `to` is, a link included, without
// ever writing through it.
bool moveOnto(const QString &from, const QString &to);

// A single path component: not empty, "." or "..", and without separators.
bool isPlainFileName(const QString &name);

} // namespace vudar
