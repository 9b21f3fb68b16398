/*
 * Reads one branch's conversations, leads and filter options, and turns the answers into records
 * only after they have proved the branch they belong to. A read builds a BranchFrame, passes it to
 * request(), which checks the live scope before and after the wait and the branch id in the
 * answer's meta, and then checks the echoed filters and the record ids itself. Failed proofs go
 * through refuse(), which throws the one scope failure. Optional parts, such as stage editing or a
 * next cursor, are left empty instead when their data does not hold up. The public methods are
 * thin wrappers that hand the shared core to free coroutines.
 */
#include "core/branch_crm/branch_crm_api_core.h"

#include "core/models/record_json.h"
#include "core/network/path_segments.h"
#include "core/utils/json_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace vudar {

namespace json = boost::json;
using namespace branch_crm;

namespace {

const QString scopeFailureMessage = QStringLiteral("ERP chưa xác nhận phạm vi chi nhánh.");

QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

QString branchCrmSectionLabel(BranchCrmSection section)
{
    return section == BranchCrmSection::inbox ? QStringLiteral("Inbox") : QStringLiteral("Lead");
}

// Serves as the prefix of a record's path too: detailNow() appends a slash and the id, so lead 57
// is read from "/vudar/57".
QString branchCrmSectionPath(BranchCrmSection section)
{
    return section == BranchCrmSection::inbox ? QStringLiteral("/conversations") : QStringLiteral("/vudar");
}

QString branchCrmSectionName(BranchCrmSection section)
{
    return section == BranchCrmSection::inbox ? QStringLiteral("inbox") : QStringLiteral("vudar");
}

// The inverse of branchCrmSectionName(). The match is exact and case-sensitive, so "Inbox", which
// is the label, gives nothing.
std::optional<BranchCrmSection> branchCrmSectionFromName(const QString &name)
{
    if (name == u"inbox")
        return BranchCrmSection::inbox;
    if (name == u"vudar")
        return BranchCrmSection::vudar;
    return std::nullopt;
}

// An edit built by stageEdit() holds neither the current stage nor the converted one among its
// choices, so both give false here.
bool BranchStageEdit::offers(LeadStage stage) const
{
    return std::any_of(choices.begin(), choices.end(), [stage](const auto &choice) { return choice.first == stage; });
}

bool BranchLeadAssignment::hasCandidate(qint64 id) const
{
    return candidateName(id).has_value();
}

// The first entry with the id wins. An entry whose name is empty still gives a value, so
// hasCandidate() stays true for it.
std::optional<QString> BranchLeadAssignment::candidateName(qint64 id) const
{
    for (const auto &[candidate, name] : candidates) {
        if (candidate == id)
            return name;
    }
    return std::nullopt;
}

namespace branch_crm {

// Asks the reader anew on each call, because the live scope can change between two checks. An
// empty std::function is tested first, since calling it would throw bad_function_call instead of
// the scope failure.
bool holds(const BranchScopeReader &reader, const BranchCrmScope &scope)
{
    if (!reader)
        return false;
    const std::optional<BranchCrmScope> live = reader();
    return live && *live == scope;
}

// Does not return: the callers dereference values right after a check that ends here, and rely on
// the throw to keep them from reaching that code.
void refuse()
{
    throw BranchCrmApi::scopeFailure();
}

void require(const BranchScopeReader &reader, const BranchCrmScope &scope)
{
    if (!holds(reader, scope))
        refuse();
}

// Accepts JSON integers only; a text such as "12" or a fraction such as 12.0 gives nothing.
// Comparing the result with a plain number therefore fails for missing and mistyped values without
// a separate test.
std::optional<qint64> integer(const json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // An unsigned value is converted only when it fits: 9223372036854775807 passes, while one more
    // gives nothing instead of turning negative.
    if (value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

// Only a JSON true counts. A 1, the text "true" and a missing key are all false, so a permission
// is not granted by a loosely typed answer.
bool isTrue(const json::value *value)
{
    return value && value->is_bool() && value->get_bool();
}

bool textEquals(const json::value *value, std::string_view expected)
{
    return value && value->is_string() && std::string_view(value->get_string()) == expected;
}

// Looser than textEquals(), as it compares the value's text form. Null and missing never match,
// not even an empty expected text.
bool textFormEquals(const json::value *value, const QString &expected)
{
    return value && !value->is_null() && jsonTextForm(*value) == expected;
}

bool metaScopeAssigned(const json::object &meta)
{
    return textEquals(meta.if_contains("scope"), "assigned");
}

QString decimal(qint64 value)
{
    return QString::number(value);
}

// The result points into the given value, so the caller must keep the reply alive for as long as
// it uses the object.
const json::object &mapOrRefuse(const json::value *value)
{
    if (!value || !value->is_object())
        refuse();
    return value->get_object();
}

// One row that is not an object refuses the whole list, while an empty array gives an empty list.
// The pointers refer into the array and are valid only while it lives unchanged.
std::vector<const json::object *> rows(const json::value *value)
{
    if (!value || !value->is_array())
        refuse();
    std::vector<const json::object *> result;
    result.reserve(value->get_array().size());
    for (const json::value &row : value->get_array()) {
        if (!row.is_object())
            refuse();
        result.push_back(&row.get_object());
    }
    return result;
}

// One bad message refuses the whole batch, so a history is never shown with silent gaps.
QList<ChatMessage> messages(const json::value *value, const QString &conversationId)
{
    QList<ChatMessage> items;
    for (const json::object *row : rows(value)) {
        ChatMessage message = readRecord([&] { return ChatMessage::fromJson(*row); });
        if (!BranchCrmApi::isRecordId(message->id))
            refuse();
        // A row may leave its conversation id empty, but a row that names another conversation is
        // refused.
        if (!message->conversationId.isEmpty() && message->conversationId != conversationId)
            refuse();
        items.append(std::move(message));
    }
    // Orders the messages from oldest to newest. The sort is stable, so messages with equal times
    // keep the order in which the server sent them.
    std::stable_sort(items.begin(), items.end(),
                     [](const ChatMessage &a, const ChatMessage &b) { return a->createdAt < b->createdAt; });
    return items;
}

// Sends one call and lets its answer through only when the scope was live both before and after
// the wait and the answer names the same branch. Callers still have to check the shape of the data
// and any echoed filter.
QCoro::Task<ScopedReply> request(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, QString path,
                                 BranchFrame frame)
{
    require(core->readers.currentScope, scope);
    if (!core->client || core->client->config().profile() != BackendProfile::company)
        refuse();

    ApiRequest call;
    call.path = std::move(path);
    // The branch id travels as plain decimal text, so branch 12 sends "12".
    call.options.headers.set(BranchCrmApi::scopeHeader, decimal(scope.branchId).toLatin1());
    call.options.expectedPrincipal = scope.principal;
    call.options.expectedCredentialGeneration = scope.generation;
    call.options.passiveSession = frame.assertBranchScope;
    call.options.cancel = frame.cancel;
    call.method = frame.method;
    // Query parameters go with a read only.
    if (frame.method == "GET")
        call.query = std::move(frame.query);
    else
        call.body = std::move(frame.body);

    const std::shared_ptr<ApiClient> client = core->client;
    const ApiResponse response = co_await client->send(std::move(call));

    // The user may have changed branch or session while the call was suspended; an answer for the
    // earlier scope must not reach the new one. For a write this refusal comes after the call was
    // sent, so it does not mean that nothing was changed.
    require(core->readers.currentScope, scope);
    if (frame.assertBranchScope && response.statusCode != 200)
        refuse();
    // The type is tested first because get_object() does not check it for the caller.
    if (!response.data.is_object())
        refuse();
    const json::object &body = response.data.get_object();
    if (!isTrue(body.if_contains("ok")))
        refuse();
    const json::value *meta = body.if_contains("meta");
    // For branch 12, a meta that says 7, says "12" as text or has no branch id is refused, even
    // though the header asked for the right branch.
    if (!meta || !meta->is_object() || integer(meta->get_object().if_contains("branch_crm_branch_id")) != scope.branchId)
        refuse();
    ScopedReply reply;
    // "data" may be missing, as a write need not return any. It then stays null, which
    // mapOrRefuse() and rows() refuse when a read needs it.
    if (const json::value *data = body.if_contains("data"))
        reply.data = *data;
    reply.meta = meta->get_object();
    co_return reply;
}

} // namespace branch_crm

// Copies of the handle share this one core, and running calls hold it as well.
BranchCrmApi::BranchCrmApi(std::shared_ptr<ApiClient> client, BranchScopeReaders readers)
    : m_core(std::make_shared<Core>(Core{std::move(client), std::move(readers)}))
{
}

ApiFailure BranchCrmApi::scopeFailure()
{
    return ApiFailure(scopeFailureMessage, 403);
}

// The limit of 18 digits keeps each accepted id within a qint64, whose maximum has 19. "0", "007"
// and "-5" fail. The pattern ends in \z because $ would also accept a trailing line break.
bool BranchCrmApi::isRecordId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{0,17}\\z"));
    return pattern.match(text).hasMatch();
}

// The whole text must match, so a further path segment, a query or a host in front fails.
bool BranchCrmApi::isAttachmentPath(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A/attachments/[1-9][0-9]{0,17}\\z"));
    return pattern.match(text).hasMatch();
}

// The limit applies to the decoded text, counted in UTF-16 units rather than in bytes. A cursor
// that is too long is dropped, not shortened, since a cut cursor would no longer be the server's.
std::optional<QString> BranchCrmApi::cursorOf(const json::value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
    if (text.isEmpty() || text.size() > 1024)
        return std::nullopt;
    return text;
}

const std::shared_ptr<ApiClient> &BranchCrmApi::client() const
{
    return m_core->client;
}

const BranchScopeReaders &BranchCrmApi::readers() const
{
    return m_core->readers;
}

namespace {

// The next cursor of a page: none when the server repeats the one just sent.
std::optional<QString> nextCursor(const json::object &meta, const std::optional<QString> &sent)
{
    std::optional<QString> next = BranchCrmApi::cursorOf(meta.if_contains("next_cursor"));
    // Following a repeated cursor would load the same page again and again; dropping it ends the
    // paging here.
    if (next && sent && *next == *sent)
        return std::nullopt;
    return next;
}

// An empty cursor is treated as none, so it asks for the first page instead of sending an empty
// parameter.
std::optional<QString> usableCursor(const std::optional<QString> &cursor)
{
    if (!cursor || cursor->isEmpty())
        return std::nullopt;
    return cursor;
}

// Sends only the filters that are set, then has the answer confirm the assigned scope and the
// created-today filter before it reads the rows.
QCoro::Task<ConversationPage> inboxPageNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                           ConversationQuery query, std::optional<QString> cursor)
{
    // Cleaned before its first use, because the same value goes into the query and is later
    // compared with the next cursor.
    cursor = usableCursor(cursor);
    BranchFrame frame;
    frame.query.append({latin("scope"), latin("assigned")});
    frame.query.append({latin("filter"), query.filter});
    frame.query.append({latin("limit"), latin("60")});
    if (!query.search.isEmpty())
        frame.query.append({latin("q"), query.search});
    if (cursor)
        frame.query.append({latin("cursor"), *cursor});
    if (!query.channelIds.isEmpty())
        frame.query.append({latin("channel_ids"), query.channelIds});
    if (!query.ownerIds.isEmpty())
        frame.query.append({latin("owner_ids"), query.ownerIds});
    if (!query.stageIds.isEmpty())
        frame.query.append({latin("stage_ids"), query.stageIds});
    // These three filters use "all" for no restriction, and that value is left out of the query
    // just as the empty texts are.
    if (query.phone != u"all")
        frame.query.append({latin("phone"), query.phone});
    if (query.readState != u"all")
        frame.query.append({latin("read"), query.readState});
    if (query.reply != u"all")
        frame.query.append({latin("reply"), query.reply});
    if (!query.priority.isEmpty())
        frame.query.append({latin("priority"), query.priority});
    if (query.slaOverdue)
        frame.query.append({latin("sla_overdue"), latin("1")});
    if (query.createdToday)
        frame.query.append({latin("created_today"), latin("1")});

    const ScopedReply reply = co_await request(core, scope, QStringLiteral("/conversations"), std::move(frame));
    if (!metaScopeAssigned(reply.meta))
        refuse();
    // Without this echo, a server that ignored the filter would have its full list shown as
    // today's conversations.
    if (query.createdToday && !isTrue(reply.meta.if_contains("created_today")))
        refuse();
    ConversationPage page;
    ConversationListTexts texts;
    for (const json::object *row : rows(&reply.data)) {
        Conversation conversation = readRecord([&] { return Conversation::fromJson(*row, texts); });
        // Later calls build paths from this id, and one unusable id refuses the page rather than
        // dropping the row.
        if (!BranchCrmApi::isRecordId(conversation->id))
            refuse();
        page.items.append(std::move(conversation));
    }
    page.nextCursor = nextCursor(reply.meta, cursor);
    // The counts are optional: when they are missing or not an object, the page keeps its default
    // and still loads.
    if (const json::value *counts = reply.meta.if_contains("filter_counts"); counts && counts->is_object())
        page.filterCounts = counts->get_object();
    co_return page;
}

QCoro::Task<LeadPage> leadPageNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, LeadListQuery query,
                                  std::optional<QString> cursor)
{
    cursor = usableCursor(cursor);
    BranchFrame frame;
    frame.query.append({latin("scope"), latin("assigned")});
    if (query.createdToday)
        frame.query.append({latin("created_today"), latin("1")});
    // Decides both whether the filter is sent and whether its echo is required, so the two cannot
    // drift apart.
    const bool phoneFiltered = query.phoneFilter != LeadPhoneFilter::all;
    if (phoneFiltered)
        frame.query.append({latin("phone_filter"), query.phoneFilter.key()});
    frame.query.append({latin("limit"), latin("50")});
    if (!query.search.isEmpty())
        frame.query.append({latin("q"), query.search});
    if (cursor)
        frame.query.append({latin("cursor"), *cursor});

    const ScopedReply reply = co_await request(core, scope, QStringLiteral("/vudar"), std::move(frame));
    if (!metaScopeAssigned(reply.meta))
        refuse();
    if (query.createdToday && !isTrue(reply.meta.if_contains("created_today")))
        refuse();
    // The key must come back exactly as it was sent; otherwise the rows may belong to another
    // phone filter.
    if (phoneFiltered && !textEquals(reply.meta.if_contains("phone_filter"), query.phoneFilter.key().toStdString()))
        refuse();
    LeadPage page;
    for (const json::object *row : rows(&reply.data)) {
        Lead lead = readRecord([&] { return Lead::fromJson(*row); });
        if (!BranchCrmApi::isRecordId(lead->id))
            refuse();
        page.items.append(std::move(lead));
    }
    page.nextCursor = nextCursor(reply.meta, cursor);
    // A missing or non-integer total leaves the field empty and does not fail the page.
    page.total = integer(reply.meta.if_contains("total"));
    co_return page;
}

// The leniency covers single options only: a list that is missing, is not an array or holds a
// non-object is still refused by rows().
QList<InboxFilterItem> filterItems(const json::value *value)
{
    QList<InboxFilterItem> items;
    for (const json::object *row : rows(value)) {
        InboxFilterItem item;
        // The fallback for id and name is an empty text, which the check below rejects, so an
        // option lacking either one is skipped.
        item.id = record::textOr(record::present(*row, "id"), QString());
        item.label = record::textOr(record::present(*row, "name"), QString());
        item.color = record::text(record::present(*row, "color"));
        item.stageKey = record::text(record::present(*row, "stage_key"));
        // A bad option is only left out; it never fails the sheet.
        if (!BranchCrmApi::isRecordId(item.id) || item.label.isEmpty())
            continue;
        items.append(std::move(item));
    }
    return items;
}

QCoro::Task<InboxFilterOptions> inboxFiltersNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope)
{
    const ScopedReply reply = co_await request(core, scope, QStringLiteral("/inbox/filter-options"), BranchFrame());
    if (!metaScopeAssigned(reply.meta))
        refuse();
    const json::object &data = mapOrRefuse(&reply.data);
    InboxFilterOptions options;
    options.pages = filterItems(data.if_contains("pages"));
    options.stages = filterItems(data.if_contains("stages"));
    options.employees = filterItems(data.if_contains("employees"));
    co_return options;
}

