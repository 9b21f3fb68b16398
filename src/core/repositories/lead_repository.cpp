/*
 * Reads and changes leads through the API and keeps local copies of them in the database. The
 * public methods pass the shared Core and their arguments to static coroutines, which do the
 * awaiting. Lists go through the read-through cache with a validator and may come from a snapshot,
 * while details, stage changes, follow-ups, profiles and conversions go straight to the client.
 * Stage changes and branch-scoped conversions are accepted only when the answer confirms them. The
 * stored session serves here only to find the workspace under which leads are copied.
 */
#include "core/repositories/lead_repository.h"

#include "core/network/path_segments.h"
#include "core/utils/json_text.h"
#include "runtime/timeout.h"

#include <boost/json/array.hpp>

#include <chrono>

namespace vudar {

namespace json = boost::json;

namespace {

// Bounds local work on the list path: it is the cache's local timeout and the limit for copying a
// page into the database.
constexpr std::chrono::milliseconds localLimit{500};

const QString leadsPath = QStringLiteral("/vudar");

// Null when the body is not an object, has no meta or has a meta of another type, so callers need
// a single null test.
const json::object *metaOf(const json::value &body)
{
    const json::object *map = body.if_object();
    const json::value *meta = map ? map->if_contains("meta") : nullptr;
    return meta ? meta->if_object() : nullptr;
}

bool isText(const json::value *value, const QString &expected)
{
    return value && value->is_string() && QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size())) == expected;
}

// An integer sent as a JSON integer or as its decimal text.
bool isInteger(const json::value *value, qint64 expected)
{
    if (!value)
        return false;
    if (value->is_int64())
        return value->get_int64() == expected;
    // The sign is tested first because a negative number would wrap in the cast: -1 would equal
    // 18446744073709551615.
    if (value->is_uint64())
        return expected >= 0 && value->get_uint64() == quint64(expected);
    // Text must be the exact decimal form: for 7, "7" matches but "07" does not. A fractional JSON
    // number such as 7.0 does not match either.
    return isText(value, QString::number(expected));
}

