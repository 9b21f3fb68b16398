/*
 * Sends management, library and worker calls to the ERP and hands back the "data" object of an
 * answer that passes its checks. A call goes through request, which tests the session and profile,
 * reads the selected branch, refuses what that branch does not support, and only then builds the
 * address and headers. The branch read before sending is the reference for the rest of the call:
 * the answer must name it, and for many paths the selection must still be the same afterwards. No
 * branch is stored here; a reader supplied by the provider at the end is asked each time.
 */
#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"

namespace vudar {

namespace json = boost::json;

namespace {

// Ends with a slash because the root names added to it have none, while the paths after them start
// with one: "/api/erp-mobile/v1/" + "management" + "/kpi-targets".
const QString erpRoot = QStringLiteral("/api/erp-mobile/v1/");

// The slash in the prefix keeps other names out: "/support" and "/support/7" match, "/supporters"
// does not.
bool isSupportPath(const QString &path)
{
    return path == u"/support" || path.startsWith(u"/support/");
}

// The screen a branch change is reported for, or none when the path needs no re-check.
std::optional<QString> recheckScreen(const QString &path, const ManagementCall &call)
{
    using P = ManagementPaths;
    // The first match wins, so the order decides the wording. A library call is named as documents
    // whatever its path, and a worker call on a path not matched by the next test goes on to the
    // general ones.
    if (call.library)
        return QStringLiteral("tài liệu");
    if (call.workers && (P::isWorkerDetailSection(path) || P::isWorkerChangeRequestPath(path)))
        return QStringLiteral("hồ sơ lao động");
    if (P::isContractRegisterPath(path))
        return QStringLiteral("sổ hợp đồng");
    if (P::isOfficerContractPath(path) || P::isOfficerDocumentPath(path))
        return QStringLiteral("hồ sơ nhân sự");
    if (P::isCustomerSitePath(path))
        return QStringLiteral("địa điểm khách hàng");
    if (P::isCustomerRecruitmentPath(path))
        return QStringLiteral("nhu cầu tuyển dụng");
    if (P::isCustomerOrLegalFilePath(path))
        return QStringLiteral("tài liệu");
    if (P::isAuditPath(path))
        return QStringLiteral("nhật ký");
    if (path == u"/kpi-targets" || path == u"/reward-rules")
        return QStringLiteral("cấu hình");
    return std::nullopt;
}

} // namespace

// Carries no status, so an account change that ends here is reported as unconfirmed, not as
// refused.
ApiFailure invalidManagementAnswer()
{
    return ApiFailure(QStringLiteral("ERP trả về dữ liệu quản lý không hợp lệ."));
}

ErpManagementApi::ErpManagementApi(std::shared_ptr<ApiClient> client, AppConfig config, BranchReader branchReader)
    : m_client(std::move(client)), m_config(std::move(config)), m_branchReader(std::move(branchReader))
{
}

std::optional<qint64> ErpManagementApi::keptBranch(const AuthSessionPtr &session) const
{
    // No value means no additional branch is selected. The call then goes out without a branch
    // header, and request skips its branch tests.
    if (!m_branchReader)
        return std::nullopt;
    return additionalManagementBranchId(m_branchReader(session));
}

std::optional<qint64> ErpManagementApi::selectedManagementBranch(const AuthSessionPtr &session) const
{
    return keptBranch(session);
}

void ErpManagementApi::requireCurrentManagementBranch(const AuthSessionPtr &session, std::optional<qint64> expected,
                                                      const QString &screen) const
{
    // Compares the optionals as they are: none against none is unchanged, while going from none to
    // a branch, or back, counts as a change.
    if (selectedManagementBranch(session) != expected)
        throw ApiFailure(QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại ") + screen + u'.');
}

void ErpManagementApi::requireCurrentSupportBranch(const AuthSessionPtr &session, std::optional<qint64> expected) const
{
    if (selectedManagementBranch(session) != expected)
        throw ApiFailure(QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại yêu cầu."));
}

void ErpManagementApi::requireCompanyProfile(const AuthSession &session) const
{
    // Both the app's configuration and the session must be on the company profile. The client is
    // tested here as well, which is what allows request to use m_client without a test of its own.
    if (m_config.profile() != BackendProfile::company || session.backendProfile() != BackendProfile::company || !m_client)
        throw ApiFailure(QStringLiteral("Quản lý chỉ có trên REZ Eroru."));
}

QUrl ErpManagementApi::address(const QString &fullPath) const
{
    // Scheme, host and port stay the base address's.
    QUrl url = m_config.apiBaseUri();
    // Replaces the whole path, so any path in the base address is dropped. The query is cleared
    // because the parameters travel separately in the request.
    url.setPath(fullPath);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

RequestOptions ErpManagementApi::options(const AuthSession &session, std::optional<qint64> branchId,
                                         bool workerIdentityPreview, const OptionFlags &flags) const
{
    RequestOptions options;
    options.headers.set("X-VUR-Client", "duv-idida");
    if (branchId)
        options.headers.set("X-ZOZ-Management-Branch", QByteArray::number(*branchId));
    // The preview header goes on reads only; the flag has no effect with any other method.
    if (workerIdentityPreview && flags.method == "GET")
        options.headers.set("X-ZOZ-Worker-Identity-Preview", "foreground-v1");
    if (flags.customerArchiveRestore)
        options.headers.set("X-ZOZ-Customer-Archive", "restore-v1");
    if (flags.unencoded)
        options.headers.set("Accept-Encoding", "identity");
    // Both feature lists use the same header, so only one is sent, and attendance wins when both
    // flags are set.
    if (flags.attendance)
        options.headers.set("X-VUR-ERP-Features", "attendance-pages-v1,attendance-smart-v1");
    else if (flags.officerOffboardReceipt)
        options.headers.set("X-VUR-ERP-Features", "officer-offboard-receipt-v1");
    // Ties the request to the account and credentials it was made for, so an answer that arrives
    // after a change of account is not delivered.
    options.expectedPrincipal = session.principalNamespace();
    options.expectedCredentialGeneration = session.credentialGeneration();
    options.passiveSession = flags.passiveSession;
    options.responseType = flags.responseType;
    return options;
}

QCoro::Task<json::object> ErpManagementApi::request(AuthSessionPtr session, QString path, ManagementCall call)
{
    // The call keeps the client alive; the caller's own checks decide what the answer is worth.
    const std::shared_ptr<ErpManagementApi> self = weak_from_this().lock();
    if (!session)
        throw ApiFailure::principalChanged();
    requireCompanyProfile(*session);

    const QString method = QString::fromLatin1(call.method);
    std::optional<qint64> kept;
    // The branch context is asked for without a branch: no header is sent, and neither the support
    // test nor the comparison with the answer applies.
    if (path != u"/branch-context")
        kept = keptBranch(session);
    // With a branch selected, only listed combinations of method and path may go out; the rest
    // stop here with a 403 and nothing is sent. In an account change that 403 becomes the text
    // about a changed right.
    if (kept) {
        bool allowed = false;
        if (call.library)
            allowed = (method == u"GET" && ManagementPaths::supportsSelectedLibraryBranch(path))
                || (method == u"POST" && path == u"/manage");
        else if (call.workers)
            allowed = ManagementPaths::supportsSelectedWorkerBranch(method, path);
        else
            allowed = ManagementPaths::supportsSelectedBranch(method, path);
        if (!allowed)
            throw ApiFailure(QStringLiteral("Thao tác này chưa khả dụng tại chi nhánh được chọn."), 403);
    }

    const QString root = call.workers ? QStringLiteral("workers") : call.library ? QStringLiteral("documents")
                                                                              : QStringLiteral("management");
    OptionFlags flags;
    flags.method = call.method;
    flags.passiveSession = call.passiveSession;
    flags.officerOffboardReceipt = call.officerOffboardReceipt;
    flags.customerArchiveRestore = call.customerArchiveRestore;
    ApiRequest outgoing;
    outgoing.method = call.method;
    outgoing.path = address(erpRoot + root + path).toString();
    outgoing.query = call.query;
    outgoing.body = call.body;
    outgoing.options = options(*session, kept, call.workerIdentityPreview, flags);
    outgoing.options.cancel = call.cancel;
    outgoing.options.onSendProgress = call.onProgress;

    ApiResponse response;
    try {
        response = co_await m_client->send(std::move(outgoing));
    } catch (const HttpException &failure) {
        // A success status whose body the client refused as no envelope.
        const std::optional<int> status = failure.error().status;
        if (status && *status >= 200 && *status <= 299 && failure.code() == ApiFailureCode::invalidResponse)
            throw invalidManagementAnswer();
        // Rethrows the same exception with its status intact, which callers such as the account
        // changes use to choose their text.
        throw;
    }

    const json::object &body = mjson::map(&response.data);
    if (call.expectedStatus && response.statusCode != *call.expectedStatus)
        throw invalidManagementAnswer();
    // The answer must name the branch that was asked for: with 5 kept, both a 6 and a missing
    // field are refused.
    if (kept && mjson::integer(body, "management_branch_id") != kept)
        throw invalidManagementAnswer();
    const json::value *data = body.if_contains("data");
    if (!mjson::flag(body, "ok") || !data || !data->is_object())
        throw invalidManagementAnswer();
    // Comes last, after the wait, because the user may have switched branch in the meantime. A
    // write has already reached the server by then; only its result is withheld.
    recheckAfterAnswer(session, path, call, kept);
    co_return data->get_object();
}

void ErpManagementApi::recheckAfterAnswer(const AuthSessionPtr &session, const QString &path,
                                          const ManagementCall &call, std::optional<qint64> kept) const
{
    // Support paths have their own wording and return at once, so they never reach the screen
    // lookup.
    if (isSupportPath(path)) {
        requireCurrentSupportBranch(session, kept);
        return;
    }
    if (const std::optional<QString> screen = recheckScreen(path, call))
        requireCurrentManagementBranch(session, kept, *screen);
}

ErpManagementApiPtr build::managementApi(rt::Ref &ref)
{
    // A running request keeps the API object alive, so the reader can be called after this
    // provider is gone, when the raw container pointer may no longer be valid. The shared flag
    // stops that: after disposal the reader answers none, and a call that began with branch 5 then
    // fails its re-check where its path has one.
    auto alive = std::make_shared<bool>(true);
    ref.onDispose([alive] { *alive = false; });
    rt::ProviderContainer *container = &ref.container();
    // Read at each call, never watched: a change of branch must not replace the client.
    ErpManagementApi::BranchReader reader = [alive, container](const AuthSessionPtr &session)
        -> std::optional<ManagementBranchChoice> {
        if (!*alive || !session)
            return std::nullopt;
        return container->read(managementBranchSelectionProvider.notifier())->forOwner(session);
    };
    // Client and configuration are watched, so a change in either builds a new API object.
    return std::make_shared<ErpManagementApi>(ref.watch(apiClientProvider), ref.watch(appConfigProvider),
                                              std::move(reader));
}

} // namespace vudar
