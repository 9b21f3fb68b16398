#pragma once

// The company's document library: the list (a search and pages of twelve) or one document's
// detail with its version history, page by page through the ERP's cursors. What the user may do
// comes from the ERP's catalogue, read again on every change of session, connectivity or access
// revision; the library's loads wait for it. A change of owner, role or management branch closes
// the screen for good.

#include "core/documents/document_library_records.h"
#include "core/management/erp_management_api.h"
#include "core/models/auth_session.h"
#include "shared/widgets/screen_state.h"

#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

// The modes the library's manage menu offers, in this order.
enum class LibraryWriteMode { edit, remove, activate, folders };
QString libraryWriteModeText(LibraryWriteMode mode);

// What the catalogue lets the owner do with the library.
struct LibraryGrant {
    bool manage = false;
    bool templates = false;
    bool view = false;
    bool operator==(const LibraryGrant &) const = default;
    static LibraryGrant from(const ManagementAccessCatalog &catalog);
};

// A page's rows as the list shows them: id, title and the category and folder joined.
QVariantList documentLibraryRows(const DocumentLibraryPage &page);

// The owner may still act for the library: same owner, role and role code, and still one who
// manages branch KPIs.
bool sameLibraryOwner(const AuthSessionPtr &owner, const AuthSessionPtr &current);

class DocumentLibraryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // Body and Part share value names: only scoped names tell them apart in QML.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // 0 for the list form.
    Q_PROPERTY(qint64 documentId READ documentId WRITE setDocumentId NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool canOpenTemplates READ canOpenTemplates NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
    Q_PROPERTY(QString manageTooltip READ manageTooltip NOTIFY changed)
    Q_PROPERTY(QVariantList manageActions READ manageActions NOTIFY changed)
    // The list form.
    Q_PROPERTY(Part listPart READ listPart NOTIFY changed)
    Q_PROPERTY(QVariant listError READ listError NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString search READ search NOTIFY changed)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    // The detail form.
    Q_PROPERTY(Part detailPart READ detailPart NOTIFY changed)
    Q_PROPERTY(QVariant detailError READ detailError NOTIFY changed)
    Q_PROPERTY(QString documentTitle READ documentTitle NOTIFY changed)
    Q_PROPERTY(QString documentDescription READ documentDescription NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(bool historyVisible READ historyVisible NOTIFY changed)
    Q_PROPERTY(Part historyPart READ historyPart NOTIFY changed)
    Q_PROPERTY(QVariant historyError READ historyError NOTIFY changed)
    Q_PROPERTY(QVariantList versions READ versions NOTIFY changed)
    Q_PROPERTY(bool hasNewer READ hasNewer NOTIFY changed)
    Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY changed)

public:
    enum class Body { Locked, Offline, Loading, Failed, NoAccess, List, Detail };
    Q_ENUM(Body)
    enum class Part { Loading, Failed, Ready };
    Q_ENUM(Part)

    static constexpr int searchLimit = 160;

    explicit DocumentLibraryState(QObject *parent = nullptr);
    ~DocumentLibraryState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    qint64 documentId() const { return m_documentId; }
    void setDocumentId(qint64 id);

    Body body() const;
    QString title() const;
    QVariant error() const { return m_grantError; }
    bool canView() const;
    bool canManage() const;
    bool canOpenTemplates() const;
    bool canRefresh() const { return allowed() && online(); }
    QString manageTooltip() const;
    QVariantList manageActions() const;

    Part listPart() const { return part(m_page.has_value(), m_listError); }
    QVariant listError() const { return m_listError; }
    QVariantList rows() const;
    QString search() const { return m_search; }
    int page() const { return int(m_pageNumber); }
    int totalPages() const { return m_page ? int(m_page->totalPages) : 1; }
    QString pageText() const;

    Part detailPart() const { return part(m_detail.has_value(), m_detailError); }
    QVariant detailError() const { return m_detailError; }
    QString documentTitle() const { return m_detail ? m_detail->title : QString(); }
    QString documentDescription() const { return m_detail ? m_detail->description : QString(); }
    QVariantList fields() const;
    bool historyVisible() const { return m_historyVisible; }
    Part historyPart() const { return part(m_versions.has_value(), m_historyError); }
    QVariant historyError() const { return m_historyError; }
    QVariantList versions() const;
    bool hasNewer() const { return !m_cursors.isEmpty(); }
    bool hasOlder() const { return m_versions && m_versions->nextBeforeVersion.has_value(); }
    const QList<qint64> &cursors() const { return m_cursors; }
    bool closed() const { return m_closed; }
    std::optional<LibraryGrant> grant() const { return m_grant; }

    Q_INVOKABLE void searchFor(const QString &text);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void open(int index);
    Q_INVOKABLE void toggleHistory();
    Q_INVOKABLE void newerVersions();
    Q_INVOKABLE void olderVersions();
    // `mode` is a LibraryWriteMode index; `version` only for an activation.
    Q_INVOKABLE void manage(int mode, qint64 version = 0) { manageTask(mode, version); }
    Q_INVOKABLE void openTemplates() { templatesTask(); }
    Q_INVOKABLE void reload();

    Q_INVOKABLE static QString size(qint64 bytes);

    QCoro::Task<> manageTask(int mode, qint64 version);
    QCoro::Task<> templatesTask();
    // Opens the detail of `id` as a new page.
    bool openDocument(qint64 id);

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    static Part part(bool ready, const QVariant &error) { return error.isValid() ? Part::Failed : ready ? Part::Ready : Part::Loading; }
    std::optional<qint64> branchNow() const;
    bool sameBranch() const;
    bool allowed() const;
    bool online() const;
    void close();
    void loadContent();
    QCoro::Task<> loadPage();
    QCoro::Task<> loadDetail();
    QCoro::Task<> loadVersions();

    AuthSessionPtr m_session;
    qint64 m_documentId = 0;
    bool m_mounted = false;
    bool m_closed = false;
    std::optional<qint64> m_openedBranch;

    // The grant as the owner's catalogue gives it now; shown once its content was asked for.
    std::optional<LibraryGrant> m_grant;
    QVariant m_grantError;
    bool m_grantLoading = false;
    bool m_grantShown = false;

    QString m_search;
    qint64 m_pageNumber = 1;
    quint64 m_pageSequence = 0;
    std::optional<DocumentLibraryPage> m_page;
    QVariant m_listError;

    quint64 m_detailSequence = 0;
    std::optional<DocumentLibraryRecord> m_detail;
    QVariant m_detailError;

    bool m_historyVisible = false;
    QList<qint64> m_cursors;
    quint64 m_versionsSequence = 0;
    std::optional<DocumentVersionPage> m_versions;
    QVariant m_historyError;
};

} // namespace vudar
