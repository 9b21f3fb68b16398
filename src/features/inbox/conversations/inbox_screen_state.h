#pragma once

#include "shared/widgets/lists/scroll_memory.h"
#include "core/models/auth_session.h"
#include "features/inbox/conversations/conversation_list_model.h"
#include "features/inbox/conversations/inbox_feed.h"
#include "runtime/clock.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/controls/media_images.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar::inbox {

class InboxFilterDraft;

// The conversation inbox: the query (search, quick filter, advanced conditions, drill-down), its
// first page from the provider family keyed by that query, the pages after it, realtime refreshes
// coalesced over 300 ms (or a 15 s poll under a feed), and the choice of a conversation.
//
// Every wait is followed by the checks that its answer still belongs here: the state exists, the
// query, the principal and the read scope are those it started with, and a feed still allows it.
class InboxScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vudar::inbox::InboxFeedHandle *feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(QString drilldown READ drilldown WRITE setDrilldown NOTIFY drilldownChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The host's callback without arguments telling whether it shows the list now; none, or a
    // result other than false, counts as shown. Asked each time it matters.
    Q_PROPERTY(QJSValue isActive READ isActive WRITE setIsActive NOTIFY activeChanged)
    Q_PROPERTY(QString screenKey READ screenKey WRITE setScreenKey NOTIFY screenKeyChanged)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    Q_PROPERTY(vudar::inbox::ConversationListModel *model READ model CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool fromSnapshot READ fromSnapshot NOTIFY changed)
    Q_PROPERTY(QVariant snapshotAt READ snapshotAt NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(int advancedFilterCount READ advancedFilterCount NOTIFY changed)
    Q_PROPERTY(bool settingsButtonShown READ settingsButtonShown NOTIFY changed)
    Q_PROPERTY(bool personalZaloShown READ personalZaloShown NOTIFY changed)
    Q_PROPERTY(QString queryKey READ queryKey NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY selectionChanged)
    // The selected conversation's record, as the chat page takes it.
    Q_PROPERTY(QVariant selectedConversation READ selectedConversation NOTIFY selectionChanged)

public:
    explicit InboxScreenState(QObject *parent = nullptr);
    ~InboxScreenState() override;

    InboxFeedHandle *feed() const { return m_feedHandle; }
    void setFeed(InboxFeedHandle *feed);
    QString drilldown() const { return m_drilldown; }
    void setDrilldown(const QString &drilldown);
    bool active() const { return m_active; }
    void setActive(bool active);
    QJSValue isActive() const { return m_isActive; }
    void setIsActive(const QJSValue &callback);
    QString screenKey() const { return m_screenKey; }
    void setScreenKey(const QString &key);
    bool wide() const { return m_wide; }
    void setWide(bool wide);

    ConversationListModel *model() const { return m_model; }
    QString title() const;
    QString status() const { return m_status; }
    QVariant error() const { return m_error; }
    QString emptyText() const;
    bool fromSnapshot() const { return m_fromSnapshot; }
    QVariant snapshotAt() const { return m_snapshotAt ? QVariant(*m_snapshotAt) : QVariant(); }
    QVariantList chips() const;
    QString filter() const { return m_filter; }
    bool hasMore() const { return m_cursor.has_value(); }
    bool loadingMore() const { return m_loadingMore; }
    int advancedFilterCount() const;
    bool settingsButtonShown() const { return m_settingsAccess && m_drilldown.isEmpty(); }
    bool personalZaloShown() const { return !ownFeed() && m_personalZalo.has_value(); }
    QString queryKey() const;
    QString selectedId() const { return m_selected ? (*m_selected)->id : QString(); }
    QVariantMap selected() const;
    QVariant selectedConversation() const { return m_selected ? QVariant::fromValue(*m_selected) : QVariant(); }

    // The query the list shows now.
    InboxQuery query() const;
    bool isVisible() const;
    bool workspaceView() const;
    int refreshCount() const { return m_refreshes; }

    // Every change restarts the 350 ms wait before the query changes.
    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void chooseFilter(const QString &key);
    Q_INVOKABLE void clearAdvancedFilters();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    // A tap on a row: the detail pane in the wide layout, else a page of its own.
    Q_INVOKABLE void openConversation(const QString &id, QObject *context = nullptr);
    Q_INVOKABLE void showFilters();
    Q_INVOKABLE void openSettings();
    // "Zalo cá nhân": the personal threads of the principal the button was shown for.
    Q_INVOKABLE void openPersonalZalo();
    Q_INVOKABLE void rememberScroll(const QString &key, int row, qreal offset) { m_scroll.remember(key, row, offset); }
    Q_INVOKABLE QVariantMap scrollFor(const QString &key) const { return m_scroll.recall(key); }
    // "tel" or "zalo" for the selected conversation's phone.
    Q_INVOKABLE void openContact(const QString &kind);
    void scheduleRealtimeRefresh();
    // Applies a sheet's working copy (owners only with the workspace view).
    void applyDraft(const InboxFilterDraft &draft);

    // The summary pane's phone: callable numbers only.
    static bool isCallable(const QString &phone);
    static QUrl zaloLink(const QString &phone);

signals:
    void feedChanged();
    void drilldownChanged();
    void activeChanged();
    void screenKeyChanged();
    void wideChanged();
    void changed();
    void selectionChanged();

private:
    const InboxFeed *ownFeed() const { return m_feedHandle ? &m_feedHandle->feed() : nullptr; }
    InboxFirstPage firstPageOf(const InboxQuery &query) const;
    bool feedAllowed() const;
    // The host shows the list: `active`, and the host's callback does not say otherwise.
    bool hostShows() const;
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;
    void showPage(const ConversationPage &page);
    void resetPagination();
    void queryChanged();
    void bindMedia(const AuthSessionPtr &session);
    QCoro::Task<> refreshRealtime();
    QCoro::Task<> loadMoreNow();
    QCoro::Task<> pushChat(Conversation conversation);
    QCoro::Task<> openThroughFeed(QPointer<QObject> context, Conversation conversation);
    QCoro::Task<> showFiltersNow();
    QCoro::Task<> openLinkNow(QUrl link);
    void snack(const QString &text);
    QVariantMap chatProperties(const Conversation &c) const;
    QCoro::Task<ConversationPage> fetchNext(InboxQuery query, QString scope, QString cursor);
    // Refreshes the first page of `query` and waits for it.
    QCoro::Task<> refreshFirstPage(InboxQuery query);
    void setStatus(QString status, QVariant error = {});

    QPointer<InboxFeedHandle> m_feedHandle;
    std::shared_ptr<rt::Clock> m_clock;
    ConversationListModel *m_model;
    widgets::MediaImageBinding m_media;
    QString m_mediaScope;

    QString m_drilldown;
    bool m_active = true;
    QJSValue m_isActive;
    // The filter sheet's working copy while it is open: it hears at once when the scope closes it.
    QPointer<InboxFilterDraft> m_openDraft;
    QString m_screenKey;
    bool m_wide = false;

    QString m_filter = QStringLiteral("mine");
    bool m_filterChosen = false;
    QString m_search;
    QString m_phone = QStringLiteral("all");
    QString m_readState = QStringLiteral("all");
    QString m_reply = QStringLiteral("all");
    QString m_priority;
    bool m_slaOverdue = false;
    QSet<QString> m_channelIds, m_ownerIds, m_stageIds;
    boost::json::object m_filterCounts;
    std::optional<InboxQuery> m_pagedQuery;
    std::optional<QString> m_pagedPrincipal;
    QList<Conversation> m_extraItems;
    std::optional<QString> m_cursor;
    bool m_loadingMore = false;
    bool m_refreshing = false;
    bool m_refreshPending = false;
    int m_refreshes = 0;
    std::optional<Conversation> m_selected;
    widgets::ScrollMemory m_scroll;

    std::optional<MobileCapabilities> m_capabilities;
    bool m_settingsAccess = false;
    std::optional<QString> m_personalZalo;
    QString m_status = QStringLiteral("loading");
    QVariant m_error;
    bool m_fromSnapshot = false;
    std::optional<QDateTime> m_snapshotAt;
    QList<Conversation> m_pageItems;

    rt::ClockTimer m_searchTimer;
    rt::ClockTimer m_refreshTimer;
    rt::ClockTimer m_pollTimer;
    QString m_pendingSearch;

    friend class InboxFilterDraft;
};

} // namespace vudar::inbox
