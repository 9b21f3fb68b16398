#pragma once

#include "core/network/api_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QPointer>
#include <QString>
#include <boost/json/object.hpp>

#include <cstddef>
#include <functional>
#include <optional>

namespace vudar {

// The id of a personal Zalo thread.
struct PersonalZaloThreadId {
    QString value;

    // "/inbox/zalo-personal/" and the id.
    QString route() const { return QStringLiteral("/inbox/zalo-personal/") + value; }
    bool operator==(const PersonalZaloThreadId &) const = default;
};

size_t qHash(const PersonalZaloThreadId &id, size_t seed = 0) noexcept;

struct PersonalZaloThread {
    PersonalZaloThreadId id;
    QString contactName;
    QString channelName;
    QString lastMessagePreview;
    std::optional<QDateTime> lastMessageAt;

    bool operator==(const PersonalZaloThread &) const = default;
};

struct PersonalZaloMessage {
    QString id;
    QString body;
    std::optional<QDateTime> sentAt;

    bool operator==(const PersonalZaloMessage &) const = default;
};

struct PersonalZaloThreadPage {
    QList<PersonalZaloThread> items;
    std::optional<QString> nextCursor;
};

struct PersonalZaloMessagePage {
    QList<PersonalZaloMessage> items;
    std::optional<QString> nextCursor;
};

struct PersonalZaloThreadDetail {
    PersonalZaloMessagePage messages;
    PersonalZaloThread thread;
};

struct PersonalZaloReplay {
    bool changed = false;
    // Kept by the caller for its next replay.
    QString cursor;
};

// Read-only access to the personal Zalo threads assigned to the signed-in user. Every answer must
// declare itself read-only, assigned-scoped and of this source, and every record must belong to the
// user and the thread asked for; anything else fails the whole answer with "invalid_response", so
// nothing partial is ever shown. Nothing is cached. UI thread only.
class PersonalZaloRepository {
public:
    static inline const QString invalidMessage = QStringLiteral("Dữ liệu Zalo cá nhân không hợp lệ. Hãy thử lại.");

    // `principal` is the namespace the repository was made for; its last "|" part is the user id.
    PersonalZaloRepository(ApiClient *client, QString principal);

    const QString &principal() const { return m_principal; }
    const QString &userId() const { return m_userId; }

    QCoro::Task<PersonalZaloThreadPage> list(std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<PersonalZaloThreadDetail> detail(PersonalZaloThreadId id) const;
    QCoro::Task<PersonalZaloMessagePage> messages(PersonalZaloThreadId id, std::optional<QString> cursor = std::nullopt) const;
    // Whether anything changed since `cursor`; the first replay (no cursor) always reports a change.
    QCoro::Task<PersonalZaloReplay> replay(std::optional<QString> cursor = std::nullopt) const;

    static ApiFailure invalid();
    // 1 to 19 digits without a leading zero.
    static bool isIdForm(const QString &text);
    static bool isReplayCursorForm(const QString &text);

private:
    struct Answer {
        boost::json::value data;
        boost::json::object meta;
    };
    static QCoro::Task<Answer> get(QPointer<ApiClient> client, QString principal, QString path,
                                   std::optional<QString> cursor, bool replay);
    static QCoro::Task<PersonalZaloThreadPage> listNow(PersonalZaloRepository self, std::optional<QString> cursor);
    static QCoro::Task<PersonalZaloThreadDetail> detailNow(PersonalZaloRepository self, PersonalZaloThreadId id);
    static QCoro::Task<PersonalZaloMessagePage> messagesNow(PersonalZaloRepository self, PersonalZaloThreadId id,
                                                            std::optional<QString> cursor);
    static QCoro::Task<PersonalZaloReplay> replayNow(PersonalZaloRepository self, std::optional<QString> cursor);

    PersonalZaloThread thread(const boost::json::object &map) const;
    static PersonalZaloMessage message(const boost::json::object &map, const PersonalZaloThreadId &thread);

    QPointer<ApiClient> m_client;
    QString m_principal;
    QString m_userId;
};

} // namespace vudar

template <>
struct std::hash<vudar::PersonalZaloThreadId> {
    size_t operator()(const vudar::PersonalZaloThreadId &id) const noexcept { return vudar::qHash(id); }
};
