#pragma once

// The weekly schedule under which the ERP judges the employee's attendance.

#include "core/attendance/smart_attendance_controller.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QHashFunctions>
#include <QObject>
#include <QStringListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::rt {
class ProviderWatcher;
}

namespace vudar {

struct AttendanceWorkweek {
    QStringList daysOff;
    std::optional<QString> personalEffectiveDate;
    QList<SmartAttendanceShift> shifts;
    QList<int> weekdays;

    // None when the answer gives no usable schedule; throws the ApiFailure of a malformed list of
    // days off, the one fault shown as an error.
    static std::optional<AttendanceWorkweek> fromConfig(const boost::json::object &data);
    bool operator==(const AttendanceWorkweek &) const = default;
};

// Whose work week: the sign-in (principal, credential generation, device) and its company role.
struct WorkweekOwner {
    QString principal;
    QString generation;
    QString deviceId;
    QString role;
    QString roleCode;
    bool operator==(const WorkweekOwner &) const = default;
    static std::optional<WorkweekOwner> of(const AuthSessionPtr &session);
    QVariantMap toVariant() const;
    static std::optional<WorkweekOwner> fromVariant(const QVariant &value);
};

inline size_t qHash(const WorkweekOwner &owner, size_t seed = 0) noexcept
{
    return qHashMulti(seed, owner.principal, owner.generation, owner.deviceId, owner.role, owner.roleCode);
}

namespace build {
QCoro::Task<std::optional<AttendanceWorkweek>> workweek(rt::Ref ref, WorkweekOwner owner);
}

// One entry per sign-in; released with its last watcher. The keeper below holds the current
// sign-in's entry once its page was opened, so reopening shows it at once, and lets go of it when
// another sign-in takes over.
inline const auto workweekProvider =
    rt::FutureProvider<std::optional<AttendanceWorkweek>>::family<WorkweekOwner>(build::workweek).autoDispose();

class WorkweekKeeper {
public:
    WorkweekKeeper(rt::ProviderContainer *container, std::optional<WorkweekOwner> owner)
        : m_container(container), m_owner(std::move(owner))
    {
    }
    // Keeps the owner's entry, when the owner is the current sign-in.
    void keep(const WorkweekOwner &owner);
    bool keeps(const WorkweekOwner &owner) const { return m_held.active() && m_owner == owner; }

private:
    rt::ProviderContainer *m_container;
    std::optional<WorkweekOwner> m_owner;
    rt::Subscription m_held;
};

namespace build {
std::shared_ptr<WorkweekKeeper> workweekKeeper(rt::Ref ref);
}
inline const rt::Provider<std::shared_ptr<WorkweekKeeper>> workweekKeeperProvider{build::workweekKeeper};

// "HH:mm" of minutes after midnight.
QString workweekClock(int minutes);

// The work-week button and its page: shown only while the sign-in it was made for is current.
class WorkweekState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The owner the page was opened for; without one, whoever is signed in at the start.
    Q_PROPERTY(QVariant owner READ owner WRITE setOwner NOTIFY changed)
    // Whether this watches the work week (the page) or only the owner (the button).
    Q_PROPERTY(bool loads READ loads WRITE setLoads NOTIFY changed)
    Q_PROPERTY(bool sameOwner READ sameOwner NOTIFY changed)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(Mode mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString scheduleTitle READ scheduleTitle NOTIFY changed)
    Q_PROPERTY(QString scheduleSubtitle READ scheduleSubtitle NOTIFY changed)
    Q_PROPERTY(QString weekdaysLine READ weekdaysLine NOTIFY changed)
    Q_PROPERTY(QString daysOffLine READ daysOffLine NOTIFY changed)
    Q_PROPERTY(QStringListModel *shifts READ shifts CONSTANT)

public:
    enum class Mode { Offline, Loading, Failed, None, Schedule };
    Q_ENUM(Mode)

    explicit WorkweekState(QObject *parent = nullptr);
    ~WorkweekState() override;

    QVariant owner() const { return m_owner ? QVariant(m_owner->toVariant()) : QVariant(); }
    void setOwner(const QVariant &owner);
    bool loads() const { return m_loads; }
    void setLoads(bool loads);
    bool sameOwner() const { return m_sameOwner; }
    bool online() const { return m_online; }
    Mode mode() const { return m_mode; }
    QVariant error() const { return m_error; }
    QString scheduleTitle() const { return m_title; }
    QString scheduleSubtitle() const { return m_subtitle; }
    QString weekdaysLine() const { return m_weekdays; }
    QString daysOffLine() const { return m_daysOff; }
    QStringListModel *shifts() { return &m_shifts; }

    // Re-tests the owner, then loads again.
    Q_INVOKABLE void reload();
    // Re-tests the owner; the page opens only for the same one.
    Q_INVOKABLE bool stillOwner() const;
    // For tests: Vietnam's today as the page takes it.
    void setTodayForTesting(QDate today) { m_today = today; }

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void show(const AttendanceWorkweek &week);

    bool m_loads = false;
    std::optional<WorkweekOwner> m_owner;
    std::optional<QDate> m_today;
    bool m_sameOwner = false;
    bool m_online = false;
    Mode m_mode = Mode::Loading;
    QVariant m_error;
    QString m_title;
    QString m_subtitle;
    QString m_weekdays;
    QString m_daysOff;
    QStringListModel m_shifts;
};

} // namespace vudar