// Lenient, unlike the checks above: 120, "120" and " 120 " all give 120. Other text gives nothing,
// so an unreadable total leaves the page without one instead of failing it.
std::optional<qint64> integerFromText(const json::value *value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 n = jsonTextForm(*value).trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// A lead whose members have the wrong shape is an answer of the wrong shape, never a crash or a
// half-read page.
Lead parseLead(const json::object &map)
{
    try {
        return Lead::fromJson(map);
    } catch (const rt::TypeError &) {
        throw ApiFailure::invalidResponse();
    }
}

QList<Lead> parseLeads(const json::value &body)
{
    QList<Lead> leads;
    for (const json::object &item : ApiClient::items(body))
        leads.append(parseLead(item));
    return leads;
}

// Throws on the first thing the answer's meta does not confirm. The phone filter comes first, so
// that a server without that filter is reported as such and not as a scope problem. With no filter
// asked for, a missing meta is reported as an unverified scope.
void validateList(const json::value &body, bool createdToday, LeadPhoneFilter phoneFilter, const QString &readScope)
{
    const json::object *meta = metaOf(body);
    if (phoneFilter != LeadPhoneFilter::all && !(meta && isText(meta->if_contains("phone_filter"), phoneFilter.key())))
        throw ApiFailure(QStringLiteral("Máy chủ chưa hỗ trợ bộ lọc số điện thoại."));
    if (!meta || !isText(meta->if_contains("scope"), readScope))
        throw ApiFailure(QStringLiteral("Chưa xác minh được phạm vi danh sách Lead."));
    if (createdToday) {
        // Only a JSON true confirms the filter; 1 or "true" is refused. The failure carries its
        // own code, so callers can tell it from the other refusals without comparing the message.
        const json::value *confirmed = meta->if_contains("created_today");
        if (!confirmed || !confirmed->is_bool() || !confirmed->get_bool())
            throw ApiFailure(QStringLiteral("Máy chủ chưa xác nhận danh sách Lead mới hôm nay."), std::nullopt,
                             QStringLiteral("created_today_unverified"));
    }
    (void)parseLeads(body);
}

QString conversionPath(const QString &leadId)
{
    return leadsPath + u'/' + pathSegment(leadId) + QStringLiteral("/conversion");
}

// Delivers a failure through the task, so that a caller of a method that is not itself a coroutine
// meets it at co_await, like any other failure. The unreachable co_return is what makes this
// function a coroutine.
QCoro::Task<> failedTask(ApiFailure failure)
{
    throw failure;
    co_return;
}

// For local copies whose loss must not fail the call. It covers what the task throws when awaited;
// an exception thrown while the argument is being built still reaches the caller.
QCoro::Task<> ignoringFailures(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

// Shared state of the repository. The coroutines hold it by shared_ptr, so a request in flight
// keeps the client, database, store and cache alive after the repository itself is destroyed.
struct LeadRepository::Core {
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    SecureTokenStore store;
    ReadThroughCache reads;
};

LeadRepository::LeadRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                               SecureTokenStore store, ReadThroughCache::Options cacheOptions)
{
    // Replaces whatever local timeout the caller put in the options.
    cacheOptions.localTimeout = localLimit;
    // The cache gets copies and must be built before the next line moves the same client, database
    // and store into Core.
    ReadThroughCache reads(client, database, store, std::move(cacheOptions));
    m_core = std::make_shared<Core>(Core{std::move(client), std::move(database), std::move(store), std::move(reads)});
}

QCoro::Task<LeadPage> LeadRepository::listPage(bool createdToday, LeadPhoneFilter phoneFilter, QString readScope,
                                               QString search, std::optional<QString> cursor) const
{
    return listPageNow(m_core, createdToday, phoneFilter, std::move(readScope), std::move(search), std::move(cursor));
}

QCoro::Task<Lead> LeadRepository::detail(QString leadId, QString readScope) const
{
    return detailNow(m_core, std::move(leadId), std::move(readScope));
}

QCoro::Task<Lead> LeadRepository::updateStage(Lead lead, LeadStage stage) const
{
    return updateStageNow(m_core, std::move(lead), stage);
}

QCoro::Task<> LeadRepository::createFollowup(QString conversationId, QDateTime dueAt, QString title) const
{
    json::object body;
    body["title"] = title.toStdString();
    body["task_type"] = "manual";
    // The due time is converted to UTC, so the text ends in Z and does not depend on the device's
    // time zone: 09:00 at UTC+7 is sent as 02:00:00.000Z. Local time would be written without an
    // offset.
    body["due_at"] = dueAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return sendNow(m_core, "POST", QStringLiteral("/conversations/") + pathSegment(conversationId) + QStringLiteral("/lead-followups"),
                   std::move(body));
}

QCoro::Task<> LeadRepository::updateFollowup(QString conversationId, QString followupId, QString status) const
{
    // Without an id the change would go to the collection itself.
    if (followupId.trimmed().isEmpty())
        return failedTask(ApiFailure(QStringLiteral("Không xác định được lịch chăm sóc.")));
    json::object body;
    body["status"] = status.toStdString();
    return sendNow(m_core, "PATCH",
                   QStringLiteral("/conversations/") + pathSegment(conversationId) + QStringLiteral("/lead-followups/")
                       + pathSegment(followupId),
                   std::move(body));
}

QCoro::Task<json::object> LeadRepository::lead360(QString conversationId) const
{
    // No body at all for the read; saveLead360 uses the same path and sends the caller's changes
    // as they are.
    return profileNow(m_core, "GET", QStringLiteral("/conversations/") + pathSegment(conversationId) + QStringLiteral("/lead-360"),
                      std::nullopt);
}

QCoro::Task<json::object> LeadRepository::saveLead360(QString conversationId, json::object changes) const
{
    return profileNow(m_core, "PATCH", QStringLiteral("/conversations/") + pathSegment(conversationId) + QStringLiteral("/lead-360"),
                      std::move(changes));
}

QCoro::Task<LeadConversionContext> LeadRepository::conversionContext(QString leadId,
                                                                     std::optional<LeadConversionBranchScope> scope) const
{
    return conversionNow(m_core, "GET", std::move(leadId), std::move(scope), std::nullopt);
}

QCoro::Task<LeadConversionContext> LeadRepository::saveConversion(QString leadId,
                                                                  std::optional<LeadConversionBranchScope> scope,
                                                                  std::optional<QString> cccd, qint64 companyId,
                                                                  LeadConversionContext current,
                                                                  std::optional<QString> reason, QString startDate) const
{
    // The two stage members are always sent, as null when the context has no value, while cccd,
    // conversion_version and reason are left out when absent. The versions come from the context
    // passed in and are not read again, so the caller must pass the one the user was looking at.
    const auto optionalInteger = [](const std::optional<qint64> &value) {
        return value ? json::value(*value) : json::value(nullptr);
    };
    json::object body;
    body["company_id"] = companyId;
    body["start_date"] = startDate.toStdString();
    body["stage_conversation_id"] = optionalInteger(current.stageConversationId);
    body["stage_lock_version"] = optionalInteger(current.stageLockVersion);
    if (cccd)
        body["cccd"] = cccd->toStdString();
    // A first conversion has no earlier version to name, and a context may also hold a conversion
    // without one; the member is left out in both cases.
    if (current.conversion && current.conversion->conversionVersion)
        body["conversion_version"] = *current.conversion->conversionVersion;
    if (reason)
        body["reason"] = reason->toStdString();
    return conversionNow(m_core, "POST", std::move(leadId), std::move(scope), std::move(body));
}

QCoro::Task<AuthSessionPtr> LeadRepository::storedSession(SecureTokenStore store)
{
    // Only decides whether leads are copied locally; the request reads the session for itself.
    try {
        AuthSessionPtr session = co_await store.readSession();
        co_return session;
    } catch (...) {
        // An unreadable session counts as none: the request still goes out, and the local copy is
        // skipped.
        co_return AuthSessionPtr();
    }
}

QCoro::Task<LeadPage> LeadRepository::listPageNow(std::shared_ptr<Core> core, bool createdToday,
                                                  LeadPhoneFilter phoneFilter, QString readScope, QString search,
                                                  std::optional<QString> cursor)
{
    const AuthSessionPtr session = co_await storedSession(core->store);

    // Optional filters are added only when they are set, so a plain first page asks for just the
    // limit of 50 and the scope.
    QueryItems query{{QString::fromLatin1("limit"), QString::fromLatin1("50")}, {QString::fromLatin1("scope"), readScope}};
    if (!search.isEmpty())
        query.append({QString::fromLatin1("q"), search});
    if (cursor && !cursor->isEmpty())
        query.append({QString::fromLatin1("cursor"), *cursor});
    if (phoneFilter != LeadPhoneFilter::all)
        query.append({QString::fromLatin1("phone_filter"), phoneFilter.key()});
    if (createdToday)
        query.append({QString::fromLatin1("created_today"), QString::fromLatin1("1")});

    // Today's list and the whole workspace's are never shown from an old snapshot.
    const bool allowOffline = !createdToday && readScope != u"workspace";
    // Captures copies, so the validator does not depend on this frame's variables. It holds the
    // answer to the same filters that were put into the query.
    const ReadThroughCache::Validator validate = [createdToday, phoneFilter, readScope](const json::value &body) {
        validateList(body, createdToday, phoneFilter, readScope);
    };
    const CachedRead read = co_await core->reads.get(leadsPath, query, validate, readScope, allowOffline);

    LeadPage page;
    // The validator parsed the leads only to reject malformed ones and kept nothing, so the
    // payload is parsed again for the page.
    page.items = parseLeads(read.payload());
    const json::object *meta = metaOf(read.payload());
    // An empty cursor would ask for the first page again: it marks the last page.
    const json::value *next = meta ? meta->if_contains("next_cursor") : nullptr;
    if (next && next->is_string() && !next->get_string().empty())
        page.nextCursor = QString::fromUtf8(next->get_string().data(), qsizetype(next->get_string().size()));
    page.total = integerFromText(meta ? meta->if_contains("total") : nullptr);
    page.fromSnapshot = read.fromSnapshot();
    page.snapshotAt = read.cachedAt();

    // The page is already complete here. A copy that fails or exceeds the limit is dropped and the
    // page is returned all the same.
    if (session && core->database)
        co_await ignoringFailures(rt::withTimeout(core->database->upsertVudar(session->user().workspaceId, page.items), localLimit));
    co_return page;
}

QCoro::Task<Lead> LeadRepository::detailNow(std::shared_ptr<Core> core, QString leadId, QString readScope)
{
    const AuthSessionPtr session = co_await storedSession(core->store);
    const QString path = leadsPath + u'/' + pathSegment(leadId);
    const QueryItems query{{QString::fromLatin1("scope"), readScope}};
    const ApiResponse response = co_await core->client->get(path, query);
    // A lead of the wrong shape leaves here as an invalid response, before anything is stored.
    const Lead lead = parseLead(ApiClient::unwrap(response.data));
    // Something that only parses as a lead is refused. Another lead is not stored, and is handed
    // back for the caller to refuse with its own words.
    if (lead->id.isEmpty())
        throw ApiFailure::invalidResponse();
    if (lead->id == leadId && session && core->database) {
        const QList<Lead> written{lead};
        co_await core->database->upsertVudar(session->user().workspaceId, written);
    }
    co_return lead;
}

QCoro::Task<Lead> LeadRepository::updateStageNow(std::shared_ptr<Core> core, Lead lead, LeadStage stage)
{
    // Without an id the change would go to the list itself.
    if (lead->id.isEmpty() || !lead->canUpdateStage || !lead->stageConversationId || !lead->stageLockVersion)
        throw ApiFailure(QStringLiteral("Không thể cập nhật giai đoạn cho hồ sơ này."));
    // The guard above has made sure that both optional stage members are set, so they can be
    // dereferenced here and below.
    const qint64 conversationId = *lead->stageConversationId;

    ApiRequest request;
    request.method = "PATCH";
    request.path = leadsPath + u'/' + pathSegment(lead->id);
    json::object body;
    body["stage_key"] = stage.key().toStdString();
    body["stage_conversation_id"] = conversationId;
    // The lock version is the one the lead was read with. A lead from conversation 41 with version
    // 6 sends exactly these two numbers, so a caller should start from the latest lead it
    // received.
    body["stage_lock_version"] = *lead->stageLockVersion;
    request.body = json::value(std::move(body));
    const ApiResponse response = co_await core->client->send(std::move(request));

    const Lead updated = parseLead(ApiClient::unwrap(response.data));
    // The answer must be the same lead, in the requested stage and the same conversation; a
    // missing conversation id also counts as a mismatch. The change has been sent by then, so this
    // failure does not mean that the stage is unchanged, and the message asks for a reload.
    if (updated->id != lead->id || updated->stage != stage || updated->stageConversationId != conversationId)
        throw ApiFailure(QStringLiteral("Chưa xác nhận được giai đoạn mới. Vui lòng tải lại hồ sơ."));

    const AuthSessionPtr session = co_await storedSession(core->store);
    if (session && core->database) {
        // A named list lives in the coroutine frame until the write has ended, whereas the
        // confirmed change stands whether or not the write succeeds.
        const QList<Lead> written{updated};
        co_await ignoringFailures(core->database->upsertVudar(session->user().workspaceId, written));
    }
    // Returns the server's lead and not the one passed in, so that the next change starts from the
    // stage data in this answer.
    co_return updated;
}

QCoro::Task<> LeadRepository::sendNow(std::shared_ptr<Core> core, QByteArray method, QString path, json::object body)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = json::value(std::move(body));
    // The answer's content is not looked at: the task completes once send returns, and a failure
    // thrown by send reaches the caller.
    co_await core->client->send(std::move(request));
}

