/*
 * Runs one upload form from the choice of a file to its acceptance by the server. target() derives
 * the kind of upload from the options, and the texts, accepted extensions, checks and API call
 * follow from it. pickFile() reads the chosen file into m_file under the size limit; sendFile()
 * asks for consent where needed, reads the record again, compares right, version and limit, and
 * uploads. Both are coroutines that can outlive the object, so they test a QPointer and
 * isCurrent() again after suspending. When the session or a bound branch changes, rebuild()
 * revokes the form, which drops the file and cancels a cancellable upload.
 */
#include "features/documents/management_file_upload_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "runtime/navigator.h"
#include "runtime/timeout.h"

#include <QDate>
#include <QLocale>
#include <QQmlEngine>
#include <QUuid>

namespace vudar {

namespace {

// Two decimals in units of 1024 * 1024 bytes: 5242880 gives "5.00" and 1500000 gives "1.43".
// QString::number ignores the locale, so the separator is a point.
QString formatLimit(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2);
}

// Without braces a UUID has 36 characters; removing its four dashes leaves 32 hex digits.
QString uuidHex()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-');
}

// Builds the exception and leaves the throw to the caller. A status given here is read by the
// catch in sendFile() just like one from the server, so a local 409 takes the same path as a
// remote one.
ApiFailure failure(const QString &message, std::optional<int> status = std::nullopt)
{
    return ApiFailure(message, status);
}

} // namespace

// Position matters: entry i describes m_officerFields[i]. The "_date" suffix of a key selects date
// parsing and the date flag for QML, so a new date field needs that suffix. The limits of the
// other fields count code points.
const std::array<ManagementFileUploadState::OfficerField, 5> ManagementFileUploadState::officerFieldTable{{
    {"document_type", "Loại tài liệu", 100},
    {"document_no", "Số hiệu", 100},
    {"document_effective_date", "Ngày hiệu lực", 10},
    {"document_expiry_date", "Ngày hết hạn", 10},
    {"document_note", "Ghi chú", 2000},
}};

ManagementFileUploadOptions ManagementFileUploadOptions::contractDocument(AuthSessionPtr session, ManagementDocumentContract contract,
                                                                          qint64 maxBytes, std::optional<qint64> openedBranch)
{
    ManagementFileUploadOptions o;
    o.session = std::move(session);
    o.recordId = contract.recordId;
    o.module = documentScope::module(contract.scope);
    o.maxBytes = maxBytes;
    // Moved only after recordId and scope were read from it; an earlier move would leave those
    // reads with an emptied object.
    o.contract = std::move(contract);
    o.openedBranch = openedBranch;
    return o;
}

ManagementFileUploadOptions ManagementFileUploadOptions::officerDocument(AuthSessionPtr session,
                                                                         const ManagementOfficerDocumentUpload &upload,
                                                                         std::optional<qint64> openedBranch)
{
    ManagementFileUploadOptions o;
    o.session = std::move(session);
    o.module = ManagementModule::officers;
    o.recordId = upload.id;
    o.maxBytes = upload.maxUploadBytes;
    // The version the form starts from. sendFile() compares it with the revision of the record
    // read again and refuses with 409 if they differ.
    o.expectedFingerprint = upload.revision;
    o.openedBranch = openedBranch;
    return o;
}

ManagementFileUploadState::ManagementFileUploadState(QObject *parent)
    : ScreenState(Life{.guardsPop = true}, parent), m_title(new widgets::FormField(this))
{
    // Iterates by reference to the pointer, so the new field is stored in the array and not in a
    // loop copy.
    for (widgets::FormField *&field : m_officerFields)
        field = new widgets::FormField(this);
}

ManagementFileUploadState::~ManagementFileUploadState()
{
    // Cleared before the cancel. A QPointer to this object turns null only in ~QObject, so a
    // coroutine resumed by the cancel would still find it set; isCurrent() then stops it through
    // m_mounted.
    m_mounted = false;
    if (m_token)
        m_token->cancel();
    m_file.reset();
    // Emptied now, freed once the page's inputs that show them are gone.
    for (widgets::FormField *field : m_officerFields) {
        field->clear();
        // Detached first, because ~QObject deletes remaining children at once and the deferred
        // deletion would come too late.
        field->setParent(nullptr);
        field->deleteLater();
    }
    m_title->clear();
    m_title->setParent(nullptr);
    m_title->deleteLater();
}

