// The sample data set of the fake server: users of every role, conversations with their messages and notes,
// leads, notifications and personal Zalo threads, expanded deterministically from a small JSON seed.
//
// The same seed, count and time anchor always give the same data. Messages are derived from their
// conversation's own random stream and only kept once something changes them, so ten thousand
// conversations cost little more than their rows.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace vudar::testing::demo {

// A small, fast generator with the same sequence everywhere (the standard distributions differ between
// libraries, so only the raw numbers are used).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    // 0 … bound - 1; 0 when bound is 0.
    int below(int bound);
    // True with this chance, in percent.
    bool percent(int chance) { return below(100) < chance; }
    template <typename List>
    const auto &pick(const List &list) { return list[below(int(std::size(list)))]; }

private:
    std::uint64_t m_state;
};

struct DemoUser {
    QString id;
    QString login;
    QString password;
    // Empty when the account has no second factor.
    QString mfaCode;
    QString name;
    QString role;
    QString roleCode;
    QString email;
    boost::json::object capabilities;

    // Reads the whole workspace's inbox and leads ("view_workspace" with "read_scope" "workspace").
    bool readsWorkspace() const;
    bool isBranchDirector() const { return roleCode == u"branch_director"; }
    // The "user" map of a session answer.
    boost::json::object sessionUser(const QString &workspaceId) const;
};

struct DemoChannel {
    QString id;
    QString name;
    QString connectorKey;
    QString channelType;
};

struct DemoStage {
    QString id;
    QString name;
    QString color;
    QString key;
};

struct DemoEmployee {
    QString id;
    QString name;
};

// One conversation as the server keeps it; its record is built from these fields when served.
struct ConversationRow {
    QString id;
    QString customerName;
    std::optional<QString> phone;
    const DemoChannel *channel = nullptr;
    const DemoEmployee *assignee = nullptr;
    const DemoStage *stage = nullptr;
    int stageLockVersion = 1;
    bool highPriority = false;
    QString contactStatus;
    QString job;
    QString place;
    QDateTime createdAt;
    QDateTime lastAt;
    QString lastMessage;
    // "text", or the kind of the last message's attachment; a photo's attachment id as its thumbnail.
    QString lastMessageType = QStringLiteral("text");
    std::optional<QString> lastThumbnailId;
    bool lastInbound = true;
    QDateTime lastCustomerInboundAt;
    int unread = 0;
    // How many messages the generator derives, and from which stream.
    int generatedMessages = 0;
    std::uint64_t seed = 0;
    // Lower-cased name, phone, last message and id, for the search.
    QString searchText;

    bool answered() const { return !lastInbound; }
    // Due half an hour after an unanswered customer message.
    std::optional<QDateTime> slaDueAt() const;
    bool slaOverdue(const QDateTime &now) const;
    void updateSearchText();
};

struct LeadRow {
    QString id;
    const ConversationRow *conversation = nullptr;
    QString stageKey;
    int lockVersion = 1;
    QString campaign;
    QDateTime createdAt;
    QDateTime updatedAt;
};

struct ZaloThreadRow {
    QString id;
    QString userId;
    QString contactName;
    QDateTime lastAt;
    std::vector<boost::json::object> messages;
};

struct GenerateOptions {
    int conversations = 300;
    // Every generated time is before this one.
    QDateTime now;
};

class DemoData {
public:
    DemoData() = default;
    // Rows point at each other's elements: moving keeps them, a copy would not.
    DemoData(DemoData &&) = default;
    DemoData &operator=(DemoData &&) = default;
    DemoData(const DemoData &) = delete;
    DemoData &operator=(const DemoData &) = delete;

    // Throws std::runtime_error with the reason when the seed cannot be read.
    static boost::json::object loadSeed(const QString &path);
    static DemoData generate(const boost::json::object &seed, const GenerateOptions &options);

    QString workspaceId;
    qint64 branchId = 0;
    QString branchName;
    QDateTime anchor;
    std::vector<DemoUser> users;
    std::vector<DemoChannel> channels;
    std::vector<DemoStage> stages;
    std::vector<DemoEmployee> employees;
    // Newest first when generated; listings sort again by the last activity.
    std::vector<ConversationRow> conversations;
    std::vector<LeadRow> leads;
    // General feed by user id, newest first.
    QHash<QString, std::vector<boost::json::object>> notifications;
    QHash<QString, std::vector<boost::json::object>> internalNotifications;
    QHash<QString, std::vector<boost::json::object>> attendanceEvents;
    // The branch CRM bell of the branch directors: new customer messages of the branch.
    std::vector<boost::json::object> bell;
    std::vector<ZaloThreadRow> zaloThreads;

    const DemoUser *userByLogin(const QString &login) const;
    const DemoUser *userById(const QString &id) const;
    const DemoEmployee *employeeById(const QString &id) const;
    const DemoStage *stageByKey(const QString &key) const;
    ConversationRow *conversation(const QString &id);
    LeadRow *lead(const QString &id);

    // The conversation may be read by the user in that scope ("assigned" or "workspace").
    bool visible(const ConversationRow &row, const DemoUser &user, const QString &scope) const;

    // The conversation's record as the inbox serves it.
    boost::json::object conversationRecord(const ConversationRow &row, const QDateTime &now) const;
    boost::json::object leadRecord(const LeadRow &lead) const;
    // Oldest first; generated on first use and kept from then on.
    std::vector<boost::json::object> &messages(ConversationRow &row);
    std::vector<boost::json::object> &notes(const QString &conversationId) { return m_notes[conversationId]; }

    // Appends a message and moves the conversation's last activity to `at`.
    boost::json::object &addMessage(ConversationRow &row, bool inbound, const QString &text, const QDateTime &at,
                                    boost::json::array attachments = {});
    // A customer line in the seed's words, for events the server makes up.
    QString customerLine(Random &random, const ConversationRow &row) const;

    qint64 nextId() { return ++m_lastId; }

private:
    std::vector<boost::json::object> generatedMessages(const ConversationRow &row) const;
    QString fill(const QString &pattern, const ConversationRow &row) const;

    QStringList m_inbound;
    QStringList m_outbound;
    QHash<QString, std::vector<boost::json::object>> m_messages;
    QHash<QString, std::vector<boost::json::object>> m_notes;
    QHash<QString, qsizetype> m_conversationIndex;
    QHash<QString, qsizetype> m_leadIndex;
    qint64 m_lastId = 90000000;
};

// Times as the backend writes them: UTC, seconds, "Z".
QString apiTime(const QDateTime &time);
boost::json::string jsonText(const QString &text);

} // namespace vudar::testing::demo
