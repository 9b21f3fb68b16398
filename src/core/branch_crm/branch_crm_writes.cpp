// The branch CRM client's writes: replies, reply templates, the lead stage and the lead's
// responsible employee. Each answer must echo exactly what was sent.

#include "core/branch_crm/branch_crm_api_core.h"

#include "core/models/record_json.h"
#include "core/network/path_segments.h"
#include "core/utils/checked_math.h"

#include <QFile>
#include <QMimeDatabase>

namespace vudar {

namespace json = boost::json;
using namespace branch_crm;

namespace {

QString conversationPath(const QString &id)
{
    return QStringLiteral("/conversations/") + pathSegment(id);
}

// The meta names the conversation asked for, in the assigned scope.
void requireConversationEcho(const ScopedReply &reply, const QString &conversationId)
{
    // Compared by text form, so both 42 and "42" match conversation "42".
    if (!textFormEquals(reply.meta.if_contains("conversation_id"), conversationId) || !metaScopeAssigned(reply.meta))
        refuse();
}

// Sends a reply as a multipart form when there is a file, else as JSON. Both carry the client
// message id, which the answer must return to prove that this very message was stored.
QCoro::Task<> sendReplyNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, QString conversationId,
                           QString text, QString clientMessageId, std::optional<BranchReplyFile> file)
{
    if (!BranchCrmApi::isRecordId(conversationId))
        refuse();
    BranchFrame frame;
    frame.method = "POST";
    frame.assertBranchScope = true;
    if (file) {
        QFile source(file->path);
        // Trouble with the chosen file gets its own message instead of the scope failure, and is
        // raised before anything is sent.
        if (!source.open(QIODevice::ReadOnly))
            throw ApiFailure(QStringLiteral("Không tìm thấy tệp đã chọn."));
        // Reading one byte past the limit is enough to tell a file that is too large without
        // loading all of it: a file of exactly the limit passes, one byte more fails. A failed
        // read gives no bytes and is rejected like an empty file.
        const QByteArray bytes = source.read(BranchCrmApi::maxAttachmentBytes + 1);
        if (bytes.isEmpty() || bytes.size() > BranchCrmApi::maxAttachmentBytes)
            throw ApiFailure(QStringLiteral("Hãy chọn tệp hợp lệ, tối đa 25 MB."));
        MultipartForm form;
        form.addField(QStringLiteral("text"), text);
        form.addField(QStringLiteral("client_message_id"), clientMessageId);
        // The type is chosen from the extension of the name alone; the content is not examined. An
        // unknown extension gives application/octet-stream.
        form.addFile(QStringLiteral("file"), bytes, file->name,
                     QMimeDatabase().mimeTypeForFile(file->name, QMimeDatabase::MatchExtension).name().toUtf8());
        frame.body = std::move(form);
    } else {
        frame.body = json::value(json::object{{"text", record::jsonString(text)},
                                              {"client_message_id", record::jsonString(clientMessageId)}});
    }
    const ScopedReply reply =
        co_await request(core, scope, conversationPath(conversationId) + QStringLiteral("/messages"), std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    requireConversationEcho(reply, conversationId);
    // Exactly the one message sent: anything else may be someone else's reply.
    const json::value *sent = data.if_contains("messages");
    if (!sent || !sent->is_array() || sent->get_array().size() != 1 || !sent->get_array()[0].is_object())
        refuse();
    // The id must come back as a text; a number with the same digits does not count.
    if (!textEquals(sent->get_array()[0].get_object().if_contains("client_message_id"), clientMessageId.toStdString()))
        refuse();
    // The answer must also name the stored message by a valid record id, beside the echo inside
    // the list.
    const std::optional<QString> messageId = record::text(record::present(data, "message_id"));
    if (!messageId || !BranchCrmApi::isRecordId(*messageId))
        refuse();
}

// Lists the reply templates usable in one conversation. The search is trimmed, and a blank one is
// left out of the query instead of being sent empty.
QCoro::Task<QList<QuickReply>> replyTemplatesNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                                 QString conversationId, QString search)
{
    if (!BranchCrmApi::isRecordId(conversationId))
        refuse();
    BranchFrame frame;
    frame.assertBranchScope = true;
    frame.query.append({QStringLiteral("conversation_id"), conversationId});
    if (!search.trimmed().isEmpty())
        frame.query.append({QStringLiteral("q"), search.trimmed()});
    const ScopedReply reply = co_await request(core, scope, QStringLiteral("/quick-replies"), std::move(frame));
    requireConversationEcho(reply, conversationId);
    const json::object &data = mapOrRefuse(&reply.data);
    QList<QuickReply> replies;
    // One row that cannot be read fails the whole list, so the caller never gets a list with
    // templates silently missing.
    for (const json::object *row : rows(data.if_contains("quick_replies")))
        replies.append(readRecord([&] { return QuickReply::fromJson(*row); }));
    co_return replies;
}

// Asks the server to apply a template to a conversation and gives back the body from the answer,
// not the one held in `reply`, of which only the id is used.
QCoro::Task<QString> useReplyTemplateNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                         QString conversationId, QuickReply reply)
{
    if (!BranchCrmApi::isRecordId(conversationId) || !BranchCrmApi::isRecordId(reply.id))
        refuse();
    BranchFrame frame;
    frame.method = "POST";
    frame.assertBranchScope = true;
    // Sent as a number. The conversion has no error check of its own and relies on the id check
    // above, since toLongLong gives 0 for a text that is not a number.
    frame.body = json::value(json::object{{"conversation_id", conversationId.toLongLong()}});
    const ScopedReply answer = co_await request(
        core, scope, QStringLiteral("/quick-replies/") + pathSegment(reply.id) + QStringLiteral("/use"), std::move(frame));
    const json::object &data = mapOrRefuse(&answer.data);
    requireConversationEcho(answer, conversationId);
    if (!textFormEquals(data.if_contains("id"), reply.id))
        refuse();
    const json::value *body = data.if_contains("body");
    if (!body || !body->is_string())
        refuse();
    // Built from pointer and size, so a zero character inside the text does not cut it short.
    co_return QString::fromUtf8(body->get_string().data(), qsizetype(body->get_string().size()));
}

