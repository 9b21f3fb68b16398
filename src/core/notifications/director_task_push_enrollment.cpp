/*
 * Enrols a push token, keeps at most one receipt of it and withdraws it when the grant changes.
 * The public operations queue coroutines over one shared State, so their steps do not interleave
 * although they wait on storage and the network. An enrolment settles the old receipt, checks the
 * local conditions, asks the server for current capabilities, posts the token and compares the
 * answer with what was sent. The stored owner and branch are read again after the long waits,
 * because either may have changed meanwhile.
 */
#include "core/notifications/director_task_push_enrollment.h"

#include "core/models/json_readers.h"
#include "core/models/mobile_capabilities.h"
#include "core/models/notification_session.h"
#include "core/network/api_client.h"
#include "core/network/mobile_capabilities_read.h"
#include "core/notifications/push_common.h"
#include "core/utils/json_text.h"
#include "runtime/serial_queue.h"
#include "runtime/timeout.h"

#include <QRegularExpression>

#include <chrono>

namespace vudar {

namespace json = boost::json;

namespace {

// Applies to one request; an enrolment sends several, each with its own limit.
constexpr std::chrono::seconds kRequestLimit{4};
constexpr std::chrono::minutes kFreshFor{10};

ApiFailure notGranted()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận quyền nhận thông báo giao việc."), 403);
}

ApiFailure notConfirmed()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận thiết bị nhận thông báo giao việc."));
}

// The whole text must match, in lower case, as the hash is later compared with the lower-case
// digest exactly.
bool isInstallationHash(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    return pattern.match(text).hasMatch();
}

} // namespace

// What was sent for one session and branch. Without confirmedAt the enrolment was posted but not
// confirmed: it is not fresh, yet it still holds what a withdrawal needs.
struct Receipt {
    std::optional<QDateTime> confirmedAt;
    qint64 branch = 0;
    QString hash;
    AuthSessionPtr session;
    // Kept so that a changed token is noticed and posted even while the receipt is fresh.
    QString token;
};

struct DirectorTaskPushEnrollment::State {
    std::shared_ptr<ApiClient> client;
    StoredOwnerReader ownerReader;
    TaskPushGrantReader grant;
    InstallationHashSource installationHash;
    QString platform;
    int versionCode = defaultVersionCode;
    std::shared_ptr<rt::Clock> clock;
    rt::SerialQueue queue;
    std::optional<Receipt> receipt;
    // Set directly rather than through the queue, so an operation already running sees it at its
    // next canRegister check.
    bool stopped = false;

    // Without a reader the grant is unsettled, which neither allows an enrolment nor causes a
    // withdrawal.
    TaskPushGrant grantFor(const AuthSessionPtr &session) const { return grant ? grant(session) : TaskPushGrant{}; }

    // Uses local knowledge only and sends nothing. The null checks must stay first, as the later
    // ones dereference the session and the client. A settled grant for branch 7 passes; an
    // unsettled one, or a settled one for branch 0, does not.
    bool canRegister(const AuthSessionPtr &session) const
    {
        if (stopped || !session || !client)
            return false;
        const AppUser &user = session->user();
        if (client->config().profile() != BackendProfile::company || session->backendProfile() != BackendProfile::company)
            return false;
        if (user.workspaceId != u"1" || !user.isBranchDirector() || !push::isLowerUuidV4(session->deviceId()))
            return false;
        if (platform != u"android" && platform != u"ios")
            return false;
        const TaskPushGrant granted = grantFor(session);
        return granted.settled && granted.branchId && *granted.branchId > 0;
    }

    // Confirmed at 10:00:00, a receipt is fresh until just before 10:10:00; at that moment it is
    // stale. An unconfirmed one is never fresh.
    bool fresh(const Receipt &r) const
    {
        return r.confirmedAt && clock->now() < r.confirmedAt->addSecs(std::chrono::seconds(kFreshFor).count());
    }

    // A grant that moved to another branch ends currency at once, even within the fresh period.
    bool receiptIsCurrent(const AuthSessionPtr &session) const
    {
        return receipt && fresh(*receipt) && isSameNotificationSession(receipt->session, session)
            && canRegister(session) && grantFor(session).branchId == receipt->branch;
    }
};