void ManagementFileUploadState::setOptionsValue(const QVariant &value)
{
    // Options are taken only before watching begins; a later value or one of another type is
    // ignored without a signal, so the target cannot change under a running form.
    if (watching() || !value.canConvert<ManagementFileUploadOptions>())
        return;
    m_options = value.value<ManagementFileUploadOptions>();
    emit changed();
}

// The first matching test wins. The officer test stands before isDocument(), so options that
// satisfy both give OfficerDocument, and whatever matches nothing is Support.
ManagementFileUploadState::Target ManagementFileUploadState::target() const
{
    if (isIdentity())
        return Target::Identity;
    if (isOfficerDocument())
        return Target::OfficerDocument;
    if (isDocument())
        return Target::RecordDocument;
    if (isLogo())
        return Target::Logo;
    return Target::Support;
}

QString ManagementFileUploadState::title() const
{
    // There is no default label, so a compiler can warn when a new Target lacks its case here.
    switch (target()) {
    case Target::Identity:
        return QStringLiteral("Cập nhật CCCD ") + identitySide::label(*m_options.identitySide).toLower();
    case Target::RecordDocument:
    case Target::OfficerDocument:
        return QStringLiteral("Đính kèm tài liệu");
    case Target::Logo:
        return QStringLiteral("Cập nhật logo pháp nhân");
    case Target::Support:
        break;
    }
    return QStringLiteral("Đính kèm tệp hỗ trợ");
}

QString ManagementFileUploadState::contractName() const
{
    return m_options.contract ? m_options.contract->displayName() : QString();
}

