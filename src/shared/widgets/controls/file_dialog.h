#pragma once

// The platform's file dialog, and the one file a form picks through it: its name, its length when
// the platform can tell, and its bytes as a stream of pieces, so that a form reads no further than
// its limit.

#include "runtime/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::widgets {

// Opens the dialog over the view that `context` belongs to, offering the given extensions; the
// chosen paths (at most one unless `several`), none on cancel.
QCoro::Task<QStringList> pickFilesWithDialog(QObject *context, QStringList extensions, bool several = true);

// One picked file. Its length and its pieces may fail, or never come: the reader sets its limits.
class PickedFile {
public:
    virtual ~PickedFile() = default;
    virtual QString name() const = 0;
    // After the last dot of the name, as written; empty for a name without one.
    virtual QString extension() const = 0;
    // None when the platform cannot tell.
    virtual QCoro::Task<std::optional<qint64>> length() = 0;
    // The next piece; empty at the end.
    virtual QCoro::Task<QByteArray> read() = 0;
    // The reader stops early: nothing more is read.
    virtual void cancel() = 0;
    // Where the file lies on this machine, for a send that streams it from disk; empty when it
    // can only be read in pieces.
    virtual QString localPath() const { return {}; }
};
using PickedFilePtr = std::shared_ptr<PickedFile>;

// A file at a local path, read in pieces of 64 KiB.
PickedFilePtr localPickedFile(const QString &path);

// Lets the user pick one file with one of the extensions; none on cancel. `context` is an object of
// the view the picker opens over.
using SingleFilePicker = std::function<QCoro::Task<PickedFilePtr>(QObject *context, QStringList extensions)>;

QCoro::Task<PickedFilePtr> pickFileWithDialog(QObject *context, QStringList extensions);

// The dialog. Tests answer through an override.
inline const rt::Provider<SingleFilePicker> filePickerProvider{[](rt::Ref &) -> SingleFilePicker { return pickFileWithDialog; }};

} // namespace vudar::widgets
