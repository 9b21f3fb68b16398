/*
 * Gives QML one merged notification list with its filters, unread total, busy flags and error, and
 * four invokable actions on it. The base class drives it through starting() and rebuild(), which
 * fill the fields at the end of the class; the getters read those fields. One signal, changed(),
 * serves the properties that can notify, so a single emission makes their bindings read again. The
 * actions start static coroutines, whose results come back through provider invalidation and
 * another rebuild(). An opened entry leaves through a C++ callback or, if that is not set, a QML
 * function.
 */
#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/models/mobile_capabilities.h"
#include "features/notifications/notification_filter.h"
#include "features/notifications/notification_list_model.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
class Navigator;
class SnackBars;
} // namespace vudar::rt

namespace vudar {

// Whose notifications a centre shows: fixed when it opens, never changed.
struct NotificationOwner {
    QString principal;
    QString generation;
    UserRole role = UserRole::employee;
    bool branchDirector = false;
    // Compares all four fields, so a new credential generation or role for the same principal is a
    // different owner. A field added here joins the test that locks the centre.
    bool operator==(const NotificationOwner &) const = default;

    // Empty without a session, or when reading the session throws rt::Exception.
    static std::optional<NotificationOwner> of(const AuthSessionPtr &session);
};

// Where an opened entry leads; the shell closes the centre before it navigates.
struct NotificationsCallbacks {
    // Each function may be left empty; the QML function of the same name is then used if it is
    // callable.
    std::function<void(QString leadId)> openLead;
    std::function<void()> openAttendance;
    std::function<void(SmartAttendanceTarget)> openAttendanceDetail;
    std::function<void(InternalNotificationTarget)> openInternal;
};

// The notification centre: the user's feed (or a branch director's bell), the verified attendance
// events, seven filters, opening an entry and marking everything read. Bound to the sign-in that
// was current when it opened; any other sign-in, role or loss of workspace access locks it.
class NotificationsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue openLead READ jsOpenLead WRITE setJsOpenLead)
    Q_PROPERTY(QJSValue openAttendance READ jsOpenAttendance WRITE setJsOpenAttendance)
    Q_PROPERTY(QJSValue openAttendanceDetail READ jsOpenAttendanceDetail WRITE setJsOpenAttendanceDetail)
    Q_PROPERTY(QJSValue openInternal READ jsOpenInternal WRITE setJsOpenInternal)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    Q_PROPERTY(QString selectedFilter READ selectedFilter NOTIFY changed)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY changed)
    Q_PROPERTY(bool markingAll READ markingAll NOTIFY changed)
    Q_PROPERTY(QString openingId READ openingId NOTIFY changed)
    Q_PROPERTY(ListState listState READ listState NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool fromSnapshot READ fromSnapshot NOTIFY changed)
    Q_PROPERTY(QVariant snapshotAt READ snapshotAt NOTIFY changed)
    Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
    Q_PROPERTY(vudar::NotificationListModel *model READ model CONSTANT)
    Q_PROPERTY(QString lockedMessage READ lockedText CONSTANT)

public:
    // Loading also covers a retry after a failure. Empty means that the feeds have loaded but the
    // effective filter leaves no entry.
    enum class ListState { Loading, Failed, Empty, Entries };
    Q_ENUM(ListState)

    static inline const QString attendancePrefix = QStringLiteral("smart-attendance:");
    static QString lockedText() { return QStringLiteral("Hãy mở lại Thông báo để xác minh phiên và quyền truy cập."); }

    explicit NotificationsScreenState(QObject *parent = nullptr);
    ~NotificationsScreenState() override;

    // For callers in C++ (and tests); QML sets the four function properties instead.
    void setCallbacks(NotificationsCallbacks callbacks) { m_callbacks = std::move(callbacks); }

    QJSValue jsOpenLead() const { return m_jsOpenLead; }
    void setJsOpenLead(const QJSValue &f) { m_jsOpenLead = f; }
    QJSValue jsOpenAttendance() const { return m_jsOpenAttendance; }
    void setJsOpenAttendance(const QJSValue &f) { m_jsOpenAttendance = f; }
    QJSValue jsOpenAttendanceDetail() const { return m_jsOpenAttendanceDetail; }
    void setJsOpenAttendanceDetail(const QJSValue &f) { m_jsOpenAttendanceDetail = f; }
    QJSValue jsOpenInternal() const { return m_jsOpenInternal; }
    void setJsOpenInternal(const QJSValue &f) { m_jsOpenInternal = f; }
    bool locked() const { return m_locked; }
    QVariantList filters() const;
    // The filter really applied, which can differ from the stored choice while that choice is not
    // offered.
    QString selectedFilter() const { return notificationFilterKey(effectiveFilter()); }
    int unreadTotal() const { return int(m_unreadTotal); }
    bool markingAll() const { return m_markingAll; }
    QString openingId() const { return m_openingId; }
    ListState listState() const { return m_listState; }
    QVariant error() const { return m_error; }
    QString emptyMessage() const;
    bool fromSnapshot() const { return m_fromSnapshot; }
    // An invalid QVariant reaches QML as undefined, so a binding can test for the absence of a
    // snapshot time.
    QVariant snapshotAt() const { return m_snapshotAt ? QVariant(*m_snapshotAt) : QVariant(); }
    bool reloading() const { return m_reloading; }
    // Points to a member, so it stays the same for the life of this object and the property can be
    // CONSTANT. Changes are announced by the model's own row signals.
    NotificationListModel *model() { return &m_model; }

    Q_INVOKABLE void selectFilter(const QString &key);
    Q_INVOKABLE void reload();
    // The id must belong to a row now in the model, that is, one that passed the current filter;
    // otherwise nothing happens. It is also ignored while another entry is being opened.
    Q_INVOKABLE void open(const QString &id);
    Q_INVOKABLE void markAllRead();

    // The notifications of one merge, before filtering: main feed, then bell, then attendance.
    static bool isAttendanceEntry(const AppNotification &n) { return n.id.startsWith(attendancePrefix); }