// Gives nothing whenever the stage cannot be edited, whether for lack of permission or because of
// incomplete data. The detail itself still loads, only without an edit.
std::optional<BranchStageEdit> stageEdit(const json::object &data, const json::object &meta)
{
    if (!metaScopeAssigned(meta) || !isTrue(data.if_contains("can_update_stage")))
        return std::nullopt;
    // A stage key counts only in its canonical form.
    const auto canonical = [](const json::value *value) -> std::optional<LeadStage> {
        if (!value || !value->is_string())
            return std::nullopt;
        // Turning the stage back into its key and comparing it with the original text rejects any
        // spelling that fromKey() maps to a stage but that is not the key itself.
        const std::optional<LeadStage> stage = LeadStage::fromKey(value);
        if (!stage || stage->key().toStdString() != std::string_view(value->get_string()))
            return std::nullopt;
        return stage;
    };
    const std::optional<LeadStage> current = canonical(data.if_contains("stage_key"));
    const std::optional<qint64> conversationId = integer(data.if_contains("stage_conversation_id"));
    const std::optional<qint64> version = integer(data.if_contains("stage_lock_version"));
    const json::value *stages = meta.if_contains("stages");
    // A converted lead takes no stage edit. The conversation id must be above zero, while a lock
    // version of 0 is valid.
    if (!current || *current == LeadStage::converted || !conversationId || *conversationId <= 0 || !version
        || *version < 0 || !stages || !stages->is_array())
        return std::nullopt;
    BranchStageEdit edit;
    edit.conversationId = *conversationId;
    edit.current = *current;
    edit.version = *version;
    for (const json::value &entry : stages->get_array()) {
        if (!entry.is_object())
            continue;
        const std::optional<LeadStage> stage = canonical(entry.get_object().if_contains("stage_key"));
        const std::optional<QString> name = record::nonBlankText(entry.get_object().if_contains("stage_name"));
        const json::value *rawName = entry.get_object().if_contains("stage_name");
        // rawName is dereferenced last, once name is known to have a value, because the key may be
        // missing from the entry.
        if (!stage || *stage == *current || *stage == LeadStage::converted || !name || !rawName->is_string())
            continue;
        // A stage listed twice stays one choice: the last name wins and the first position is
        // kept. Entries A "x", B "y", A "z" give A "z", B "y".
        auto same = std::find_if(edit.choices.begin(), edit.choices.end(),
                                 [&](const auto &choice) { return choice.first == *stage; });
        if (same != edit.choices.end())
            same->second = *name;
        else
            edit.choices.append({*stage, *name});
    }
    if (edit.choices.isEmpty())
        return std::nullopt;
    return edit;
}

} // namespace

