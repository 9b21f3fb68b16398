#pragma once

// The full-page viewer of one protected management file: a support attachment of a record, a
// record's document, the photo or PDF that proves a branch attendance request, one side of an
// officer's or a worker's identity card, or an issued document of the templates archive. The file
// is held in memory only, for as long as the session, the branch, the access revision and the
// connection it was opened under still hold (each as its form asks), and a card's side only while
// the window is on screen and the active one; any change drops it at once.

#include "core/documents/document_library_records.h"
#include "core/management/management_attachment.h"
#include "core/management/management_documents.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"
#include "shared/widgets/controls/fitted_image.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar {

class ErpManagementApi;
using ErpManagementApiPtr = std::shared_ptr<ErpManagementApi>;

class AttachmentViewState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The opener's session; the signed-in one when none is given.
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    // The attendance request id for evidence.
    Q_PROPERTY(qint64 ownerId READ ownerId WRITE setOwnerId NOTIFY changed)
    // { id, name, mimeType, size (or null), path }
    Q_PROPERTY(QVariantMap attachment READ attachmentValue WRITE setAttachmentValue NOTIFY changed)
    Q_PROPERTY(bool attendanceEvidence READ attendanceEvidence WRITE setAttendanceEvidence NOTIFY changed)
    // A record document's scope (a ManagementDocumentScope index); -1 for none.
    Q_PROPERTY(int documentScope READ documentScope WRITE setDocumentScope NOTIFY changed)
    // The library form: { id, mimeType, name, sha256, size, versionId } of the download.
    Q_PROPERTY(QVariantMap libraryRecord READ libraryRecord WRITE setLibraryRecord NOTIFY changed)
    Q_PROPERTY(bool templateArchive READ templateArchive WRITE setTemplateArchive NOTIFY changed)
    // The identity-card form: a ManagementOfficerIdentity, its side (a ManagementIdentitySide
    // index; -1 for none) and whether the card is a worker's.
    Q_PROPERTY(QVariant identity READ identityValue WRITE setIdentityValue NOTIFY changed)
    Q_PROPERTY(int identitySide READ identitySideValue WRITE setIdentitySide NOTIFY changed)
    Q_PROPERTY(bool worker READ worker WRITE setWorker NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The text is an Office document's extracted preview.
    Q_PROPERTY(bool office READ office NOTIFY changed)
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY changed)
    Q_PROPERTY(bool pdf READ pdf NOTIFY changed)
    Q_PROPERTY(bool rendering READ rendering NOTIFY changed)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)

