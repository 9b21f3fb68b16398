#pragma once

#include "core/branch_crm/branch_crm_providers.h"
#include "core/repositories/inbox_providers.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace vudar {
namespace rt {
class ProviderWatcher;
}

namespace inbox {

using InboxQuery = ConversationQuery;
// A branch's first page of conversations, keyed by the query and the branch scope.
using BranchConversationsPage = decltype(branchInboxPageProvider(std::declval<BranchInboxPageKey>()));
// The first page the inbox screen watches: its own for the query, or a feed's.
using InboxFirstPage = std::variant<decltype(conversationsProvider(std::declval<InboxQuery>())), BranchConversationsPage>;

// Another source for the inbox screen (the branch CRM's): its presence also makes the list poll
// every 15 s instead of following realtime events. Every operation may be left empty.
struct InboxFeed {
    // The host is still there and its scope unchanged.
    std::function<bool()> allowed;
    // The filter sheet's options; none means the inbox's own.
    std::function<std::optional<QCoro::Task<InboxFilterOptions>>()> filters;
    // The first page for the query; none means the inbox's own.
    std::function<BranchConversationsPage(const InboxQuery &)> firstPage;
    std::function<QCoro::Task<ConversationPage>(InboxQuery query, QString cursor)> nextPage;
    // Opens a row in the narrow layout; `context` is the row's view.
    std::function<QCoro::Task<>(QObject *context, Conversation conversation)> open;
    // Subscribes the watcher to the host's scope; true while it is the screen's.
    std::function<bool(rt::ProviderWatcher &watcher)> watchScope;
};

// A feed as QML hands it from its host to the screen.
class InboxFeedHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the host of the inbox screen")

public:
    explicit InboxFeedHandle(InboxFeed feed, QObject *parent = nullptr) : QObject(parent), m_feed(std::move(feed)) {}
    const InboxFeed &feed() const { return m_feed; }

private:
    InboxFeed m_feed;
};

} // namespace inbox
} // namespace vudar
