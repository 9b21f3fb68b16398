/*
 * Declares the archive route and the QML-facing state behind it. Every property reports through
 * the one signal changed(), so a change of state has to be followed by it for the view to update.
 * The invokables are thin entry points: they start the coroutines load() and restoreRow() and
 * return without waiting for them. What the view shows is derived on demand from m_page and the
 * flags rather than stored.
 */
#pragma once

// The archived officers, 20 a page, and restoring one after a confirmation. The screen serves
// the session and the access revision it was opened under; once either moved, or a read or a
// restore was refused access, it is closed for good.

#include "core/management/management_records.h"
#include "core/models/auth_session.h"
#include "runtime/cancel_token.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

rt::Route officerArchiveRoute(rt::ContainerHandle *container, const AuthSessionPtr &session);

class OfficerArchiveState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)

    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool restoring READ restoring NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool pagerShown READ pagerShown NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    // Moves with every page shown; a row's restore passes it back.
    Q_PROPERTY(quint64 pageSerial READ pageSerial NOTIFY changed)

public:
    // Closed wins over the others, then Offline, then Loading; Empty also covers a failed read.
    enum class Body { Closed, Offline, Loading, Empty, List };
    Q_ENUM(Body)

    explicit OfficerArchiveState(QObject *parent = nullptr);
    ~OfficerArchiveState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_owner); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session);

    Body body() const;
    QString message() const;
    QVariantList rows() const;
    bool restoring() const { return m_restoring; }
    bool refreshEnabled() const;
    // With 1 page the pager is hidden; with 2 or more it shows unless the page holds no items.
    bool pagerShown() const { return m_page && m_page->totalPages > 1 && !m_page->items.isEmpty(); }
    QString pageText() const;
    bool previousEnabled() const { return m_page && !m_restoring && m_page->page > 1; }
    bool nextEnabled() const { return m_page && !m_restoring && m_page->page < m_page->totalPages; }
    quint64 pageSerial() const { return m_pageSerial; }
    bool closed() const { return m_closed; }
    bool loading() const { return m_loading; }
    const std::optional<ManagementPage> &page() const { return m_page; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // pageSerial is the value the row was drawn with. If the page has changed since, the call does
    // nothing, so an index cannot hit a different record.
    Q_INVOKABLE void restore(int index, quint64 pageSerial) { restoreRow(index, pageSerial); }

    QCoro::Task<> load(qint64 page = 1);
    QCoro::Task<> restoreRow(int index, quint64 pageSerial);

signals:
    void changed();

protected:
    void starting(rt::ProviderContainer &c) override;
    void started() override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

private:
    bool hasScope(const AuthSessionPtr &session, qint64 revision) const;
    bool ready() const;
    void close();
    // Falls back to 1 while no page is held, as during a load or after a failed one.
    qint64 shownPageNumber() const { return m_page ? m_page->page : 1; }
    void showSnackBar(const QString &text);

    AuthSessionPtr m_owner;
    bool m_mounted = false;
    qint64 m_revision = 0;
    // m_online, m_inScope and m_loading start as true, so body() gives Loading before the first
    // build and the first answer instead of Closed or Empty.
    bool m_online = true;
    bool m_inScope = true;
    // The token of the latest load(); comparing it tells an outdated answer from a current one.
    std::optional<rt::CancelToken> m_cancel;
    std::optional<ManagementPage> m_page;
    quint64 m_pageSerial = 0;
    std::optional<QString> m_failure;
    bool m_loading = true;
    bool m_restoring = false;
    bool m_closed = false;
};

} // namespace vudar