signals:
    void changed();

private:
    // Must have run before rebuild() can accept a session, since it sets the owner that rebuild()
    // compares with.
    void starting(rt::ProviderContainer &container) override;
    void rebuild(rt::ProviderWatcher &w) override;
    NotificationFilter effectiveFilter() const;
    std::vector<NotificationFilter> offeredFilters() const;
    // Judges the values it is given, so rebuild() can pass watched ones and ownedFeedSession()
    // freshly read ones to the same rule.
    bool canUseFeed(const AuthSessionPtr &session, const std::optional<MobileCapabilities> &capabilities) const;
    // The current session while the centre still owns the feed, read now; null otherwise.
    AuthSessionPtr ownedFeedSession() const;
    void setOpeningId(const QString &id);
    void showSnackBar(const QString &text) const;
    rt::Navigator *navigator() const;
    void invalidateMainFeed() const;
    void invalidateAttendanceFeed() const;
    void invalidateBellFeed() const;
    void runOpenLead(const QString &id);
    void runOpenAttendance();
    void runOpenAttendanceDetail(const SmartAttendanceTarget &target);
    void runOpenInternal(const InternalNotificationTarget &target);

    // The coroutines are static and take a QPointer instead of using this, which would dangle if
    // the screen were destroyed during a wait. After each co_await, self has to be tested before
    // it is used again.
    static QCoro::Task<> reloadNow(QPointer<NotificationsScreenState> self);
    static QCoro::Task<> openNow(QPointer<NotificationsScreenState> self, AppNotification entry);
    static QCoro::Task<> openBellEntryNow(QPointer<NotificationsScreenState> self, AppNotification entry);
    static QCoro::Task<> openTargetNow(QPointer<NotificationsScreenState> self, AppNotification entry);
    static QCoro::Task<> openConversationNow(QPointer<NotificationsScreenState> self, QString conversationId);
    // The session is the one the caller checked at its start, so a whole batch is sent for the
    // same sign-in.
    static QCoro::Task<> markOne(QPointer<NotificationsScreenState> self, AppNotification entry, AuthSessionPtr session,
                                     bool invalidate);
    static QCoro::Task<> markAllNow(QPointer<NotificationsScreenState> self);

    NotificationsCallbacks m_callbacks;
    QJSValue m_jsOpenLead;
    QJSValue m_jsOpenAttendance;
    QJSValue m_jsOpenAttendanceDetail;
    QJSValue m_jsOpenInternal;

    // Empty when nobody was signed in at the start; the centre then stays locked.
    std::optional<NotificationOwner> m_owner;
    // Turns true the first time the capability is seen and is not reset by rebuild().
    bool m_workspaceAccess = false;
    // The user's choice as made; read it through effectiveFilter() when deciding what to show.
    NotificationFilter m_selected = NotificationFilter::all;
    // Empty when no entry is being opened. Change it through setOpeningId(), so that the model
    // marks the same row.
    QString m_openingId;
    bool m_markingAll = false;
    bool m_reloading = false;

    // What the last run of the watcher saw.
    bool m_locked = true;
    bool m_director = false;
    // Set for directors only. It decides whether the bell is watched and whether the messages
    // filter is offered.
    std::optional<BranchCrmScope> m_bellScope;
    std::optional<NotificationFeed> m_bellFeed;      // loaded only
    // Kept beyond the merge because markAllNow() takes its unread events from here, independent of
    // the selected filter.
    std::optional<NotificationFeed> m_attendanceFeed; // loaded only
    // Summed in 64 bits and narrowed to int only for the property.
    qint64 m_unreadTotal = 0;
    ListState m_listState = ListState::Loading;
    // Holds a value only while the list state is Failed; each rebuild() clears it first.
    QVariant m_error;
    bool m_fromSnapshot = false;
    // Set only together with m_fromSnapshot, and it may be empty even then if the feed gives no
    // time.
    std::optional<QDateTime> m_snapshotAt;
    NotificationListModel m_model;
};

} // namespace vudar
