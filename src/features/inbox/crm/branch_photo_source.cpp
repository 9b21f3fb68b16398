/*
 * Turns the bytes of one message photo into a data URL and a status text for QML. starting()
 * resets both to the loading state, then rebuild() watches the bytes provider under a key built
 * from the inputs and publishes what it answers through stateChanged().
 */
#include "features/inbox/crm/branch_photo_source.h"

#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"

namespace vudar::inbox {

// Each input restarts the read once the source has started.
BranchPhotoSource::BranchPhotoSource(QObject *parent) : ScreenState(Life{OnNewContainer::Restart}, parent)
{
    connect(this, &BranchPhotoSource::inputChanged, this, &BranchPhotoSource::restart);
}

BranchPhotoSource::~BranchPhotoSource() = default;

QVariantMap BranchPhotoSource::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchPhotoSource::setScopeMap(const QVariantMap &scope)
{
    const std::optional<BranchCrmScope> next = branchCrmScopeFromVariant(scope);
    // An equal scope returns here, so assigning the same map again does not restart the read.
    if (next == m_scope)
        return;
    m_scope = next;
    emit inputChanged();
}

void BranchPhotoSource::starting(rt::ProviderContainer &)
{
    m_source = QUrl();
    m_status = QStringLiteral("loading");
}

void BranchPhotoSource::rebuild(rt::ProviderWatcher &w)
{
    if (!m_scope || m_path.isEmpty() || m_mimeType.isEmpty()) {
        m_status = QStringLiteral("unavailable");
        emit stateChanged();
        return;
    }
    // Without a view, the source's own address takes its place in the key.
    const BranchPhotoKey key{m_path, m_mimeType, *m_scope, m_view ? static_cast<const void *>(m_view) : this};
    const rt::AsyncValue<QByteArray> bytes = w.watch(branchPhotoBytesProvider(key));
    if (bytes.hasError()) {
        m_source = QUrl();
        // Data that is still loading matches neither branch, so the source and status already set
        // stay as they are.
        m_status = QStringLiteral("unavailable");
    } else if (bytes.hasData() && !bytes.isLoading()) {
        // The bytes were proved to be of this type by the answer's own header.
        m_source = QUrl(QStringLiteral("data:") + m_mimeType + QStringLiteral(";base64,")
                        + QString::fromLatin1(bytes.value().toBase64()));
        m_status = QStringLiteral("ready");
    }
    emit stateChanged();
}

} // namespace vudar::inbox
