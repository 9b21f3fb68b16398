#pragma once

// The pages of the document library: the list or a document's detail, its editor, and the
// templates in their catalogue, new-template and editor modes.

#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"

#include <optional>

namespace vudar {

enum class LibraryWriteMode;

// The list without a document id.
rt::Route documentLibraryRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> documentId);
// Closes with the ERP's confirmation text.
rt::Route documentLibraryEditorRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, LibraryWriteMode mode,
                                     std::optional<qint64> documentId, std::optional<qint64> versionId);
// The catalogue without a template id and not creating; closes with a library document id, 0
// after a template was saved, or nothing.
rt::Route documentTemplatesRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> templateId,
                                 bool create, std::optional<qint64> initialBranch);

} // namespace vudar