QCoro::Task<json::object> LeadRepository::profileNow(std::shared_ptr<Core> core, QByteArray method, QString path,
                                                     std::optional<json::object> body)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    // An unset body and an empty one differ: an empty object is still sent as {}.
    if (body)
        request.body = json::value(std::move(*body));
    const ApiResponse response = co_await core->client->send(std::move(request));
    json::object profile = ApiClient::unwrap(response.data);
    co_return profile;
}

QCoro::Task<LeadConversionContext> LeadRepository::conversionNow(std::shared_ptr<Core> core, QByteArray method,
                                                                 QString leadId,
                                                                 std::optional<LeadConversionBranchScope> scope,
                                                                 std::optional<json::object> body)
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = conversionPath(leadId);
    if (body)
        request.body = json::value(std::move(*body));
    // Binds the request to the branch and to the sign-in the scope was taken from. Without a scope
    // neither this nor the check of the answer below applies.
    if (scope) {
        request.options.headers.set(branchScopeHeader.toLatin1(), QByteArray::number(scope->branchId));
        request.options.expectedPrincipal = scope->principal;
        request.options.expectedCredentialGeneration = scope->credentialGeneration;
    }
    const ApiResponse response = co_await core->client->send(std::move(request));

    // For lead "15" in branch 3 the meta must hold scope "assigned", branch_crm_branch_id 3 and
    // lead_id 15, each number as a JSON integer or as its digits. A lead id that is not a number
    // cannot be confirmed, so a scoped call with one ends in the refusal.
    if (scope) {
        bool numeric = false;
        const qint64 leadNumber = leadId.trimmed().toLongLong(&numeric);
        const json::object *meta = metaOf(response.data);
        if (!meta || !isText(meta->if_contains("scope"), QStringLiteral("assigned"))
            || !isInteger(meta->if_contains("branch_crm_branch_id"), scope->branchId) || !numeric
            || !isInteger(meta->if_contains("lead_id"), leadNumber))
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận phạm vi chuyển đổi Lead."));
    }
    // Parsed only after the scope check, so a context for another lead or branch is not handed to
    // the caller.
    LeadConversionContext context = LeadConversionContext::fromJson(ApiClient::unwrap(response.data));
    co_return context;
}

} // namespace vudar