// Builds a lead's detail from an answer that request() has already tied to the branch. The id in
// the body must equal the one asked for, so that another lead's data cannot appear under this one.
BranchCrmDetail branch_crm::leadDetail(const QString &id, const json::object &data, const json::object &meta)
{
    Lead lead = readRecord([&] { return Lead::fromJson(data); });
    if (lead->id != id)
        refuse();
    BranchCrmDetail detail;
    // A stage name made only of spaces counts as none, and the label of the known stage is shown
    // in its place.
    if (lead->stageName && !lead->stageName->trimmed().isEmpty())
        detail.information.append(*lead->stageName);
    else if (lead->stage)
        detail.information.append(lead->stage->label());
    if (lead->email && !lead->email->isEmpty())
        detail.information.append(*lead->email);
    if (lead->sourceName && !lead->sourceName->isEmpty())
        detail.information.append(QStringLiteral("Nguồn ") + *lead->sourceName);
    if (lead->ownerName && !lead->ownerName->isEmpty())
        detail.information.append(QStringLiteral("Phụ trách ") + *lead->ownerName);
    detail.stage = stageEdit(data, meta);
    // The server's permission alone is not enough: without a stage conversation id the conversion
    // is not offered.
    detail.canOpenConversion = isTrue(meta.if_contains("can_open_conversion")) && lead->stageConversationId.has_value();
    // Read before the next line moves the lead away.
    detail.title = lead->name;
    detail.lead = std::move(lead);
    return detail;
}

