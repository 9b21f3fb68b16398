#pragma once

// The branch attendance settings screen: which branch is shown, its load and verified save, and
// everything that decides whether the draft on screen may still be edited and saved (conflicts,
// connectivity, a change of session or management branch, the office scope re-checked on a
// return to the foreground). The editing itself is the settings form.

#include "core/attendance/smart_attendance_settings_api.h"
#include "features/attendance/settings/office_location.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

class AttendanceSettingsFormState;

using AttendanceSettingsPtr = std::shared_ptr<const AttendanceSettings>;

struct AttendanceSettingsKey {
    AuthSessionPtr session;
    bool operator==(const AttendanceSettingsKey &other) const { return session == other.session; }
};

inline size_t qHash(const AttendanceSettingsKey &key, size_t seed = 0) noexcept
{
    return ::qHash(quintptr(key.session.get()), seed);
}

// The session a settings view was opened with is still the signed-in one, with the same role.
bool sameSettingsSession(const AuthSessionPtr &opened, const AuthSessionPtr &current);
// Nothing that decides what the draft may touch moved between the two reads.
bool sameOfficeScope(const AttendanceSettings &current, const std::optional<AttendanceSettings> &fresh);

namespace build {
QCoro::Task<std::optional<qint64>> attendanceSettingsAvailability(rt::Ref ref, AttendanceSettingsKey key);
}

// The branch whose settings the ERP offers to the session, or none.
inline const auto attendanceSettingsAvailabilityProvider
    = rt::FutureProvider<std::optional<qint64>>::family<AttendanceSettingsKey>(build::attendanceSettingsAvailability)
          .autoDispose();

// The tile among the attendance page's branch tools.
class SmartAttendanceSettingsEntryState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit SmartAttendanceSettingsEntryState(QObject *parent = nullptr) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

    bool shown() const { return m_shown; }

    Q_INVOKABLE void open();
    QCoro::Task<> openNow();

signals:
    void changed();
    // After the screen closed, while the same session is signed in.
    void settingsChanged();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    bool m_shown = false;
    qint64 m_branchId = 0;
    std::optional<qint64> m_managementBranch;
};

class AttendanceSettingsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue NOTIFY changed)
    Q_PROPERTY(qint64 branchId READ branchId WRITE setBranchId NOTIFY changed)
    Q_PROPERTY(QVariant managementBranchId READ managementBranchValue WRITE setManagementBranchValue NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QString panelText READ panelText NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(vudar::AttendanceSettingsFormState *form READ form NOTIFY formChanged)
    Q_PROPERTY(bool formVisible READ formVisible NOTIFY changed)

public:
    enum class Body { BranchChanged, SessionChanged, Offline, Loading, Failed, Unavailable, Form };
    Q_ENUM(Body)

    explicit AttendanceSettingsScreenState(QObject *parent = nullptr);
    ~AttendanceSettingsScreenState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    void setSession(AuthSessionPtr session) { m_session = std::move(session); }
    qint64 branchId() const { return m_branchId; }
    void setBranchId(qint64 id);
    QVariant managementBranchValue() const;
    void setManagementBranchValue(const QVariant &value);
    void setManagementBranch(std::optional<qint64> id) { m_managementBranch = id; }

    Body body() const;
    QString panelText() const;
    QVariant error() const { return m_error; }
    AttendanceSettingsFormState *form() const { return m_form; }
    bool formVisible() const { return !m_verifying; }

    // What the form reads and calls.
    const AttendanceSettingsPtr &settings() const { return m_settings; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool verifying() const { return m_verifying; }
    bool draftKept() const { return m_draftKept; }
    bool locating() const { return m_locating; }
    QString notice() const { return m_notice; }
    bool online() const;
    bool locked() const { return m_saving || !online(); }
    bool canLocate(const AttendanceSettingsPtr &given) const;
    bool scopeCurrent() const { return !m_verifying; }
    QCoro::Task<bool> previewOfficeMap(QUrl address);
    QCoro::Task<AttendancePositionFix> locateOffice(AttendanceSettingsPtr given, std::function<bool()> currentDraft);
    void selectBranch(const AttendanceSettingsPtr &given, qint64 id);
    QCoro::Task<> submit(AttendanceSettingsPtr given, AttendanceSettingsChanges changes, bool unsaved);
    void reloadShown();
    void closePage();
    // The back key of the page: false keeps the page (the form asks first or refuses).
    bool mayLeave() const override;

    Q_INVOKABLE void retry();
    Q_INVOKABLE void requestBack();

    QCoro::Task<> load(qint64 branchId);
    QCoro::Task<> recheckOfficeMap(AttendanceSettingsPtr settings, bool preserveDraft);

signals:
    void changed();
    void formChanged();

private:
    struct ForegroundCheck;
    QCoro::Task<bool> authorize(std::shared_ptr<ForegroundCheck> check);
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;
    AuthSessionPtr settledSession() const;
    std::optional<qint64> currentManagementBranch() const;
    bool sameOwner() const;
    bool accept(qint64 generation, qint64 branchId) const;
    qint64 accessRevision() const;
    qint64 explicitInvalidations() const;
    QCoro::Task<std::optional<AttendanceSettings>> readBranch(qint64 branchId);
    QCoro::Task<bool> confirmScope(AttendanceSettingsPtr given, std::function<bool()> active, qint64 *noted);
    void onAccessRevision();
    void onConnectivity(bool offline);
    void syncForm();
    void releaseFocus();

    bool m_shown = false;

    AuthSessionPtr m_session;
    qint64 m_branchId = 0;
    std::optional<qint64> m_managementBranch;

    AttendanceSettingsPtr m_settings;
    bool m_loading = true;
    bool m_saving = false;
    QVariant m_error;
    QString m_notice;
    qint64 m_generation = 0;
    bool m_locating = false;
    bool m_previewingMap = false;
    bool m_draftKept = false;
    bool m_verifying = false;
    qint64 m_explicitAccessRevision = 0;
    bool m_branchChanged = false;

    std::optional<qint64> m_lastRevision;
    std::optional<bool> m_wasOffline;
    QPointer<AttendanceSettingsFormState> m_form;
    std::optional<std::pair<qint64, QString>> m_formKey;
};

} // namespace vudar
