// A message attachment of the branch CRM, streamed: its answer must name the branch and the
// type asked for and announce its length before any byte is kept, and every chunk is checked
// against the scope and that length as it arrives.

#include "core/branch_crm/branch_crm_api_core.h"

namespace vudar {

using namespace branch_crm;

namespace {

// State shared by the two callbacks and the coroutine. A length of 0 means no successful answer
// has been admitted yet, and `refused` tells a refusal made here from a failure of the client.
struct AttachmentRead {
    QByteArray bytes;
    qint64 length = 0;
    bool refused = false;
};

QCoro::Task<QByteArray> readAttachmentNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                          ChatAttachment attachment, rt::CancelToken cancel)
{
    const BranchScopeReader reader = core->readers.currentScope;
    // Captures copies only, so both callbacks can repeat the check without referring to the
    // coroutine's own variables.
    const auto allowed = [reader, scope, cancel] { return !cancel.isCancelled() && holds(reader, scope); };
    if (!allowed())
        refuse();
    if (!BranchCrmApi::isAttachmentPath(attachment.mediaUrl) || !attachment.mimeType || attachment.mimeType->isEmpty())
        refuse();
    if (!core->client || core->client->config().profile() != BackendProfile::company)
        refuse();

    auto read = std::make_shared<AttachmentRead>();
    const QByteArray branch = decimal(scope.branchId).toLatin1();
    const QByteArray mimeType = attachment.mimeType->toUtf8();

    RequestOptions options;
    options.headers.set(BranchCrmApi::scopeHeader, branch);
    options.expectedPrincipal = scope.principal;
    options.expectedCredentialGeneration = scope.generation;
    options.passiveSession = true;
    options.responseType = ResponseType::bytes;
    options.cancel = cancel;
    options.admitAnswer = [read, allowed, branch, mimeType, cancel](const AnswerProgress &answer) {
        // Error answers go on as the client's own failures.
        if (answer.status < 200 || answer.status > 299)
            return true;
        // The type must match byte for byte: "image/png; charset=x" does not pass for "image/png".
        bool ok = allowed() && answer.status == 200 && answer.header("x-vur-branch-crm-scope") == branch
            && answer.header("content-type") == mimeType;
        if (ok && read->length == 0) {
            bool number = false;
            // The length is parsed only while none is held, so a further call for the same answer
            // rechecks the scope, the headers and the count received. A missing or non-numeric
            // header leaves `number` false and is refused.
            const std::optional<QByteArray> length = answer.header("content-length");
            const qint64 announced = length ? length->trimmed().toLongLong(&number) : 0;
            ok = number && announced >= 1 && announced <= BranchCrmApi::maxAttachmentBytes;
            if (ok) {
                read->length = announced;
                read->bytes.reserve(announced);
            }
        }
        ok = ok && answer.received <= read->length;
        if (!ok) {
            // Set before cancelling, so that the failure caused by the cancel is recognised below
            // as a refusal.
            read->refused = true;
            cancel.cancel();
        }
        return ok;
    };
    options.bodySink = [read, allowed, cancel](QByteArrayView piece) {
        // With 10 bytes announced and 8 held, a piece of 2 is kept and a piece of 3 stops the read
        // before anything is appended.
        if (!allowed() || read->length == 0 || read->bytes.size() + piece.size() > read->length) {
            read->refused = true;
            cancel.cancel();
            return false;
        }
        read->bytes.append(piece);
        return true;
    };

    const std::shared_ptr<ApiClient> client = core->client;
    ApiResponse response;
    try {
        response = co_await client->get(attachment.mediaUrl, {}, std::move(options));
    } catch (const HttpException &) {
        // Only a refusal made by the callbacks becomes the scope failure; an error status they let
        // through, such as 404, reaches the caller unchanged.
        if (read->refused)
            refuse();
        throw;
    }
    // The callbacks only bound the size from above, so a body that ends early is caught here. The
    // scope is checked once more because it may have changed since the last piece.
    if (read->refused || response.statusCode != 200 || read->length == 0 || read->bytes.size() != read->length
        || !allowed())
        refuse();
    co_return std::move(read->bytes);
}

} // namespace

QCoro::Task<QByteArray> BranchCrmApi::readAttachment(BranchCrmScope scope, ChatAttachment attachment,
                                                     rt::CancelToken cancel) const
{
    return readAttachmentNow(m_core, std::move(scope), std::move(attachment), std::move(cancel));
}

} // namespace vudar
