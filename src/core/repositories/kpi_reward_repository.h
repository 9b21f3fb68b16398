#pragma once

#include "core/network/api_client.h"

#include <QHashFunctions>
#include <QString>
#include <QCoroTask>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

enum class KpiRewardPeriod { day, week, month, year };

// The wire value: "day", "week", "month", "year".
QString kpiRewardPeriodName(KpiRewardPeriod period);
// "Ngày", "Tuần", "Tháng", "Năm".
QString kpiRewardPeriodLabel(KpiRewardPeriod period);

// What a reward summary or reconciliation list is asked for.
struct KpiRewardQuery {
    std::optional<qint64> company;
    // A day, as the screens give it.
    QString date;
    std::optional<qint64> employee;
    KpiRewardPeriod period = KpiRewardPeriod::month;
    bool operator==(const KpiRewardQuery &) const = default;
};

inline size_t qHash(const KpiRewardQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.company.value_or(0), q.company.has_value(), q.date, q.employee.value_or(0),
                      q.employee.has_value(), int(q.period));
}

// Who may see KPI rewards, and in which scope: with a branch id, every request is scoped to that
// branch and bound to the sign-in it was made for.
struct KpiOwner {
    std::optional<qint64> branchId;
    // The user id.
    QString employee;
    QString generation;
    QString principal;
    bool operator==(const KpiOwner &) const = default;
};

// The backend's KPI reward resources under "/kpi/rewards": summaries, grants, the reconciliation of
// conversions, rules and monthly targets. A request for an owner with a branch carries the branch
// scope header and the owner's principal binding, and its answer is used only when it confirms
// that branch, and echoes what was asked or written. Answers are the unwrapped maps. UI thread only.
class KpiRewardRepository {
public:
    static inline const QString branchScopeHeader = QStringLiteral("X-VUR-Branch-Crm-Scope");

    explicit KpiRewardRepository(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient> &client() const { return m_client; }

    QCoro::Task<boost::json::object> summary(KpiRewardQuery query, std::optional<KpiOwner> owner = std::nullopt) const;
    QCoro::Task<boost::json::object> grants() const;
    QCoro::Task<boost::json::object> saveGrant(bool enabled, QString reason, QString userId) const;
    QCoro::Task<boost::json::object> reconcile(KpiRewardQuery query, QString status, std::optional<KpiOwner> owner,
                                               std::optional<QString> beforeId = std::nullopt) const;
    QCoro::Task<boost::json::object> reconcileDetail(QString id, std::optional<KpiOwner> owner) const;
    QCoro::Task<boost::json::object> reconcileConversion(QString id, boost::json::object body,
                                                         std::optional<KpiOwner> owner) const;
    QCoro::Task<boost::json::object> rules() const;
    QCoro::Task<boost::json::object> saveRule(boost::json::object body, bool preview) const;
    QCoro::Task<boost::json::object> targets(QString month, std::optional<KpiOwner> owner) const;
    QCoro::Task<boost::json::object> saveTarget(boost::json::object body, std::optional<KpiOwner> owner) const;

    // "ERP chưa xác nhận phạm vi KPI." (403): a branch-scoped answer that does not confirm the branch.
    static ApiFailure scopeFailure();

private:
    struct Call {
        QByteArray method = "GET";
        QString path;
        QueryItems query;
        RequestBody body;
        std::optional<KpiOwner> owner;
    };
    static QCoro::Task<boost::json::object> request(std::shared_ptr<ApiClient> client, Call call);
    static QCoro::Task<boost::json::object> checkedNow(std::shared_ptr<ApiClient> client, Call call,
                                                       std::function<bool(const boost::json::object &)> echoes,
                                                       QString refusal);

    std::shared_ptr<ApiClient> m_client;
};

} // namespace vudar
