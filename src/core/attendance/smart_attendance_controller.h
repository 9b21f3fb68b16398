#pragma once

#include "core/models/auth_session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace vudar {

// Today's smart-attendance state of the signed-in user, owned by the shell. A new owner clears
// what was loaded; answers of a load that was abandoned (the page went out of view, the owner
// changed, the controller ended) are dropped. UI thread only.
class SmartAttendanceController : public QObject {
    Q_OBJECT

public:
    // Sends one attendance call for the session and path, giving the answer's data.
    using Request = std::function<QCoro::Task<boost::json::object>(AuthSessionPtr, QString)>;

    static inline const QString todayPath = QStringLiteral("/smart/today");

    explicit SmartAttendanceController(Request request, QObject *parent = nullptr);

    // True forces a refresh when it changes the value; false abandons the load in flight.
    void setForeground(bool visible);
    // Another owner (or none) clears the state, notifies and refreshes; the same owner only keeps
    // the new session value.
    void setOwner(AuthSessionPtr session);
    void refresh();
    void dispose();

    const AuthSessionPtr &owner() const { return m_owner; }
    bool foreground() const { return m_foreground; }
    bool loading() const { return m_loading; }
    const std::optional<boost::json::object> &today() const { return m_today; }
    // The message of the last failed load.
    const std::optional<QString> &error() const { return m_error; }

signals:
    void changed();

private:
    static QCoro::Task<> load(QPointer<SmartAttendanceController> self, quint64 generation, AuthSessionPtr owner);
    static bool sameOwner(const AuthSessionPtr &a, const AuthSessionPtr &b);

    Request m_request;
    AuthSessionPtr m_owner;
    bool m_foreground = false;
    bool m_loading = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<boost::json::object> m_today;
    std::optional<QString> m_error;
};

} // namespace vudar