// Deletes, edits or creates a template, depending on which argument is set. The three share one
// body and one check of the answer.
QCoro::Task<> manageReplyTemplateNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                     QString conversationId, std::optional<QuickReply> deleting,
                                     std::optional<QuickReplyDraft> draft)
{
    // Exactly one of the two must be given; both or neither is refused.
    if (deleting.has_value() == draft.has_value())
        refuse();
    // The existing template being deleted or edited; none when a new one is created.
    const std::optional<QuickReply> concerned = deleting ? deleting : draft->reply;
    if (!BranchCrmApi::isRecordId(conversationId) || (concerned && !BranchCrmApi::isRecordId(concerned->id)))
        refuse();
    json::object body;
    body["conversation_id"] = conversationId.toLongLong();
    // For an existing template this is the version the caller last saw; a new one has none yet and
    // sends 0.
    body["version"] = concerned ? concerned->version : 0;
    if (draft) {
        body["shortcut"] = record::jsonString(draft->shortcut);
        body["title"] = record::jsonString(draft->title);
        body["body"] = record::jsonString(draft->body);
        body["visibility_scope"] = record::jsonString(draft->scope);
        body["group_name"] = record::jsonText(draft->groupName);
    }
    BranchFrame frame;
    frame.assertBranchScope = true;
    frame.body = json::value(std::move(body));
    QString path = QStringLiteral("/quick-replies");
    // Deleting template 5 is DELETE /quick-replies/5, a draft that edits it is PATCH on the same
    // path, and a draft without a template is POST /quick-replies.
    if (deleting)
        frame.method = "DELETE";
    else if (concerned)
        frame.method = "PATCH";
    else
        frame.method = "POST";
    if (concerned)
        path += u'/' + pathSegment(concerned->id);
    const ScopedReply reply = co_await request(core, scope, path, std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    requireConversationEcho(reply, conversationId);
    // A new template may come back with any valid id, but an existing one must come back with its
    // own.
    const std::optional<QString> id = record::text(record::present(data, "id"));
    if (!id || !BranchCrmApi::isRecordId(*id) || (concerned && *id != concerned->id))
        refuse();
}

// Used once an answer has arrived but does not prove the change. The stage may already be
// different on the server, so the text asks the user to check the lead rather than saying that
// nothing happened.
ApiFailure stageUnconfirmed()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận giai đoạn mới. Hãy kiểm tra lại Lead."));
}

