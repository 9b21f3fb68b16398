#pragma once

#include "core/internal/internal_repository.h"

#include <QCoroTask>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The tasks of one branch room over the company's task resource, narrowed to the branch by its
// headers. Every answer must prove the branch before any task in it is shown; the caller's test
// that the owner and the right still hold is asked at both ends of every request. Made for one
// use and dropped with the sheet that uses it.
class BranchInternalTasks : public InternalTaskTransport {
public:
    using IsCurrent = std::function<bool(const AuthSessionPtr &)>;

    BranchInternalTasks(std::shared_ptr<ApiClient> client, qint64 branchId, const rt::Provider<bool> *scope, IsCurrent isCurrent,
                        std::function<void()> onAccessRejected);

    struct Page {
        std::optional<QString> cursor;
        QList<InternalTask> tasks;
    };

    QCoro::Task<Page> list(AuthSessionPtr session, std::optional<QString> before = std::nullopt);
    QCoro::Task<InternalTask> detail(AuthSessionPtr session, QString taskId, std::optional<QString> linkedMessageId = std::nullopt);
    QCoro::Task<QList<InternalMember>> members(AuthSessionPtr session, QString search) override;
    QCoro::Task<InternalTask> createTask(AuthSessionPtr session, boost::json::object body) override;
    QCoro::Task<InternalTask> updateTask(AuthSessionPtr session, QString taskId, boost::json::object body) override;
    const rt::Provider<bool> *scope() const override { return m_scope; }

    qint64 branchId() const { return m_branchId; }

    // "ERP chưa xác nhận phạm vi công việc." (403)
    static ApiFailure scopeFailure();

private:
    struct Call {
        QByteArray method = "GET";
        std::optional<QString> taskId;
        QueryItems query;
        RequestBody body;
    };
    // The whole answer, once it proved nothing yet but `ok`.
    QCoro::Task<boost::json::object> request(AuthSessionPtr session, Call call);
    // The task when it is this branch's, with `expectedId` when one is given.
    InternalTask task(const boost::json::value *value, const std::optional<QString> &expectedId = std::nullopt) const;
    bool scoped(const boost::json::value *value) const;

    std::shared_ptr<ApiClient> m_client;
    qint64 m_branchId;
    const rt::Provider<bool> *m_scope;
    IsCurrent m_isCurrent;
    std::function<void()> m_onAccessRejected;
};

} // namespace vudar
