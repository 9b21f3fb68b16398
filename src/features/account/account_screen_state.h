#pragma once

#include "core/account/account_presence.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "core/models/auth_session.h"
#include "features/account/session_list_model.h"
#include "runtime/async_value.h"
#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
class ProviderContainer;
} // namespace vudar::rt

namespace vudar {

// Which sign-in a result belongs to: principal namespace and credential generation.
struct SessionIdentity {
    QString principal;
    QString generation;
    bool operator==(const SessionIdentity &) const = default;

    static std::optional<SessionIdentity> of(const AuthSessionPtr &session);
    // "principal|generation", to hand the owner on to the device list.
    QString key() const { return principal + u'\n' + generation; }
    static std::optional<SessionIdentity> fromKey(const QString &key);
};

// The account page and its second form, the device list: who is signed in, the push card, the
// work availability, the signed-in devices (sign out one or every other), signing out of this
// device, the public links and the version.
//
// The devices belong to the sign-in the page was opened for: after a change of account the list
// is cleared and nothing of it can be signed out.
class AccountScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool devicesOnly MEMBER m_devicesOnly NOTIFY changed)
    // The owner of the page that opened this device list; empty: whoever is signed in now.
    Q_PROPERTY(QString deviceOwner READ deviceOwnerKey WRITE setDeviceOwnerKey NOTIFY changed)

    Q_PROPERTY(QString profileLabel READ profileLabel NOTIFY changed)
    Q_PROPERTY(QString profileAddress READ profileAddress NOTIFY changed)
    Q_PROPERTY(bool legacyNotice READ legacyNotice NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY changed)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(bool pushCardVisible READ pushCardVisible NOTIFY changed)
    Q_PROPERTY(bool pushAttendance READ pushAttendance NOTIFY changed)
    Q_PROPERTY(bool pushTask READ pushTask NOTIFY changed)
    Q_PROPERTY(QString pushCardKey READ pushCardKey NOTIFY changed)

    Q_PROPERTY(bool presenceVisible READ presenceVisible NOTIFY changed)
    Q_PROPERTY(PresenceState presenceState READ presenceState NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString availability READ availability NOTIFY changed)
    Q_PROPERTY(bool availabilityChoosable READ availabilityChoosable NOTIFY changed)
    Q_PROPERTY(QString availabilityText READ availabilityText NOTIFY changed)
    Q_PROPERTY(bool updatingAvailability READ updatingAvailability NOTIFY changed)

    Q_PROPERTY(bool ownerSignedIn READ ownerSignedIn NOTIFY changed)
    Q_PROPERTY(bool sessionsLoading READ sessionsLoading NOTIFY changed)
    Q_PROPERTY(bool sessionsFailed READ sessionsFailed NOTIFY changed)
    Q_PROPERTY(QString sessionsSubtitle READ sessionsSubtitle NOTIFY changed)
    Q_PROPERTY(bool hasCurrentDevice READ hasCurrentDevice NOTIFY changed)
    Q_PROPERTY(QString currentDeviceName READ currentDeviceName NOTIFY changed)
    Q_PROPERTY(QString currentLastSeen READ currentLastSeen NOTIFY changed)
    Q_PROPERTY(bool revoking READ revoking NOTIFY changed)
    Q_PROPERTY(bool revokingOthers READ revokingOthers NOTIFY changed)
    Q_PROPERTY(bool canRevokeOthers READ canRevokeOthers NOTIFY changed)
    // This device is being signed out: the row shows it and takes no second tap.
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY changed)
    Q_PROPERTY(vudar::SessionListModel *sessions READ sessions CONSTANT)

    Q_PROPERTY(bool accountDeletionVisible READ accountDeletionVisible NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

public:
    enum class PresenceState { Loading, Failed, None, Known };
    Q_ENUM(PresenceState)

    static inline const QString privacyFailure = QStringLiteral("Không thể mở chính sách bảo mật.");
    static inline const QString deletionFailure = QStringLiteral("Không thể mở trang yêu cầu xóa tài khoản.");

    explicit AccountScreenState(QObject *parent = nullptr);
    ~AccountScreenState() override;

    QString deviceOwnerKey() const { return m_ownerKey; }
    void setDeviceOwnerKey(const QString &key);

    QString profileLabel() const;
    QString profileAddress() const;
    bool legacyNotice() const { return m_session && m_session->legacyLocalStorage(); }
    bool signedIn() const { return bool(m_session); }
    QString userName() const;
    QString userEmail() const;
    QString roleLabel() const { return m_roleLabel; }
    QString avatarUrl() const;
    bool pushCardVisible() const { return m_pushCardVisible; }
    bool pushAttendance() const { return m_pushAttendance; }
    bool pushTask() const { return m_pushTask; }
    QString pushCardKey() const { return m_pushCardKey; }

    bool presenceVisible() const { return m_presenceVisible; }
    PresenceState presenceState() const;
    bool online() const { return m_presence && m_presence->online; }
    QString availability() const;
    bool availabilityChoosable() const;
    QString availabilityText() const;
    bool updatingAvailability() const { return m_updatingAvailability; }

    bool ownerSignedIn() const;
    bool sessionsLoading() const { return m_sessionsLoading; }
    bool sessionsFailed() const { return m_sessionsFailed; }
    QString sessionsSubtitle() const;
    bool hasCurrentDevice() const { return m_sessions.current() != nullptr; }
    QString currentDeviceName() const;
    QString currentLastSeen() const;
    bool revoking() const { return m_revokingOthers || !m_revokingId.isEmpty(); }
    bool revokingOthers() const { return m_revokingOthers; }
    bool canRevokeOthers() const { return hasCurrentDevice() && !m_sessions.otherIds().isEmpty(); }
    bool signingOut() const { return m_signingOut; }
    SessionListModel *sessions() { return &m_sessions; }

    bool accountDeletionVisible() const;
    QString versionText() const;

    // The shown availability is changed to `wire` ("available" or "busy").
    Q_INVOKABLE void chooseAvailability(const QString &wire);
    Q_INVOKABLE void refreshPresence();
    Q_INVOKABLE void reloadSessions();
    // The device list, as a page of its own; the sessions are read again when it closes.
    Q_INVOKABLE void openDevices();
    // The row of the device list.
    Q_INVOKABLE void revokeAt(int row);
    Q_INVOKABLE void revokeOthers();
    // This device, at once and without asking.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void openAccountDeletion();

    // The two public pages.
    QUrl privacyAddress() const;
    QUrl accountDeletionAddress() const;

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &container) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void started() override;
    std::optional<SessionIdentity> currentIdentity() const;
    bool ownsDevices() const;
    void clearDevices();
    void showSnackBar(const QString &text) const;
    void openExternal(const QUrl &address, const QString &failure);
    void setRevokingId(const QString &id);
    void revokeSessions(QStringList ids, std::optional<QString> deviceName);

    static QCoro::Task<> loadSessionsNow(QPointer<AccountScreenState> self);
    static QCoro::Task<> revokeNow(QPointer<AccountScreenState> self, QStringList ids, std::optional<QString> deviceName);
    static QCoro::Task<> setAvailabilityNow(QPointer<AccountScreenState> self, AccountAvailability availability,
                                            std::optional<BranchCrmScope> scope, SessionIdentity identity,
                                            bool director);
    static QCoro::Task<> openDevicesNow(QPointer<AccountScreenState> self);
    static QCoro::Task<> signOutNow(QPointer<AccountScreenState> self);

    bool m_devicesOnly = false;
    QString m_ownerKey;
    std::optional<SessionIdentity> m_deviceOwner;

    // What the last run of the watcher saw.
    AuthSessionPtr m_session;
    QString m_roleLabel;
    bool m_director = false;
    std::optional<BranchCrmScope> m_scope;
    bool m_pushCardVisible = false;
    bool m_pushAttendance = false;
    bool m_pushTask = false;
    QString m_pushCardKey;
    bool m_presenceVisible = false;
    rt::AsyncValue<std::optional<AccountPresence>> m_presenceValue;
    std::optional<AccountPresence> m_presence;
    bool m_updatingAvailability = false;

    bool m_sessionsLoading = true;
    bool m_sessionsFailed = false;
    int m_sessionCount = 0;
    SessionListModel m_sessions;
    bool m_revokingOthers = false;
    bool m_signingOut = false;
    QString m_revokingId;
    bool m_devicesOpen = false;
};

} // namespace vudar
