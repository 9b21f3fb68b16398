#pragma once

#include "core/models/auth_session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace vudar {

// One working shift, in minutes after midnight, start before end.
struct SmartAttendanceShift {
    int start = 0;
    int end = 0;
    bool operator==(const SmartAttendanceShift &) const = default;
};

// Minutes of "HH:mm" or "HH:mm:ss" (seconds ignored); nothing for any other value.
std::optional<int> attendanceMinutes(const boost::json::value *value);

struct SmartAttendanceConfig {
    bool enabled = false;
    bool photoRequired = false;
    QList<SmartAttendanceShift> schedule;

    static SmartAttendanceConfig fromApi(const boost::json::object &map);
    bool operator==(const SmartAttendanceConfig &) const = default;
};

struct SmartAttendanceToday {
    QString status = QStringLiteral("unknown");
    QString workDate;
    std::optional<QDateTime> checkInAt;
    std::optional<QDateTime> checkOutAt;
    bool reviewRequired = false;
    bool fromHistoricalGps = false;

    static SmartAttendanceToday fromApi(const boost::json::object &map, bool configPhotoRequired);
    QString label() const;
    bool operator==(const SmartAttendanceToday &) const = default;
};

// Today's smart-attendance state of the signed-in user, owned by the shell: the configuration,
// then today's state. A new owner clears what was loaded; the answers of a load that was
// abandoned (the page went out of view, the owner changed, a forced load took over, the
// controller ended) are dropped. UI thread only.
class SmartAttendanceController : public QObject {
    Q_OBJECT

public:
    // Sends one attendance GET for the session and path, giving the answer's data.
    using Request = std::function<QCoro::Task<boost::json::object>(AuthSessionPtr, QString)>;

    static inline const QString configPath = QStringLiteral("/smart/config");
    static inline const QString todayPath = QStringLiteral("/smart/today");
    static inline const QString loadFailure = QStringLiteral("Chưa tải được trạng thái chấm công từ ERP.");

    explicit SmartAttendanceController(Request request, QObject *parent = nullptr);

    // True forces a load; false abandons the load in flight.
    void setForeground(bool visible);
    // Another owner (or none) clears the state, notifies and refreshes; the same sign-in only
    // keeps the new session value.
    void setOwner(AuthSessionPtr session);
    // Completes when the load ends; nothing is loaded without an owner or out of view, and a
    // running load is joined unless forced.
    QCoro::Task<> refresh(bool force = false);
    void dispose();

    const AuthSessionPtr &owner() const { return m_owner; }
    bool foreground() const { return m_foreground; }
    bool loading() const { return m_loading; }
    bool disposed() const { return m_disposed; }
    const std::optional<SmartAttendanceConfig> &config() const { return m_config; }
    const std::optional<SmartAttendanceToday> &today() const { return m_today; }
    // The message of the last failed load.
    const std::optional<QString> &error() const { return m_error; }

signals:
    void changed();

private:
    static QCoro::Task<> load(QPointer<SmartAttendanceController> self, quint64 generation, AuthSessionPtr owner);
    static bool sameOwner(const AuthSessionPtr &a, const AuthSessionPtr &b);
    bool current(quint64 generation) const { return !m_disposed && m_generation == generation; }
    void notify();

    Request m_request;
    AuthSessionPtr m_owner;
    bool m_foreground = false;
    bool m_loading = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<SmartAttendanceConfig> m_config;
    std::optional<SmartAttendanceToday> m_today;
    std::optional<QString> m_error;
};

} // namespace vudar