// Entries are lower case because pickFile() lowers the extension of the chosen file before looking
// it up. extensionText() tells the user the same lists in words, so the two change together.
QStringList ManagementFileUploadState::extensions() const
{
    switch (target()) {
    case Target::OfficerDocument:
        return {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("jpg"),
                QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    case Target::RecordDocument:
        return {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx")};
    case Target::Support:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
                QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("docx"), QStringLiteral("xlsx")};
    case Target::Logo:
    case Target::Identity:
        break;
    }
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
}

QString ManagementFileUploadState::extensionText() const
{
    switch (target()) {
    case Target::OfficerDocument:
        return QStringLiteral("Tệp PDF, JPEG, PNG, WebP, DOC hoặc DOCX");
    case Target::RecordDocument:
        return QStringLiteral("Tệp PDF, DOC hoặc DOCX");
    case Target::Support:
        return QStringLiteral("Ảnh JPEG/PNG/WebP, PDF, TXT, DOCX và XLSX");
    case Target::Logo:
    case Target::Identity:
        break;
    }
    return QStringLiteral("Ảnh JPEG, PNG hoặc WebP");
}

QString ManagementFileUploadState::sizeText() const
{
    return QStringLiteral("Dung lượng tối đa %1 MiB").arg(formatLimit(m_options.maxBytes));
}

// Each row hands QML the FormField itself, so what is typed lands in the object that
// officerDocumentMetadata() reads later, with no copying back.
QVariantList ManagementFileUploadState::officerFields() const
{
    QVariantList rows;
    for (size_t i = 0; i < officerFieldTable.size(); ++i) {
        const OfficerField &f = officerFieldTable[i];
        const QString key = QString::fromLatin1(f.key);
        rows.push_back(QVariantMap{{QStringLiteral("key"), key},
                                   {QStringLiteral("label"), QString::fromUtf8(f.label)},
                                   {QStringLiteral("limit"), f.limit},
                                   {QStringLiteral("date"), key.endsWith(QStringLiteral("_date"))},
                                   {QStringLiteral("lines"), key == u"document_note" ? 3 : 1},
                                   {QStringLiteral("field"), QVariant::fromValue(m_officerFields[i])}});
    }
    return rows;
}

QString ManagementFileUploadState::pickLabel() const
{
    return m_file ? QStringLiteral("Chọn tệp khác") : QStringLiteral("Chọn tệp");
}

QString ManagementFileUploadState::sendLabel() const
{
    switch (target()) {
    case Target::RecordDocument:
    case Target::OfficerDocument:
        return QStringLiteral("Lưu tài liệu");
    case Target::Identity:
        return QStringLiteral("Lưu ảnh CCCD");
    case Target::Logo:
        return QStringLiteral("Lưu logo");
    case Target::Support:
        break;
    }
    return QStringLiteral("Gửi tệp");
}

// Identity asks one of two questions, replacing or saving, by replaceExisting. Logo and Support
// have no question and give an empty string.
QString ManagementFileUploadState::confirmTitle() const
{
    switch (target()) {
    case Target::Identity: {
        const QString side = identitySide::label(*m_options.identitySide).toLower();
        return (m_options.replaceExisting ? QStringLiteral("Thay ảnh CCCD ") : QStringLiteral("Lưu ảnh CCCD ")) + side + u'?';
    }
    case Target::OfficerDocument:
        return QStringLiteral("Lưu tài liệu vào hồ sơ nhân sự?");
    case Target::RecordDocument:
        return QStringLiteral("Lưu tài liệu vào hợp đồng?");
    case Target::Logo:
    case Target::Support:
        break;
    }
    return {};
}

QString ManagementFileUploadState::confirmText() const
{
    // Tested before the target, so once the session or branch has moved the text says so and no
    // longer describes what saving would do.
    if (!inScope())
        return QStringLiteral("Phiên tài khoản đã thay đổi.");
    switch (target()) {
    case Target::Identity:
        return QStringLiteral("ERP sẽ lưu riêng tư ảnh đã chọn và thay ảnh hiện tại của mặt này nếu có.");
    case Target::OfficerDocument:
        return QStringLiteral("ERP sẽ lưu riêng tư tệp đã chọn cùng thông tin tài liệu.");
    case Target::RecordDocument:
        return QStringLiteral("ERP sẽ lưu tài liệu vào ") + contractName() + u'.';
    case Target::Logo:
    case Target::Support:
        break;
    }
    return {};
}

// Scope.

std::optional<qint64> ManagementFileUploadState::selectedBranch() const
{
    // Without a container there is no selection to read, and the answer is the same nullopt as for
    // no additional branch.
    rt::ProviderContainer *c = providers();
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(m_options.session))
             : std::nullopt;
}

bool ManagementFileUploadState::sameScope(const AuthSessionPtr &current) const
{
    // m_revoked comes first and is not reset anywhere here, so switching back to the original
    // session does not revive the form.
    if (m_revoked || !m_options.session || !current)
        return false;
    // Two optionals are compared, so "no branch" equals "no branch": opened under nullopt and now
    // on 7 fails, 7 and 7 passes. Forms that are not branch bound skip this.
    if (branchBound() && selectedBranch() != m_options.openedBranch)
        return false;
    // The same owner is not enough: a changed role or company role may bring other rights, so it
    // ends the form too.
    return sameManagementOwner(*m_options.session, current.get()) && m_options.session->user().role == current->user().role
        && m_options.session->user().companyRoleCode == current->user().companyRoleCode;
}

// Reads the session at the moment of the call and not as of the last rebuild, which is why the
// coroutines ask it again after waiting.
bool ManagementFileUploadState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && c && sameScope(c->read(currentSessionProvider));
}

bool ManagementFileUploadState::inScope() const
{
    return isCurrent();
}

void ManagementFileUploadState::starting(rt::ProviderContainer &c)
{
    Q_UNUSED(c);
    m_mounted = true;
}

