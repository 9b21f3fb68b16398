#pragma once

#include "shared/widgets/lists/scroll_memory.h"
#include "core/models/lead.h"
#include "core/models/mobile_capabilities.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/lead_repository.h"
#include "features/vudar/lead_branch_source.h"
#include "features/vudar/lead_facts.h"
#include "features/vudar/lead_list_model.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::leads {

// The leads list: search (350 ms), the phone chips, the first page from the provider family keyed
// by the query, the pages after it, the offline snapshot, and the opening of a lead (tapped, or
// asked for by a notification) after a fresh read under the same principal, session, read scope
// and repository. Each wait is followed by those checks; a page or an opening that lost them is
// dropped silently.
class VudarScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::leads::LeadBranchSourceHandle *branchSource READ branchSource WRITE setBranchSource NOTIFY branchSourceChanged)
    // "all", "has_phone" or "no_phone"; taken once, when the screen starts.
    Q_PROPERTY(QString initialPhoneFilter READ initialPhoneFilter WRITE setInitialPhoneFilter NOTIFY configChanged)
    Q_PROPERTY(bool createdToday READ createdToday WRITE setCreatedToday NOTIFY configChanged)
    Q_PROPERTY(bool hasHeader READ hasHeader WRITE setHasHeader NOTIFY configChanged)
    // Whether the host shows the screen now.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(vudar::leads::LeadListModel *model READ model CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY configChanged)
    // "loading", "error", "forbidden", "empty", "unverified" or "data".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool fromSnapshot READ fromSnapshot NOTIFY changed)
    Q_PROPERTY(QVariant snapshotAt READ snapshotAt NOTIFY changed)
    Q_PROPERTY(QString phoneFilter READ phoneFilter NOTIFY changed)
    Q_PROPERTY(QVariantList phoneChips READ phoneChips CONSTANT)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool contactShown READ contactShown NOTIFY changed)
    Q_PROPERTY(QString scrollKey READ scrollKey NOTIFY changed)

public:
    explicit VudarScreenState(QObject *parent = nullptr);
    ~VudarScreenState() override;

    LeadBranchSourceHandle *branchSource() const { return m_sourceHandle; }
    void setBranchSource(LeadBranchSourceHandle *source);
    QString initialPhoneFilter() const { return m_initialPhoneFilter; }
    void setInitialPhoneFilter(const QString &key);
    bool createdToday() const { return m_createdToday; }
    void setCreatedToday(bool today);
    bool hasHeader() const { return m_hasHeader; }
    void setHasHeader(bool header);
    bool active() const { return m_active; }
    void setActive(bool active);

    LeadListModel *model() const { return m_model; }
    QString title() const;
    QString status() const { return m_status; }
    QVariant error() const { return m_error; }
    QString emptyText() const;
    bool fromSnapshot() const { return m_fromSnapshot; }
    QVariant snapshotAt() const { return m_snapshotAt ? QVariant(*m_snapshotAt) : QVariant(); }
    QString phoneFilter() const { return m_phoneFilter.key(); }
    QVariantList phoneChips() const;
    bool hasMore() const { return m_nextCursor.has_value(); }
    bool loadingMore() const { return m_loadingMore; }
    bool contactShown() const;
    QString scrollKey() const;

    LeadListQuery query() const;
    std::optional<DetailReadScope> detailReadScope() const;
    bool selected() const { return m_active; }
    bool deepLinkPending() const { return m_deepLinkPending; }
    bool contactBusy() const { return m_contactBusy; }
    // Still here, selected, under `scope` and over the very same repository.
    bool sameDetailRead(const DetailReadScope &scope, const LeadRepository &repository) const;

    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void chooseFilter(const QString &key);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    // A tap on a row.
    Q_INVOKABLE void openLead(const QString &id, QObject *context = nullptr);
    // A row's call ("call") or Zalo ("zalo") button.
    Q_INVOKABLE void contact(const QString &id, const QString &action);
    // The contact flow of a row or of the detail sheet, whose route is `route`.
    QCoro::Task<> openContactAction(Lead lead, DetailReadScope scope, LeadContactAction action,
                                    std::optional<quint64> route);
    Q_INVOKABLE void rememberScroll(const QString &key, int row, qreal offset) { m_scroll.remember(key, row, offset); }
    Q_INVOKABLE QVariantMap scrollFor(const QString &key) const { return m_scroll.recall(key); }

signals:
    void branchSourceChanged();
    void configChanged();
    void activeChanged();
    void changed();

private:
    const LeadBranchSource *source() const { return m_sourceHandle ? &m_sourceHandle->source() : nullptr; }
    LeadFirstPage firstPageOf(const LeadListQuery &query) const;
    bool sourceAllowed() const;
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void showPage(const LeadPage &page);
    void resetPagination();
    void rebuild();
    QList<Lead> rows() const;
    void snack(const QString &text);
    std::optional<quint64> ownRoute() const;
    bool routeIsTop(std::optional<quint64> route) const;
    void queueDeepLink(const std::optional<QString> &id);
    QCoro::Task<LeadPage> fetchNext(LeadListQuery query, QString cursor);
    QCoro::Task<> loadMoreNow();
    QCoro::Task<> refreshFirstPage(LeadListQuery query);
    QCoro::Task<> showLead(Lead lead, DetailReadScope scope);
    QCoro::Task<> showLeadById(QString id);
    QCoro::Task<> openThroughSource(QPointer<QObject> context, Lead lead);
    QCoro::Task<> showLeadSheet(Lead lead, DetailReadScope scope, LeadRepository repository, bool verified);

    QPointer<LeadBranchSourceHandle> m_sourceHandle;
    std::shared_ptr<rt::Clock> m_clock;
    LeadListModel *m_model;

    QString m_initialPhoneFilter = QStringLiteral("all");
    bool m_createdToday = false;
    bool m_hasHeader = false;
    bool m_active = true;

    QString m_search;
    QString m_pendingSearch;
    LeadPhoneFilter m_phoneFilter = LeadPhoneFilter::all;
    rt::ClockTimer m_searchTimer;
    bool m_deepLinkPending = false;
    // What identifies the first page last shown: a new one restarts the paging.
    struct PageMark {
        const void *items = nullptr;
        qsizetype size = 0;
        std::optional<QString> nextCursor;
        bool fromSnapshot = false;
        bool operator==(const PageMark &) const = default;
    };
    std::optional<PageMark> m_firstPage;
    QList<Lead> m_pageItems;
    std::optional<qint64> m_pageTotal;
    quint64 m_pageGeneration = 0;
    QList<Lead> m_extraVudar;
    std::optional<QString> m_nextCursor;
    bool m_loadingMore = false;
    bool m_contactBusy = false;
    widgets::ScrollMemory m_scroll;

    std::optional<MobileCapabilities> m_capabilities;
    std::optional<QString> m_principal;
    std::optional<QString> m_generation;
    QString m_status = QStringLiteral("loading");
    QVariant m_error;
    bool m_fromSnapshot = false;
    std::optional<QDateTime> m_snapshotAt;
};

} // namespace vudar::leads