// Moves a lead to another stage under the lock version held in `edit`. The stage right is checked
// before sending and again on the answer, because it can be withdrawn while the request runs.
QCoro::Task<BranchCrmDetail> updateStageNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                            QString leadId, BranchStageEdit edit, LeadStage target)
{
    require(core->readers.stageScope, scope);
    // The current and converted stages are refused here even if the choices in `edit` were to
    // contain them.
    if (!BranchCrmApi::isRecordId(leadId) || target == edit.current || target == LeadStage::converted
        || !edit.offers(target))
        refuse();
    BranchFrame frame;
    frame.method = "PATCH";
    frame.assertBranchScope = true;
    // The conversation and version are sent back as they were read, so the server can tell whether
    // the stage has changed since.
    frame.body = json::value(json::object{{"stage_key", record::jsonString(target.key())},
                                          {"stage_conversation_id", edit.conversationId},
                                          {"stage_lock_version", edit.version}});
    const ScopedReply reply =
        co_await request(core, scope, QStringLiteral("/vudar/") + pathSegment(leadId), std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    // A lock version at the top of the range has no next one, so no answer confirms it.
    const std::optional<qint64> nextVersion = checkedAdd(edit.version, 1);
    // If version 4 was sent, the answer must say 5; 4 or 6 leaves the change unconfirmed. A
    // missing next version is tested first, because an empty optional would otherwise equal a
    // member that is absent from the answer.
    if (!nextVersion || !holds(core->readers.stageScope, scope) || !metaScopeAssigned(reply.meta)
        || !textEquals(data.if_contains("stage_key"), target.key().toStdString())
        || integer(data.if_contains("stage_conversation_id")) != edit.conversationId
        || integer(data.if_contains("stage_lock_version")) != nextVersion)
        throw stageUnconfirmed();
    // Built from the same answer, so the caller gets the new stage and lock version without a
    // second request.
    co_return leadDetail(leadId, data, reply.meta);
}

// Shared by the read and the write of an assignment, which differ only in method and body.
QString assignmentPath(const QString &leadId)
{
    return QStringLiteral("/vudar/") + pathSegment(leadId) + QStringLiteral("/assignment");
}

// Reads who is responsible for a lead and who may be chosen. The result is what assignNow later
// needs as `current`.
QCoro::Task<BranchLeadAssignment> assignmentNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                                QString leadId)
{
    require(core->readers.assignmentScope, scope);
    if (!BranchCrmApi::isRecordId(leadId))
        refuse();
    BranchFrame frame;
    frame.assertBranchScope = true;
    const ScopedReply reply = co_await request(core, scope, assignmentPath(leadId), std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    // Checked again after the wait, before any name in the answer is used.
    require(core->readers.assignmentScope, scope);
    const std::optional<qint64> conversationId = integer(data.if_contains("conversation_id"));
    const std::optional<qint64> version = integer(data.if_contains("assignment_lock_version"));
    // A missing member and a null one differ: null says nobody is responsible, while a missing one
    // proves nothing and is refused.
    const json::value *assignee = data.if_contains("assigned_user_id");
    // Version 0 is valid here, while the conversation id must be above 0.
    if (integer(data.if_contains("lead_id")) != leadId.toLongLong() || !conversationId || *conversationId <= 0
        || !version || *version < 0 || !assignee)
        refuse();
    BranchLeadAssignment assignment;
    if (!assignee->is_null()) {
        const std::optional<qint64> id = integer(assignee);
        if (!id || *id <= 0)
            refuse();
        assignment.assignee = id;
    }
    for (const json::object *row : rows(data.if_contains("candidates"))) {
        const std::optional<qint64> id = integer(row->if_contains("id"));
        const std::optional<QString> name = record::nonBlankText(row->if_contains("name"));
        // hasCandidate looks at the candidates added so far, so a repeated id refuses the whole
        // answer, as does a blank name.
        if (!id || *id <= 0 || assignment.hasCandidate(*id) || !name)
            refuse();
        assignment.candidates.append({*id, *name});
    }
    assignment.conversationId = *conversationId;
    assignment.version = *version;
    co_return assignment;
}

// The counterpart of stageUnconfirmed for assignments: the request was answered, but the outcome
// is not proven.
ApiFailure assignmentUnconfirmed()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận kết quả phân công Lead."));
}