namespace {

// Here the record sits under "conversation", beside its messages, whereas a lead's answer is the
// record itself.
BranchCrmDetail conversationDetail(const QString &id, const json::object &data, const json::object &meta,
                                   const std::optional<QString> &expectedLeadId)
{
    const json::object &map = mapOrRefuse(data.if_contains("conversation"));
    const Conversation conversation = readRecord([&] { return Conversation::fromJson(map); });
    if (conversation->id != id)
        refuse();
    // When the conversation is opened from a lead, it must name that lead as its contact and be a
    // direct Messenger conversation. detailNow() has checked the link from the lead's side, so
    // both ends have to agree.
    if (expectedLeadId && (conversation->contactId != *expectedLeadId || !conversation->isDirectMessenger()))
        refuse();
    BranchCrmDetail detail;
    detail.history.items = messages(data.if_contains("messages"), id);
    if (conversation->pageName && !conversation->pageName->isEmpty())
        detail.information.append(*conversation->pageName);
    if (conversation->customerPhone && !conversation->customerPhone->isEmpty())
        detail.information.append(QStringLiteral("Điện thoại ") + *conversation->customerPhone);
    if (conversation->ownerName && !conversation->ownerName->isEmpty())
        detail.information.append(QStringLiteral("Phụ trách ") + *conversation->ownerName);
    // No cursor was sent with this read, so there is nothing to compare and cursorOf() is enough.
    detail.history.next = BranchCrmApi::cursorOf(data.if_contains("next_message_cursor"));
    // The reply window is filled only if the server allows replies and the conversation is direct
    // Messenger; otherwise it keeps its default.
    if (isTrue(meta.if_contains("can_reply_messenger")) && conversation->isDirectMessenger())
        detail.replyWindow = conversation->messengerWindow;
    detail.quickReplies = isTrue(meta.if_contains("can_use_quick_replies"));
    detail.manageQuickReplies = isTrue(meta.if_contains("can_manage_quick_replies"));
    detail.title = conversation->customerName;
    return detail;
}

// Loads a lead or a conversation. With an expected lead it makes two requests, one after the
// other, and the conversation is not asked for unless the lead points to it.
QCoro::Task<BranchCrmDetail> detailNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                       BranchCrmSection section, QString id, std::optional<QString> expectedLeadId)
{
    // Checked before the id becomes part of a path, so an invalid one causes no request.
    if (!BranchCrmApi::isRecordId(id))
        refuse();
    if (expectedLeadId) {
        // The inner call passes no expected lead, so the recursion is one level deep. It also
        // checks the lead id's form, and its scope checks apply to that request separately.
        const BranchCrmDetail lead =
            co_await detailNow(core, scope, BranchCrmSection::vudar, *expectedLeadId, std::nullopt);
        if (!lead.lead || (*lead.lead)->conversationId != id)
            refuse();
    }
    BranchFrame frame;
    frame.query.append({latin("scope"), latin("assigned")});
    const ScopedReply reply =
        co_await request(core, scope, branchCrmSectionPath(section) + u'/' + pathSegment(id), std::move(frame));
    const json::object &data = mapOrRefuse(&reply.data);
    if (section == BranchCrmSection::vudar)
        co_return leadDetail(id, data, reply.meta);
    co_return conversationDetail(id, data, reply.meta, expectedLeadId);
}