void ManagementFileUploadState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // The value is not used here; watching makes a branch change run rebuild(), and sameScope()
    // then reads the selection itself.
    w.watch(managementBranchSelectionProvider);
    // Held while the form is open, so that a refusal's invalidation reaches the other views.
    w.watch(managementAccessRevisionProvider);
    // The m_revoked test makes the clean-up run once, while changed is emitted on every rebuild.
    if (m_mounted && !m_revoked && !sameScope(current))
        revokeScope();
    emit changed();
}

void ManagementFileUploadState::containerGone()
{
    // With this false, isCurrent() refuses, so coroutines that resume later stop before they read
    // from the container.
    m_mounted = false;
    if (m_token)
        m_token->cancel();
    m_file.reset();
    emit changed();
}

// Sets the flag before cancelling, so a coroutine that wakes up finds the scope already lost and
// shows no message. It emits nothing itself; rebuild() does that right after the call.
void ManagementFileUploadState::revokeScope()
{
    m_revoked = true;
    m_file.reset();
    m_error.clear();
    forgetDocumentDraft(true);
    if (m_token)
        m_token->cancel();
}

// The frozen title and metadata are what an upload was last attempted with. Dropping them makes
// the next send read the fields again; with clearFields false the typed text survives.
void ManagementFileUploadState::forgetDocumentDraft(bool clearFields)
{
    m_frozenTitle.reset();
    m_frozenMetadata.reset();
    if (!clearFields)
        return;
    m_title->clear();
    for (widgets::FormField *field : m_officerFields)
        field->clear();
}

// Two UUIDs of 32 digits each make 64 hex digits.
QString ManagementFileUploadState::newDocumentNonce()
{
    return uuidHex() + uuidHex();
}

// Documents get the 64 digit form, support files a dashed UUID of 36 characters. Identity and logo
// uploads get none, as their API calls take no such argument.
std::optional<QString> ManagementFileUploadState::newNonce() const
{
    if (isDocument())
        return newDocumentNonce();
    if (target() == Target::Support)
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    return std::nullopt;
}

void ManagementFileUploadState::show(const QString &message)
{
    m_error = message;
}

// The pick.

