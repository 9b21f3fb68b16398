#pragma once

#include "core/models/chat_message.h"
#include "core/models/conversation.h"
#include "core/models/lead.h"
#include "core/models/quick_reply.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <utility>

namespace vudar {

// The two lists of the branch CRM, each with its label and REST collection.
enum class BranchCrmSection { inbox, vudar };

QString branchCrmSectionLabel(BranchCrmSection section);
QString branchCrmSectionPath(BranchCrmSection section);
// "inbox" and "vudar", the names the screens pass around.
QString branchCrmSectionName(BranchCrmSection section);
std::optional<BranchCrmSection> branchCrmSectionFromName(const QString &name);

// Messages shown, oldest first, and the cursor of older ones.
struct BranchCrmHistory {
    QList<ChatMessage> items;
    std::optional<QString> next;
};

// The stage change the ERP allows for a lead: the targets in the answer's order, never the
// current stage and never the success stage.
struct BranchStageEdit {
    QList<std::pair<LeadStage, QString>> choices;
    qint64 conversationId = 0;
    LeadStage current;
    qint64 version = 0;

    bool offers(LeadStage stage) const;
    bool operator==(const BranchStageEdit &) const = default;
};

// One branch record as the detail screen shows it: a conversation with its messages, or a lead.
struct BranchCrmDetail {
    bool canOpenConversion = false;
    BranchCrmHistory history;
    QStringList information;
    std::optional<Lead> lead;
    bool manageQuickReplies = false;
    bool quickReplies = false;
    std::optional<MessengerWindow> replyWindow;
    std::optional<BranchStageEdit> stage;
    QString title;
};

// Who is responsible for a lead, who may become so, under the assignment's lock version.
struct BranchLeadAssignment {
    std::optional<qint64> assignee;
    QList<std::pair<qint64, QString>> candidates;
    qint64 conversationId = 0;
    qint64 version = 0;

    bool hasCandidate(qint64 id) const;
    std::optional<QString> candidateName(qint64 id) const;
};

// The one file of a branch reply.
struct BranchReplyFile {
    QString name;
    QString path;
    qint64 size = 0;
    bool operator==(const BranchReplyFile &) const = default;
};

// A reply template being saved from the template editor; `reply` is the template edited, none
// for a new one.
struct QuickReplyDraft {
    QString body;
    std::optional<QString> groupName;
    std::optional<QuickReply> reply;
    QString scope = QStringLiteral("personal");
    QString shortcut;
    QString title;
};

// A Messenger page of a branch whose reply permissions are managed.
struct FanpageIdentity {
    qint64 id = 0;
    QString name;
    bool operator==(const FanpageIdentity &) const = default;
};

// One employee's reply permission on a fanpage, at the server's revision of it.
struct PageStaffMember {
    bool canManage = false;
    bool canReply = false;
    qint64 id = 0;
    QString name;
    QString revision;
    bool operator==(const PageStaffMember &) const = default;
};

struct PageStaffPage {
    QList<PageStaffMember> items;
    int totalPages = 1;
};

} // namespace vudar