public:
    // Hidden: a card's side while the window is not on screen or not the active one.
    enum class Body { Locked, Hidden, Offline, Pending, Failed, Loading, Text, Image };
    Q_ENUM(Body)

    explicit AttachmentViewState(QObject *parent = nullptr);
    ~AttachmentViewState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    qint64 ownerId() const { return m_ownerId; }
    void setOwnerId(qint64 id);
    QVariantMap attachmentValue() const;
    void setAttachmentValue(const QVariantMap &value);
    bool attendanceEvidence() const { return m_evidence; }
    void setAttendanceEvidence(bool value);
    int documentScope() const { return m_scope ? int(*m_scope) : -1; }
    void setDocumentScope(int scope);
    QVariantMap libraryRecord() const;
    void setLibraryRecord(const QVariantMap &value);
    bool templateArchive() const { return m_templateArchive; }
    void setTemplateArchive(bool value);
    QVariant identityValue() const { return m_identity ? QVariant::fromValue(*m_identity) : QVariant(); }
    void setIdentityValue(const QVariant &value);
    int identitySideValue() const { return m_side ? int(*m_side) : -1; }
    void setIdentitySide(int side);
    bool worker() const { return m_worker; }
    void setWorker(bool value);
    // The container of the view the page stands in, for a page pushed without one.
    Q_INVOKABLE vudar::rt::ContainerHandle *nearestContainer(QObject *from) const;

    Body body() const;
    QString title() const;
    QVariant error() const { return m_error; }
    QString text() const { return m_text; }
    bool office() const { return m_attachment.officeKind().has_value(); }
    QString offlineText() const;
    bool pdf() const { return !m_pdfBytes.isEmpty(); }
    bool rendering() const { return m_rendering; }
    int pageIndex() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    const QImage &image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }
    bool fileRead() const { return m_fileRead; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();

    QCoro::Task<> load();
    QCoro::Task<> renderPdf(int page);

    // Decoded with the longer side at most `longestSide` pixels; refuses more than 24,000,000 pixels.
    static QImage decodeImage(const QByteArray &bytes, int longestSide = 2048);

signals:
    void changed();
    void imageChanged();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    void containerGone() override;
    enum class Form { Support, RecordDocument, Evidence, IdentityCard, Library };
    Form form() const;
    bool branchBound() const { return form() != Form::Support && form() != Form::IdentityCard; }
    bool needsNetwork() const { return form() == Form::Evidence || form() == Form::Library || form() == Form::IdentityCard; }
    // The bytes are a picture: an identity side, or an attachment of a picture type.
    bool picture() const { return form() == Form::IdentityCard || m_attachment.isImage(); }
    // On screen and the active window: the one state in which a card's side may be held.
    static bool inForeground();
    void followForeground();
    QCoro::Task<QByteArray> readFile(ErpManagementApiPtr api, std::optional<rt::CancelToken> cancel);
    AuthSessionPtr currentSession() const;
    std::optional<qint64> currentBranch() const;
    bool inScope() const;
    bool offline() const;
    qint64 revisionNow() const;
    qint64 invalidationsNow() const;
    bool isCurrent(quint64 serial) const;
    bool isTopRoute() const;
    void clear();
    void reloadWhenDue();
    void showImage(QImage image);

    QMetaObject::Connection m_routeChanges;
    bool m_shown = false;

    AuthSessionPtr m_session;
    qint64 m_ownerId = 0;
    ManagementAttachment m_attachment;
    bool m_evidence = false;
    std::optional<ManagementDocumentScope> m_scope;
    std::optional<ManagementDownloadGrant> m_grant;
    bool m_templateArchive = false;
    bool m_previewing = false;
    std::optional<ManagementOfficerIdentity> m_identity;
    std::optional<ManagementIdentitySide> m_side;
    bool m_worker = false;
    // False only for a card's side while the window is away.
    bool m_visible = true;
    QList<QMetaObject::Connection> m_foreground;

    std::optional<rt::CancelToken> m_token;
    quint64 m_tokenSerial = 0;
    quint64 m_currentSerial = 0;
    bool m_fileRead = false;
    QImage m_image;
    QString m_text;
    QVariant m_error;
    QByteArray m_pdfBytes;
    bool m_rendering = false;
    int m_page = 0;
    int m_pageCount = 0;

    qint64 m_accessRevision = 0;
    // Explicit invalidations seen; a revision moved by a plain return to the window keeps the file shown.
    qint64 m_invalidations = 0;
    bool m_reloadPending = false;
    bool m_locked = false;
    std::optional<qint64> m_libraryBranch;
    bool m_wasOffline = false;
};

// The view's picture, fitted inside the item with its aspect kept. It is drawn from one texture
// of the decoded picture, so a zoom that grows the item costs no memory of its own.
class AttachmentImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::AttachmentViewState *source READ source WRITE setSource NOTIFY sourceChanged)
    // A picture of another state, drawn when no viewer is the source.
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY sourceChanged)

public:
    explicit AttachmentImage(QQuickItem *parent = nullptr);

    AttachmentViewState *source() const { return m_source; }
    void setSource(AttachmentViewState *source);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);

signals:
    void sourceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;

private:
    QPointer<AttachmentViewState> m_source;
    QMetaObject::Connection m_connection;
    QImage m_image;
    widgets::FittedImageNode m_node;
};

} // namespace vudar