QCoro::Task<> ManagementFileUploadState::pickFile()
{
    // m_blocked is set by sendFile() after a refusal that ends the form, and nothing here clears
    // it, so neither a new pick nor a new send starts afterwards.
    if (!isCurrent() || busy() || m_blocked)
        co_return;
    m_picking = true;
    m_error.clear();
    // An identity picture is dropped before the dialog opens, so a cancelled choice leaves no
    // picture. For the other targets the earlier file stays until a new one has been read
    // completely.
    if (isIdentity())
        m_file.reset();
    emit changed();
    // The coroutine may outlive the form. After each wait this pointer has to be tested before any
    // member is touched.
    QPointer<ManagementFileUploadState> self(this);
    const widgets::SingleFilePicker picker = providers()->read(widgets::filePickerProvider);
    const QStringList accepted = extensions();
    const qint64 limit = m_options.maxBytes;
    widgets::PickedFilePtr file;
    try {
        file = co_await picker(this, accepted);
        if (!self)
            co_return;
        if (file) {
            // CancelledException is the quiet way out: its handler is empty, so the user sees no
            // error for a form that lost its scope.
            if (!isCurrent())
                throw rt::CancelledException();
            if (!accepted.contains(file->extension().toLower()))
                throw failure(QStringLiteral("Định dạng tệp chưa được hỗ trợ."));
            std::optional<qint64> length;
            try {
                length = co_await rt::withTimeout(file->length(), readLimit);
            } catch (...) {
                // An unknown length is checked by the reading instead.
                length.reset();
            }
            if (!self)
                co_return;
            if (!isCurrent())
                throw rt::CancelledException();
            // Refuses by the announced size before a byte is read. It also bounds the reserve
            // below, which therefore never asks for more than the limit.
            if (length && (*length <= 0 || *length > limit))
                throw failure(QStringLiteral("Tệp trống hoặc vượt quá dung lượng cho phép."));
            QByteArray bytes;
            if (length)
                bytes.reserve(*length);
            // Reads until an empty piece marks the end. The timeout applies to each piece, so a
            // large file may take longer in total as long as it keeps delivering.
            for (;;) {
                QByteArray piece = co_await rt::withTimeout(file->read(), readLimit);
                if (!self)
                    co_return;
                if (!m_mounted || !sameScope(providers()->read(currentSessionProvider))) {
                    file->cancel();
                    throw rt::CancelledException();
                }
                if (piece.isEmpty())
                    break;
                // Checked before appending, so the buffer does not grow past the limit even when
                // the length is unknown: with a limit of 10 and 8 bytes held, a piece of 3 is
                // refused.
                if (bytes.size() + piece.size() > limit) {
                    file->cancel();
                    throw failure(QStringLiteral("Tệp vượt quá dung lượng cho phép."));
                }
                bytes.append(piece);
            }
            if (!isCurrent())
                throw rt::CancelledException();
            // A known length must match what was read: 100 announced and 90 received means that
            // the file changed in between.
            if (bytes.isEmpty() || (length && *length != bytes.size()))
                throw failure(QStringLiteral("Tệp đã thay đổi hoặc trống. Hãy chọn lại."));
            // For identity pictures the file's own name is replaced by a neutral text and is not
            // kept.
            const QString name = isIdentity() ? QStringLiteral("Ảnh đã chọn") : file->name();
            // Picking the identical document again, by name and bytes, keeps its nonce and the
            // frozen title or metadata, so a retry remains the same submission. Any other file
            // gets a new nonce and releases the frozen values.
            const bool same = isDocument() && m_file && m_file->name == name && m_file->bytes == bytes;
            if (!same) {
                forgetDocumentDraft(false);
                m_file = Picked{std::move(bytes), name, newNonce()};
            }
        }
    } catch (const rt::CancelledException &) {
    } catch (const ApiFailure &refusal) {
        // After a lost scope the message is suppressed, since revokeScope() has already emptied
        // the error.
        if (self && isCurrent())
            show(refusal.message());
    } catch (...) {
        if (self && isCurrent())
            show(QStringLiteral("Chưa đọc được tệp. Hãy chọn lại."));
    }
    if (file && self && !m_file)
        file->cancel();
    if (!self)
        co_return;
    if (m_mounted)
        m_picking = false;
    emit changed();
}

// Officer metadata.

QMap<QString, QString> ManagementFileUploadState::officerDocumentMetadata() const
{
    // Only filled fields enter the map, so an empty one is absent and not an empty string. The
    // first bad field in table order throws an ApiFailure whose text goes to the user.
    QMap<QString, QString> out;
    std::optional<QDate> effective;
    std::optional<QDate> expiry;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (size_t i = 0; i < officerFieldTable.size(); ++i) {
        const OfficerField &f = officerFieldTable[i];
        const QString key = QString::fromLatin1(f.key);
        const QString label = QString::fromUtf8(f.label);
        const QString text = m_officerFields[i]->text().trimmed();
        if (text.isEmpty())
            continue;
        if (key.endsWith(QStringLiteral("_date"))) {
            const QString pattern = QStringLiteral("dd/MM/yyyy");
            const QDate day = english.toDate(text, pattern);
            // Formatting the day back and comparing accepts only the exact spelling with two
            // digits for day and month. 31/02/2025 fails earlier, as it is no valid day. The fixed
            // English locale keeps this independent of the system settings.
            if (!day.isValid() || english.toString(day, pattern) != text)
                throw failure(label + QStringLiteral(" phải theo DD/MM/YYYY."));
            (key == u"document_effective_date" ? effective : expiry) = day;
            // Typed as day first, sent in ISO order: 05/03/2025 becomes 2025-03-05.
            out.insert(key, day.toString(Qt::ISODate));
            continue;
        }
        // Counted in code points, not in UTF-16 units, so a character stored as a surrogate pair
        // counts once.
        if (text.toUcs4().size() > f.limit)
            throw failure(label + QStringLiteral(" chỉ được tối đa %1 ký tự.").arg(f.limit));
        out.insert(key, text);
    }
    if (!out.contains(QStringLiteral("document_type")))
        throw failure(QStringLiteral("Hãy nhập loại tài liệu."));
    // Runs only when both dates are given; an expiry on the effective day itself passes.
    if (effective && expiry && *effective > *expiry)
        throw failure(QStringLiteral("Ngày hết hạn phải từ ngày hiệu lực trở đi."));
    return out;
}

