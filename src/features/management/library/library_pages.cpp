/*
 * Builds the navigation routes to the library's QML pages. Each function packs the container
 * handle, the session and its own arguments into the page's property map, and derives the route
 * name from some of the same arguments. Optional numbers are flattened to plain ones on the way,
 * so a page recognises absence by a sentinel value.
 */
#include "features/management/library/library_pages.h"

#include "features/management/library/document_library_state.h"
#include "features/management/management_pages.h"

namespace vudar {

rt::Route documentLibraryRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> documentId)
{
    // An absent id reaches the page as 0, but the name is chosen from the optional itself:
    // document 42 gives "management/library/42", none gives "management/library".
    return rt::Route::page(managementViewUrl("DocumentLibraryPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("documentId"), documentId.value_or(0)}},
                           documentId ? QStringLiteral("management/library/") + QString::number(*documentId)
                                      : QStringLiteral("management/library"));
}

rt::Route documentLibraryEditorRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, LibraryWriteMode mode,
                                     std::optional<qint64> documentId, std::optional<qint64> versionId)
{
    // The name is the same for every mode and document, so what is being edited can be told only
    // from the properties.
    return rt::Route::page(managementViewUrl("DocumentLibraryEditorPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("mode"), int(mode)},
                            {QStringLiteral("documentId"), documentId.value_or(0)},
                            {QStringLiteral("versionId"), versionId.value_or(0)}},
                           QStringLiteral("management/library-editor"));
}

rt::Route documentTemplatesRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, std::optional<qint64> templateId,
                                 bool create, std::optional<qint64> initialBranch)
{
    // An absent branch becomes -1, not the 0 used for ids. A template id outranks `create` in the
    // name: id 7 with create true is "management/template", though both values still reach the
    // page.
    return rt::Route::page(managementViewUrl("DocumentTemplatesPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("templateId"), templateId.value_or(0)},
                            {QStringLiteral("create"), create},
                            {QStringLiteral("initialBranch"), initialBranch.value_or(-1)}},
                           templateId ? QStringLiteral("management/template") : create ? QStringLiteral("management/template-new")
                                                                                     : QStringLiteral("management/templates"));
}

} // namespace vudar
