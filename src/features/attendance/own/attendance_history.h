#pragma once

// The employee's automatic (GPS-verified) attendance of one month.

#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <vector>

namespace vudar {

struct SmartAttendanceHistoryDay {
    QDate date;
    QString branchName;
    std::optional<QDateTime> checkInAt;
    std::optional<QDateTime> checkOutAt;
    bool reviewRequired = false;
    QString status;

    QString statusLabel() const;
    bool operator==(const SmartAttendanceHistoryDay &) const = default;
};

struct SmartAttendanceHistory {
    bool available = false;
    // Newest first, one per date, at most 31.
    std::vector<SmartAttendanceHistoryDay> days;

    // Refused whole unless it names the month asked for, Vietnam's zone and a boolean availability.
    static SmartAttendanceHistory fromApi(const boost::json::object &data, const QString &month);
    bool operator==(const SmartAttendanceHistory &) const = default;
};

struct SmartHistoryKey {
    QString generation;
    QString month;
    QString principal;
    bool operator==(const SmartHistoryKey &) const = default;
};

inline size_t qHash(const SmartHistoryKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.generation, key.month, key.principal);
}

// None for a session without a stable principal.
std::optional<SmartHistoryKey> smartHistoryKey(const AuthSessionPtr &session, const QString &month);

namespace build {
QCoro::Task<SmartAttendanceHistory> smartAttendanceHistory(rt::Ref ref, SmartHistoryKey key);
}

inline const auto smartAttendanceHistoryProvider =
    rt::FutureProvider<SmartAttendanceHistory>::family<SmartHistoryKey>(build::smartAttendanceHistory).autoDispose();

void invalidateAttendanceHistory(rt::ProviderContainer &container, const AuthSessionPtr &session, const QString &month);

} // namespace vudar
