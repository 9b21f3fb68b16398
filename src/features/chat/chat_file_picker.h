#pragma once

#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vudar::chat {

// Lets the user pick several files with the given extensions; the chosen paths, none on cancel.
// `context` is an object of the view the picker opens over.
using FilePicker = std::function<QCoro::Task<QStringList>(QObject *context, QStringList extensions)>;

// The platform's file dialog. Tests answer through an override.
QCoro::Task<QStringList> pickFilesWithDialog(QObject *context, QStringList extensions);

inline const rt::Provider<FilePicker> chatFilePickerProvider{[](rt::Ref &) -> FilePicker { return pickFilesWithDialog; }};

} // namespace vudar::chat
