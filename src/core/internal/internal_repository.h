#pragma once

#include "core/internal/internal_models.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/providers/session_providers.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QSet>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// How the task sheets reach the server, whichever room they serve.
class InternalTaskTransport {
public:
    virtual ~InternalTaskTransport() = default;
    virtual QCoro::Task<QList<InternalMember>> members(AuthSessionPtr session, QString search) = 0;
    virtual QCoro::Task<InternalTask> createTask(AuthSessionPtr session, boost::json::object body) = 0;
    virtual QCoro::Task<InternalTask> updateTask(AuthSessionPtr session, QString taskId, boost::json::object body) = 0;
    // A right that must keep holding for a sheet to stay open; none for the company room, whose
    // sheets check the company-room capabilities instead.
    virtual const rt::Provider<bool> *scope() const { return nullptr; }
};

// The company room's chat and the company's tasks over REST. Every request is bound to the session
// it is made for, so an answer that arrives after the account changed never reaches the caller.
// Ids from outside enter a path only after their digit check. Holds no state but the client.
class InternalRepository : public InternalTaskTransport {
public:
    explicit InternalRepository(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient> &client() const { return m_client; }

    QCoro::Task<InternalRoomPage> room(AuthSessionPtr session, std::optional<QString> beforeId, QString search = {});
    QCoro::Task<InternalMessage> message(AuthSessionPtr session, QString messageId);
    struct SendFile {
        QString path;
        QString name;
    };
    QCoro::Task<InternalMessage> send(AuthSessionPtr session, QString localId, std::optional<QString> replyToId,
                                      QString text, QStringList mentions = {}, std::optional<SendFile> file = std::nullopt,
                                      ProgressCallback onProgress = {});
    // The confirmed read mark, at least the asked id.
    QCoro::Task<QString> read(AuthSessionPtr session, QString throughMessageId);
    // No emoji takes the user's reaction back.
    QCoro::Task<InternalMessage> react(AuthSessionPtr session, QString messageId, std::optional<QString> emoji);
    QCoro::Task<InternalMessage> recall(AuthSessionPtr session, QString messageId);
    QCoro::Task<InternalMessage> pin(AuthSessionPtr session, QString messageId, bool pinned);
    QCoro::Task<QList<InternalTask>> tasks(AuthSessionPtr session);
    QCoro::Task<InternalTask> task(AuthSessionPtr session, QString taskId);

    QCoro::Task<QList<InternalMember>> members(AuthSessionPtr session, QString search) override;
    QCoro::Task<InternalTask> createTask(AuthSessionPtr session, boost::json::object body) override;
    QCoro::Task<InternalTask> updateTask(AuthSessionPtr session, QString taskId, boost::json::object body) override;

    // The failures of an id that may not go into a path; nothing is sent.
    static ApiFailure messageNotFound(); // "Không tìm thấy tin nhắn này trong phòng Nội bộ."
    static ApiFailure taskNotOpened();   // "Không mở được công việc này."

private:
    struct Call {
        QByteArray method = "GET";
        QString path;
        QueryItems query;
        RequestBody body;
        ProgressCallback progress;
    };
    static QCoro::Task<boost::json::object> request(std::shared_ptr<ApiClient> client, AuthSessionPtr session, Call call);
    static QCoro::Task<InternalMessage> messageCall(std::shared_ptr<ApiClient> client, AuthSessionPtr session, Call call);
    static QCoro::Task<InternalTask> taskCall(std::shared_ptr<ApiClient> client, AuthSessionPtr session, Call call);
    static QString messagePath(const QString &messageId, const QString &suffix = {});
    static QString taskPath(const QString &taskId);

    std::shared_ptr<ApiClient> m_client;
};

// The repository of the signed-in client; a change of account replaces it with the client.
inline const rt::Provider<std::shared_ptr<InternalRepository>> internalRepositoryProvider{[](rt::Ref &ref) {
    return std::make_shared<InternalRepository>(ref.watch(apiClientProvider));
}};

} // namespace vudar