// Fetches up to 40 messages from before the cursor. The rows pass the same checks and sorting as
// those in the detail, so both histories run from oldest to newest.
QCoro::Task<BranchCrmHistory> olderNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                       QString conversationId, QString cursor)
{
    if (!BranchCrmApi::isRecordId(conversationId))
        refuse();
    BranchFrame frame;
    frame.query.append({latin("limit"), latin("40")});
    // Copied rather than moved, because nextCursor() compares it with the new cursor after the
    // answer.
    frame.query.append({latin("message_cursor"), cursor});
    const ScopedReply reply = co_await request(
        core, scope, QStringLiteral("/conversations/") + pathSegment(conversationId) + QStringLiteral("/messages"),
        std::move(frame));
    BranchCrmHistory history;
    // The answer's data is the message array itself, not an object with a "messages" key as in the
    // detail.
    history.items = messages(&reply.data, conversationId);
    history.next = nextCursor(reply.meta, cursor);
    co_return history;
}

} // namespace

// Not a coroutine itself: it moves its arguments into one that owns them, so neither this handle
// nor the caller's values need to outlive the wait. The readers below work the same way.
QCoro::Task<ConversationPage> BranchCrmApi::inboxPage(BranchCrmScope scope, ConversationQuery query,
                                                      std::optional<QString> cursor) const
{
    return inboxPageNow(m_core, std::move(scope), std::move(query), std::move(cursor));
}

QCoro::Task<LeadPage> BranchCrmApi::leadPage(BranchCrmScope scope, LeadListQuery query,
                                             std::optional<QString> cursor) const
{
    return leadPageNow(m_core, std::move(scope), std::move(query), std::move(cursor));
}

QCoro::Task<InboxFilterOptions> BranchCrmApi::inboxFilters(BranchCrmScope scope) const
{
    return inboxFiltersNow(m_core, std::move(scope));
}

QCoro::Task<BranchCrmDetail> BranchCrmApi::detail(BranchCrmScope scope, BranchCrmSection section, QString id,
                                                  std::optional<QString> expectedLeadId) const
{
    return detailNow(m_core, std::move(scope), section, std::move(id), std::move(expectedLeadId));
}

QCoro::Task<BranchCrmHistory> BranchCrmApi::older(BranchCrmScope scope, QString conversationId, QString cursor) const
{
    return olderNow(m_core, std::move(scope), std::move(conversationId), std::move(cursor));
}

} // namespace vudar
