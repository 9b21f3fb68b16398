#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace vudar::plugins {

// Starts the desktop's default application for a local file; true when one was started.
using FileLaunch = std::function<bool(const QUrl &file)>;

// The native side of "vn.zoviri.vudar/attachments". "openFile" opens a file with the desktop's
// default application, except files that would run code (programs, scripts, installers,
// shortcuts and launchers), for which it answers false like a file no application can open.
void installAttachmentsChannel(FileLaunch launch);
// With QDesktopServices::openUrl.
void registerAttachmentsChannel();

// Whether a local file may be handed to the default application: an existing regular file, not
// executable, and neither its name, its content nor the given MIME type marks it as code.
bool isSafeToOpen(const QString &path, const QString &mimeType);

} // namespace vudar::plugins
