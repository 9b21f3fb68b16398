#pragma once

// "Nhu cầu tuyển dụng": one page of a customer company's needs, bound to the account, the branch
// and the access revision it opened with, and the one creation the ERP has not yet confirmed.

#include "core/models/auth_session.h"
#include "runtime/async_value.h"
#include "runtime/navigator.h"
#include "core/organization/recruitment_needs.h"
#include "features/management/workers/worker_screen_state.h"

#include <QCoroTask>
#include <QMap>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

// The access revision a view was opened at, with the explicit invalidations behind it: a move of
// the revision that only returns to the foreground made leaves the view current.
struct NeedAccessBinding {
    qint64 revision = 0;
    qint64 invalidations = 0;
    bool holdsAt(qint64 currentRevision, qint64 currentInvalidations) const
    {
        return currentRevision == revision || currentInvalidations == invalidations;
    }
};

// A creation sent once and not confirmed: resent unchanged, with the same id, until the ERP
// answers for it.
struct PendingNeedRequest {
    QString clientRequestId;
    // The access revision it was built at, and the explicit invalidations behind that revision.
    qint64 revision = 0;
    qint64 invalidations = 0;
    QMap<QString, QString> values;
    bool operator==(const PendingNeedRequest &) const = default;
};

class ManagementRecruitmentNeedsState : public WorkerScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 companyId READ companyId WRITE setCompanyId NOTIFY inputsChanged)
    Q_PROPERTY(QString companyTitle READ companyTitle WRITE setCompanyTitle NOTIFY inputsChanged)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString addText READ addText NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)

public:
    // In the order the body checks them.
    enum class Body { Locked, Offline, Loading, Failed, Page, Unavailable };
    Q_ENUM(Body)

    explicit ManagementRecruitmentNeedsState(QObject *parent = nullptr);

    qint64 companyId() const { return m_companyId; }
    void setCompanyId(qint64 id);
    const QString &companyTitle() const { return m_companyTitle; }
    void setCompanyTitle(const QString &title);

    Body body() const { return m_body; }
    QVariant error() const;
    // "" when no need may be added.
    QString addText() const;
    QVariantList cards() const;
    bool pagerShown() const { return m_needs && (m_page > 1 || m_needs->hasMore); }
    QString pageText() const { return QStringLiteral("Trang ") + QString::number(m_page); }
    bool previousEnabled() const { return m_page >= 2; }
    bool nextEnabled() const { return m_needs && m_needs->hasMore; }
    qint64 page() const { return m_page; }
    bool lost() const { return m_lost; }
    const std::optional<PendingNeedRequest> &pending() const { return m_pending; }

    Q_INVOKABLE void retry();
    // "Thêm nhu cầu" or "Xác nhận nhu cầu đang chờ": the dialog with the pending request.
    Q_INVOKABLE void add();
    // The need's detail; the page loads again once it is closed.
    Q_INVOKABLE void open(qint64 needId);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // What the dialog hands back: the request to keep (none to forget it), for the revision (and
    // its explicit invalidations) its button was made at. Ignored once the list changed hands,
    // was lost or access was re-checked since.
    void keepPending(std::optional<PendingNeedRequest> request, qint64 revision, qint64 invalidations);
    qint64 revision() const { return m_revision; }
    // The revision of this build, for a dialog opened from it.
    NeedAccessBinding binding() const;

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    bool inScope(rt::ProviderContainer &c) const;
    void dropStalePending(rt::ProviderContainer &c, qint64 revision);
    QCoro::Task<> addNeed();
    QCoro::Task<> openNeed(qint64 needId);

    qint64 m_companyId = 0;
    QString m_companyTitle;
    qint64 m_page = 1;
    std::optional<qint64> m_openedBranch;
    bool m_lost = false;
    qint64 m_revision = 0;
    std::optional<PendingNeedRequest> m_pending;
    Body m_body = Body::Loading;
    std::exception_ptr m_error;
    std::optional<ManagementRecruitmentNeeds> m_needs;
};

// The body of the list and of the detail, checked in the order of Body; `error` and `record` are
// filled for Failed and for the record's own body.
template <class Record>
ManagementRecruitmentNeedsState::Body recruitmentBody(bool allowed, bool online,
                                                      const std::optional<rt::AsyncValue<std::optional<Record>>> &value,
                                                      std::exception_ptr &error, std::optional<Record> &record)
{
    using Body = ManagementRecruitmentNeedsState::Body;
    error = nullptr;
    record.reset();
    if (!allowed || !value)
        return Body::Locked;
    if (!online)
        return Body::Offline;
    if (value->isLoading())
        return Body::Loading;
    if (value->hasError()) {
        error = value->error();
        return Body::Failed;
    }
    if (!value->value())
        return Body::Unavailable;
    record = value->value();
    return Body::Page;
}

rt::Route recruitmentNeedRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, qint64 companyId, qint64 needId,
                               std::optional<qint64> branch);

} // namespace vudar