// The steps below are free coroutines over the shared state, so that an operation still queued
// when the enrolment goes away runs to its end without touching freed memory.
namespace enrollment {

using EnrollmentState = std::shared_ptr<DirectorTaskPushEnrollment::State>;

QCoro::Task<ApiResponse> request(EnrollmentState s, AuthSessionPtr session, QString path, std::optional<qint64> branch,
                                 QByteArray method, RequestBody data)
{
    RequestOptions options;
    options.headers.set("X-VUR-Mobile-App", "zoviri-leads");
    options.headers.set("X-VUR-Device", session->deviceId().toUtf8());
    // The capability read passes no branch and goes out without these two headers.
    if (branch) {
        options.headers.set("X-VUR-Branch-Internal", "1");
        options.headers.set("X-VUR-Branch-Internal-Scope", QByteArray::number(*branch));
    }
    // Ties the request to the session it was made for, not to whichever one is stored by the time
    // it is sent.
    options.expectedPrincipal = session->principalNamespace();
    options.expectedCredentialGeneration = session->credentialGeneration();
    options.passiveSession = true;
    const rt::CancelToken cancel;
    options.cancel = cancel;
    ApiRequest call{std::move(method), std::move(path), {}, std::move(data), std::move(options)};
    std::exception_ptr failure;
    std::optional<ApiResponse> response;
    // The exception is held back so that the cancel below runs after success and failure alike.
    try {
        response = co_await rt::withTimeout(s->client->send(std::move(call)), kRequestLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    // The request carries this token, so a send that outlasted the limit gets the cancel signal.
    cancel.cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*response);
}

// Checks the answer to an enrolment and to a withdrawal. Any field that differs from the receipt
// fails the whole answer, even with status 200 and ok true.
void requireReceipt(const DirectorTaskPushEnrollment::State &s, const ApiResponse &response, const Receipt &receipt,
                    bool registered)
{
    if (!response.data.is_object() || response.statusCode != 200)
        throw notConfirmed();
    const json::object &body = response.data.get_object();
    const json::value *ok = body.if_contains("ok");
    const json::value *data = body.if_contains("data");
    if (!ok || !ok->is_bool() || !ok->get_bool() || !data || !data->is_object())
        throw notConfirmed();
    const json::object &d = data->get_object();
    const json::value *reg = d.if_contains("registered");
    const json::value *platform = d.if_contains("platform");
    const json::value *version = d.if_contains("app_version_code");
    const json::value *user = d.if_contains("user_id");
    const json::value *hash = d.if_contains("installation_hash");
    // An enrolment must return the version that was sent; a withdrawal must return null or no
    // version.
    const bool versionOk = registered ? isJsonIntegerEqual(version, s.versionCode) : (!version || version->is_null());
    // The user id is compared by its text form, so its JSON type does not matter, while platform
    // and hash must be strings.
    if (!reg || !reg->is_bool() || reg->get_bool() != registered || !platform || !platform->is_string()
        || jsonTextForm(*platform) != s.platform || !versionOk
        || !isJsonIntegerEqual(d.if_contains("branch_internal_branch_id"), receipt.branch) || !user || user->is_null()
        || jsonTextForm(*user) != receipt.session->user().id || !hash || !hash->is_string()
        || jsonTextForm(*hash) != receipt.hash)
        throw notConfirmed();
}

// Reads the stored owner anew each time. False once another session is stored, the right to
// register is gone or the grant names a different branch.
QCoro::Task<bool> ownsBranch(EnrollmentState s, AuthSessionPtr session, std::optional<qint64> branch)
{
    const AuthSessionPtr owner = co_await s->ownerReader();
    co_return isSameNotificationSession(owner, session) && s->canRegister(session) && branch
        && s->grantFor(session).branchId == branch;
}

QCoro::Task<void> forgetAndRevoke(EnrollmentState s, AuthSessionPtr session)
{
    // The receipt is taken out before the first wait, so a failed withdrawal is not repeated. A
    // receipt of another session is dropped here without a request.
    const std::optional<Receipt> taken = std::exchange(s->receipt, std::nullopt);
    if (!taken || !isSameNotificationSession(taken->session, session))
        co_return;
    try {
        // The request uses this session's identity, so it is sent only while that session is still
        // the stored owner.
        const AuthSessionPtr owner = co_await s->ownerReader();
        if (!isSameNotificationSession(session, owner))
            co_return;
        const json::object body{{"platform", s->platform.toStdString()}, {"installation_hash", taken->hash.toStdString()}};
        // Names the receipt's branch, not the current grant's: after a move from branch 3 to 5 the
        // DELETE goes to 3.
        const ApiResponse response = co_await request(s, session, QStringLiteral("/internal/tasks/push-device"),
                                                      taken->branch, "DELETE", json::value(body));
        requireReceipt(*s, response, *taken, false);
    } catch (...) {
        // A withdrawal never fails towards its caller; the receipt is gone either way.
    }
}

// Brings the receipt in line with the session. Another session's receipt is only forgotten, a
// matching branch is kept, and a settled grant with another branch or none leads to a withdrawal.
QCoro::Task<void> reconcileWith(EnrollmentState s, AuthSessionPtr session)
{
    if (!s->receipt)
        co_return;
    if (!isSameNotificationSession(s->receipt->session, session)) {
        s->receipt.reset();
        co_return;
    }
    const TaskPushGrant granted = s->grantFor(session);
    // While the grant is unsettled an absent branch means not known yet, so the receipt must stay.
    if (granted.settled && granted.branchId != s->receipt->branch)
        co_await forgetAndRevoke(s, session);
}

QCoro::Task<bool> verifyFreshGrant(EnrollmentState s, AuthSessionPtr session, qint64 branch)
{
    // Asks the server itself, since the local grant alone is not enough to send the token.
    const ApiResponse response = co_await request(s, session, QStringLiteral("/users/me/capabilities"), std::nullopt,
                                                  "GET", {});
    const MobileCapabilities capabilities = MobileCapabilities::fromJson(mergedCapabilitiesMap(response.data));
    co_return response.statusCode == 200 && capabilities.directorTaskPushBranch() == branch;
}

QCoro::Task<void> upsert(EnrollmentState s, QString token, bool force)
{
    const AuthSessionPtr owner = co_await s->ownerReader();
    // Runs first so that an enrolment for a former branch is withdrawn before a new one is posted.
    co_await reconcileWith(s, owner);
    if (!owner || !s->canRegister(owner) || token.isEmpty())
        throw notGranted();
    const std::optional<qint64> branch = s->grantFor(owner).branchId;
    const QString hash = co_await s->installationHash();
    // The installation hash must be the SHA-256 of this session's device id; a well-formed hash of
    // anything else is refused.
    if (!isInstallationHash(hash) || hash != push::sha256Hex(owner->deviceId()) || !branch)
        throw notGranted();
    const bool owns = co_await ownsBranch(s, owner, branch);
    if (!owns)
        throw notGranted();
    // Repeated calls with the same token end here without a request while the receipt is current;
    // force skips this shortcut.
    if (!force && s->receiptIsCurrent(owner) && s->receipt->hash == hash && s->receipt->token == token)
        co_return;
    const bool confirmed = co_await verifyFreshGrant(s, owner, *branch);
    if (!confirmed) {
        // The server no longer confirms the branch, so an earlier enrolment of this session is
        // withdrawn as well.
        co_await forgetAndRevoke(s, owner);
        throw notGranted();
    }
    // The capability request may have taken seconds, so ownership is checked again right before
    // the token is sent.
    const bool stillOwns = co_await ownsBranch(s, owner, branch);
    if (!stillOwns)
        throw notGranted();
    // Stored before the POST: if the answer is lost after the server accepted the token, a later
    // withdrawal still knows the branch and hash.
    s->receipt = Receipt{std::nullopt, *branch, hash, owner, token};
    const Receipt pending = *s->receipt;
    const json::object body{{"platform", s->platform.toStdString()},
                            {"environment", "production"},
                            {"installation_hash", hash.toStdString()},
                            {"token", token.toStdString()},
                            {"version_code", s->versionCode}};
    const ApiResponse response = co_await request(s, owner, QStringLiteral("/internal/tasks/push-device"), branch,
                                                  "POST", json::value(body));
    requireReceipt(*s, response, pending, true);
    const bool ownsAfter = co_await ownsBranch(s, owner, branch);
    if (ownsAfter) {
        s->receipt = pending;
        // The fresh period starts after the answer and the last ownership check, not when the
        // request was sent.
        s->receipt->confirmedAt = s->clock->now();
        co_return;
    }
    // The session or grant changed during the POST. The receipt is settled against whoever is
    // stored now, and the call fails even though the server confirmed.
    const AuthSessionPtr now = co_await s->ownerReader();
    co_await reconcileWith(s, now);
    throw notGranted();
}

QCoro::Task<void> reconcileStored(EnrollmentState s)
{
    const AuthSessionPtr owner = co_await s->ownerReader();
    co_await reconcileWith(s, owner);
}

// Without a stored owner there is no session to send the request with, and the receipt stays.
QCoro::Task<void> revokeStored(EnrollmentState s)
{
    const AuthSessionPtr owner = co_await s->ownerReader();
    if (owner)
        co_await forgetAndRevoke(s, owner);
}

// Only forgets the receipt locally; the server is not told.
QCoro::Task<void> dropReceipt(EnrollmentState s)
{
    s->receipt.reset();
    co_return;
}

} // namespace enrollment

DirectorTaskPushEnrollment::DirectorTaskPushEnrollment(std::shared_ptr<ApiClient> client, StoredOwnerReader ownerReader,
                                                       TaskPushGrantReader grant, InstallationHashSource installationHash,
                                                       QString platform, int versionCode, std::shared_ptr<rt::Clock> clock)
    : m_state(std::make_shared<State>())
{
    m_state->client = std::move(client);
    m_state->ownerReader = std::move(ownerReader);
    m_state->grant = std::move(grant);
    m_state->installationHash = std::move(installationHash);
    m_state->platform = std::move(platform);
    m_state->versionCode = versionCode;
    m_state->clock = clock ? std::move(clock) : rt::Clock::system();
}

// Does not wait for the queue; steps still running fail their next canRegister check.
DirectorTaskPushEnrollment::~DirectorTaskPushEnrollment()
{
    m_state->stopped = true;
}

QCoro::Task<void> DirectorTaskPushEnrollment::upsert(QString token, bool force)
{
    // The queued function holds its own reference to the state and copies of the arguments, as it
    // may run long after this call returned.
    auto s = m_state;
    return s->queue.run([s, token, force] { return enrollment::upsert(s, token, force); });
}

QCoro::Task<void> DirectorTaskPushEnrollment::reconcile()
{
    auto s = m_state;
    if (!s->receipt)
        return rt::Shared<void>::fromValue().get();
    return s->queue.run([s] { return enrollment::reconcileStored(s); });
}

QCoro::Task<void> DirectorTaskPushEnrollment::revokeInstallation()
{
    auto s = m_state;
    if (!s->receipt)
        return rt::Shared<void>::fromValue().get();
    return s->queue.run([s] { return enrollment::revokeStored(s); });
}

QCoro::Task<void> DirectorTaskPushEnrollment::stop()
{
    auto s = m_state;
    // Set before queuing, so enrolments already waiting are refused when they run; only the
    // receipt's removal waits its turn.
    s->stopped = true;
    return s->queue.run([s] { return enrollment::dropReceipt(s); });
}

bool DirectorTaskPushEnrollment::canRegister(const AuthSessionPtr &session) const
{
    return m_state->canRegister(session);
}

bool DirectorTaskPushEnrollment::receiptIsCurrent(const AuthSessionPtr &session) const
{
    return m_state->receiptIsCurrent(session);
}

bool DirectorTaskPushEnrollment::hasReceipt() const
{
    return m_state->receipt.has_value();
}

} // namespace vudar