// The send.

QCoro::Task<bool> ManagementFileUploadState::confirm()
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return false;
    QPointer<rt::Navigator> guard(navigator);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementFileUploadConfirm.qml")),
                                      {{QStringLiteral("form"), QVariant::fromValue(static_cast<QObject *>(this))}},
                                      QStringLiteral("management/upload-confirm"));
    QVariant answer;
    try {
        answer = co_await guard->showDialog(std::move(route));
    } catch (...) {
    }
    // A dialog that throws or closes without a value leaves the variant invalid, which does not
    // equal true, so it counts as a refusal.
    co_return answer == QVariant(true);
}

// Local input is checked first, then comes consent, then a fresh read of the record, then the
// upload. Failures after the first step leave the try block by an exception, so the flags are
// reset in one place at the end.
QCoro::Task<> ManagementFileUploadState::sendFile()
{
    if (!m_file || !isCurrent() || busy() || m_blocked)
        co_return;
    const Target kind = target();
    QMap<QString, QString> metadata;
    if (kind == Target::OfficerDocument) {
        try {
            // After an earlier attempt the frozen metadata is sent again as it was, even if the
            // fields were edited since, because it belongs to the same nonce. The title below
            // follows the same rule.
            metadata = m_frozenMetadata ? *m_frozenMetadata : officerDocumentMetadata();
        } catch (const ApiFailure &refusal) {
            show(refusal.message());
            emit changed();
            co_return;
        }
    }
    const QString title = m_frozenTitle.value_or(m_title->text().trimmed());
    if (kind == Target::RecordDocument && title.toUcs4().size() > 255) {
        show(QStringLiteral("Tiêu đề chỉ được tối đa 255 ký tự."));
        emit changed();
        co_return;
    }
    m_progress.reset();
    m_error.clear();
    (requiresConfirmation() ? m_confirming : m_sending) = true;
    emit changed();
    QPointer<ManagementFileUploadState> self(this);
    // Session and API are held by the coroutine frame, so the calls below do not depend on members
    // that may be gone after a wait.
    const AuthSessionPtr session = m_options.session;
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        if (requiresConfirmation()) {
            const bool confirmed = co_await confirm();
            if (!self)
                co_return;
            if (!confirmed || !isCurrent())
                throw rt::CancelledException();
            // The dialog phase turns into the upload phase in one step before changed is emitted,
            // so the view does not see a moment with neither flag set.
            m_confirming = false;
            m_sending = true;
            emit changed();
        }
        // The record read again: the right, the version and the limit must still be those the form
        // was opened with.
        std::optional<ManagementItem> fresh;
        // For workers only this is filled and fresh stays empty. The cases other than Identity
        // dereference fresh, so the workers module belongs with identity uploads alone.
        std::optional<ManagementOfficerIdentity> identity;
        if (m_options.module == ManagementModule::workers) {
            const boost::json::object worker = co_await api->workerDetail(session, m_options.recordId);
            identity = ManagementOfficerIdentity::parseWorker(worker);
        } else {
            ManagementItem item = co_await api->itemDetail(session, m_options.module, m_options.recordId);
            // Copied before the item is moved into fresh.
            identity = item.officerIdentity;
            fresh = std::move(item);
        }
        if (!self)
            co_return;
        if (!isCurrent())
            throw rt::CancelledException();
        const QString expected = m_options.expectedFingerprint.value_or(QString());
        qint64 freshLimit = 0;
        // Compares the fresh record with what the form was opened for. A lost right throws 403 and
        // a changed version 409; the catch below decides by these whether the form can go on.
        switch (kind) {
        case Target::RecordDocument:
            if (fresh->id != m_options.contract->recordId)
                throw failure(QStringLiteral("Phạm vi tài liệu đã thay đổi."), 403);
            freshLimit = fresh->contractDocumentUploadMaxBytes;
            break;
        case Target::OfficerDocument:
            if (!fresh->officerDocumentUpload || fresh->officerDocumentUpload->id != m_options.recordId)
                throw failure(QStringLiteral("Quyền lưu tài liệu nhân sự đã thay đổi."), 403);
            if (fresh->officerDocumentUpload->revision != expected)
                throw failure(QStringLiteral("Hồ sơ đã thay đổi. Hãy mở lại danh sách và kiểm tra tài liệu trước khi gửi lại."), 409);
            freshLimit = fresh->officerDocumentUpload->maxUploadBytes;
            break;
        case Target::Identity: {
            const ManagementIdentitySide side = *m_options.identitySide;
            if (!identity || !identity->sideRevisions.contains(side) || identity->id != m_options.recordId)
                throw failure(QStringLiteral("Quyền thay ảnh CCCD đã thay đổi."), 403);
            if (identity->sideRevisions.value(side) != expected)
                throw failure(QStringLiteral("Ảnh CCCD đã thay đổi. Quay lại chi tiết để tải phiên bản mới."), 409);
            // For a branch director the presence of a picture must still match the opening. A form
            // opened to add one (replaceExisting false) is refused if that side has a picture by
            // now, and a replacement needs the side to be listed as replaceable.
            if (m_options.module == ManagementModule::workers && session->user().isBranchDirector()
                && (identity->presentSides.contains(side) != m_options.replaceExisting
                    || (m_options.replaceExisting && !identity->replaceableSides.contains(side))))
                throw failure(QStringLiteral("Quyền thay ảnh CCCD đã thay đổi. Hãy mở lại hồ sơ."), 409);
            freshLimit = identity->maxImageBytes;
            break;
        }
        case Target::Logo:
            if (fresh->expectedFingerprint != expected)
                throw failure(QStringLiteral("Hồ sơ đã thay đổi. Quay lại chi tiết để tải phiên bản mới."), 409);
            freshLimit = fresh->maxLogoBytes;
            break;
        case Target::Support:
            freshLimit = fresh->maxAttachmentBytes;
            break;
        }
        // A limit of zero or less is taken as the right being withdrawn, not as a size.
        if (freshLimit <= 0)
            throw failure(QStringLiteral("Quyền cập nhật tệp đã thay đổi."), 403);
        // Measured against the limit just read and not the one used for picking: a 6 MiB file
        // chosen under 10 MiB is refused here once the limit is 5 MiB.
        if (m_file->bytes.size() > freshLimit)
            throw failure(QStringLiteral("Giới hạn dung lượng đã thay đổi. Hãy chọn tệp nhỏ hơn."));

        // Copies, because revokeScope() may reset m_file while the upload is waiting. QByteArray
        // shares its data, so this does not double the memory.
        const QByteArray bytes = m_file->bytes;
        const QString name = m_file->name;
        const QString nonce = m_file->nonce.value_or(QString());
        // May be called after the form is gone, hence the captured QPointer. An unknown total of
        // zero or less is skipped, which also avoids the division; 512 of 2048 gives 0.25, and the
        // clamp holds any overshoot at 1.
        const ProgressCallback onProgress = [self](qint64 sent, qint64 total) {
            if (!self || total <= 0 || !self->isCurrent())
                return;
            self->m_progress = std::clamp(double(sent) / double(total), 0.0, 1.0);
            emit self->changed();
        };
        // A support upload gets no token, so closing or revoking the form does not stop it; its
        // outcome is merely ignored. The other kinds can be cancelled through m_token.
        std::optional<rt::CancelToken> cancel;
        if (kind != Target::Support) {
            cancel = rt::CancelToken();
            m_token = cancel;
        }
        switch (kind) {
        case Target::OfficerDocument:
            // Frozen just before the call, so a retry after a lost connection repeats the same
            // metadata under the same nonce.
            m_frozenMetadata = metadata;
            emit changed();
            co_await api->uploadOfficerDocument(session, *fresh->officerDocumentUpload, m_options.openedBranch, bytes, cancel,
                                                metadata, name, nonce, onProgress);
            break;
        case Target::RecordDocument:
            m_frozenTitle = title;
            emit changed();
            co_await api->uploadRecordDocument(session, *m_options.contract, bytes, cancel, freshLimit, name, nonce, onProgress,
                                               title);
            break;
        case Target::Identity:
            if (m_options.module == ManagementModule::workers) {
                // Taken from the identity read a moment ago, which was found equal to the expected
                // version above.
                const QString fingerprint = identity->sideRevisions.value(*m_options.identitySide);
                co_await api->replaceWorkerIdentity(session, m_options.recordId, *m_options.identitySide, fingerprint, bytes,
                                                    cancel, onProgress, m_options.replaceExisting);
            } else {
                co_await api->replaceOfficerIdentity(session, *identity, *m_options.identitySide, bytes, cancel, onProgress);
            }
            break;
        case Target::Logo:
            co_await api->uploadRecordLogo(session, m_options.module, *fresh, bytes, cancel, name, onProgress);
            break;
        case Target::Support:
            co_await api->uploadSupportAttachment(session, m_options.recordId, bytes, nonce, name, onProgress);
            break;
        }
        if (!self)
            co_return;
        // State is settled before finished(), since a listener may close the form in response, and
        // the coroutine returns without touching a member after it.
        if (m_mounted && isCurrent()) {
            m_file.reset();
            m_sending = false;
            m_token.reset();
            emit changed();
            emit finished();
            co_return;
        }
    } catch (const rt::CancelledException &) {
    } catch (const ApiFailure &refusal) {
        if (self && isCurrent()) {
            show(refusal.message());
            const std::optional<int> status = refusal.statusCode();
            const bool confirmed = kind == Target::Logo || requiresConfirmation();
            // Three refusals end the form: denied access, an identity upload whose result is
            // unverified, and a 409 for a logo or a confirmed upload. Any other 409 only shows its
            // message and leaves the file for another try.
            const bool blocks = isManagementAccessDenied(refusal)
                || refusal.kind() == ApiFailure::Kind::managementWorkerIdentityUploadUnverified
                || (confirmed && status == 409);
            if (blocks) {
                m_file.reset();
                // From here on pickFile() and sendFile() return at once; the user has to open the
                // form anew.
                m_blocked = true;
                forgetDocumentDraft(true);
                providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
            } else if (isDocument() && status && (*status == 413 || *status == 415 || *status == 422)) {
                // The ERP refused this submission as such: the same file goes again as a new one.
                forgetDocumentDraft(false);
                // Reached only for 413, 415 and 422. Other failures that do not block keep the
                // nonce and the frozen values, so the next send repeats the same submission.
                if (m_file)
                    m_file->nonce = newDocumentNonce();
            }
        }
    } catch (...) {
        if (self && isCurrent())
            show(QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."));
    }
    if (!self)
        co_return;
    // Reached by sends that were cancelled, refused or out of scope; an accepted one in scope has
    // returned above.
    m_token.reset();
    if (m_mounted && (m_confirming || m_sending)) {
        m_confirming = false;
        m_sending = false;
    }
    emit changed();
}

// Opens the form as a page and waits for its result. False covers a missing navigator, a container
// that is gone, a page closed without true and a push that throws, so the caller cannot tell these
// apart. The object from is used only to find the navigator, before any wait, and may disappear
// while the page is open.
QCoro::Task<bool> openManagementFileUpload(QObject *from, QPointer<rt::ContainerHandle> handle, ManagementFileUploadOptions options)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator || !handle)
        co_return false;
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementFileUpload.qml")),
                                      {{QStringLiteral("container"), QVariant::fromValue(handle.data())},
                                       {QStringLiteral("options"), QVariant::fromValue(std::move(options))}},
                                      QStringLiteral("management/upload"));
    QPointer<rt::Navigator> guard(navigator);
    QVariant result;
    try {
        result = co_await guard->push(std::move(route));
    } catch (...) {
    }
    co_return result == QVariant(true);
}

} // namespace vudar
