#pragma once

#include "runtime/provider.h"
#include "shared/widgets/controls/file_dialog.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>

namespace vudar::chat {

// Lets the user pick several files with the given extensions; the chosen paths, none on cancel.
// `context` is an object of the view the picker opens over.
using FilePicker = std::function<QCoro::Task<QStringList>(QObject *context, QStringList extensions)>;

// The platform's file dialog. Tests answer through an override.
inline const rt::Provider<FilePicker> chatFilePickerProvider{[](rt::Ref &) -> FilePicker {
    return [](QObject *context, QStringList extensions) { return widgets::pickFilesWithDialog(context, std::move(extensions)); };
}};

} // namespace vudar::chat