// Gives a lead to another employee, or to nobody when `assignee` is none. The answer must return
// the lead, conversation, assignee and request id that were sent.
QCoro::Task<> assignNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, QString leadId,
                        BranchLeadAssignment current, QString reason, QString clientRequestId,
                        std::optional<qint64> assignee)
{
    require(core->readers.assignmentScope, scope);
    // With 7 responsible and candidates 7 and 9, the values 9 and none are accepted. 7 is refused
    // as no change and 8 as not a candidate; none is refused too when nobody is responsible
    // already.
    if (!BranchCrmApi::isRecordId(leadId) || assignee == current.assignee
        || (assignee && !current.hasCandidate(*assignee)))
        refuse();
    BranchFrame frame;
    frame.method = "PATCH";
    frame.assertBranchScope = true;
    // Removing the responsible employee is sent as an explicit null, not by leaving the member
    // out.
    frame.body = json::value(json::object{{"conversation_id", current.conversationId},
                                          {"assignment_lock_version", current.version},
                                          {"assigned_user_id", assignee ? json::value(*assignee) : json::value(nullptr)},
                                          {"reason", record::jsonString(reason)},
                                          {"client_request_id", record::jsonString(clientRequestId)}});
    const ScopedReply reply = co_await request(core, scope, assignmentPath(leadId), std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    const json::value *echoed = data.if_contains("assigned_user_id");
    // Null is tested by itself because integer() also gives none for a text or a real, which would
    // then pass as the echo of an empty assignment.
    const bool assigneeEchoed =
        echoed && (assignee ? integer(echoed) == assignee : echoed->is_null());
    // "replayed" counts as success like "changed", but it must pass the same checks.
    const bool result = textEquals(data.if_contains("result"), "changed") || textEquals(data.if_contains("result"), "replayed");
    const std::optional<qint64> nextVersion = checkedAdd(current.version, 1);
    // With version 2 in `current` the answer must carry 3, for a replayed result too.
    if (!nextVersion || !holds(core->readers.assignmentScope, scope) || integer(data.if_contains("lead_id")) != leadId.toLongLong()
        || integer(data.if_contains("conversation_id")) != current.conversationId || !assigneeEchoed
        || integer(data.if_contains("assignment_lock_version")) != nextVersion
        || !textEquals(data.if_contains("client_request_id"), clientRequestId.toStdString()) || !result)
        throw assignmentUnconfirmed();
}

} // namespace

// The public methods below only hand their arguments on. The coroutine gets its own share of the
// core, so it does not depend on this object staying alive while it is suspended.
QCoro::Task<> BranchCrmApi::sendReply(BranchCrmScope scope, QString conversationId, QString text,
                                      QString clientMessageId, std::optional<BranchReplyFile> file) const
{
    return sendReplyNow(m_core, std::move(scope), std::move(conversationId), std::move(text),
                        std::move(clientMessageId), std::move(file));
}

QCoro::Task<QList<QuickReply>> BranchCrmApi::replyTemplates(BranchCrmScope scope, QString conversationId,
                                                            QString search) const
{
    return replyTemplatesNow(m_core, std::move(scope), std::move(conversationId), std::move(search));
}

QCoro::Task<QString> BranchCrmApi::useReplyTemplate(BranchCrmScope scope, QString conversationId,
                                                    QuickReply reply) const
{
    return useReplyTemplateNow(m_core, std::move(scope), std::move(conversationId), std::move(reply));
}

// Pass either `deleting` or `draft`; an edit is a draft whose `reply` is set.
QCoro::Task<> BranchCrmApi::manageReplyTemplate(BranchCrmScope scope, QString conversationId,
                                                std::optional<QuickReply> deleting,
                                                std::optional<QuickReplyDraft> draft) const
{
    return manageReplyTemplateNow(m_core, std::move(scope), std::move(conversationId), std::move(deleting),
                                  std::move(draft));
}

// `edit` should come from the latest detail of the lead, since its version decides which answer is
// accepted.
QCoro::Task<BranchCrmDetail> BranchCrmApi::updateStage(BranchCrmScope scope, QString leadId, BranchStageEdit edit,
                                                       LeadStage target) const
{
    return updateStageNow(m_core, std::move(scope), std::move(leadId), std::move(edit), target);
}

// Call this before assign, which takes its conversation, version and candidates from the result.
QCoro::Task<BranchLeadAssignment> BranchCrmApi::assignment(BranchCrmScope scope, QString leadId) const
{
    return assignmentNow(m_core, std::move(scope), std::move(leadId));
}

// After a success the server's version is one above the one in `current`, so a further change
// needs a fresh read through assignment().
QCoro::Task<> BranchCrmApi::assign(BranchCrmScope scope, QString leadId, BranchLeadAssignment current, QString reason,
                                   QString clientRequestId, std::optional<qint64> assignee) const
{
    return assignNow(m_core, std::move(scope), std::move(leadId), std::move(current), std::move(reason),
                     std::move(clientRequestId), assignee);
}

} // namespace vudar
