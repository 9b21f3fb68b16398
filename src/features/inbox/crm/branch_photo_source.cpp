#include "features/inbox/crm/branch_photo_source.h"

#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"

namespace vudar::inbox {

BranchPhotoSource::BranchPhotoSource(QObject *parent) : QObject(parent)
{
    connect(this, &BranchPhotoSource::inputChanged, this, [this] {
        if (m_complete)
            restart();
    });
}

BranchPhotoSource::~BranchPhotoSource() = default;

void BranchPhotoSource::setContainer(rt::ContainerHandle *container)
{
    if (m_container == container)
        return;
    m_container = container;
    if (m_container)
        connect(m_container, &QObject::destroyed, this, [this] { m_watcher.reset(); });
    emit inputChanged();
}

QVariantMap BranchPhotoSource::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchPhotoSource::setScopeMap(const QVariantMap &scope)
{
    const std::optional<BranchCrmScope> next = branchCrmScopeFromVariant(scope);
    if (next == m_scope)
        return;
    m_scope = next;
    emit inputChanged();
}

void BranchPhotoSource::componentComplete()
{
    m_complete = true;
    restart();
}

void BranchPhotoSource::restart()
{
    m_watcher.reset();
    m_source = QUrl();
    m_status = QStringLiteral("loading");
    if (!m_container || !m_scope || m_path.isEmpty() || m_mimeType.isEmpty()) {
        m_status = QStringLiteral("unavailable");
        emit stateChanged();
        return;
    }
    const BranchPhotoKey key{m_path, m_mimeType, *m_scope, m_view ? static_cast<const void *>(m_view) : this};
    m_watcher = std::make_unique<rt::ProviderWatcher>(m_container->container(), [this, key](rt::ProviderWatcher &w) {
        const rt::AsyncValue<QByteArray> bytes = w.watch(branchPhotoBytesProvider(key));
        if (bytes.hasError()) {
            m_source = QUrl();
            m_status = QStringLiteral("unavailable");
        } else if (bytes.hasData() && !bytes.isLoading()) {
            // The bytes were proved to be of this type by the answer's own header.
            m_source = QUrl(QStringLiteral("data:") + m_mimeType + QStringLiteral(";base64,")
                            + QString::fromLatin1(bytes.value().toBase64()));
            m_status = QStringLiteral("ready");
        }
        emit stateChanged();
    });
    m_watcher->start();
}

} // namespace vudar::inbox
