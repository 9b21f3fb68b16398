/*
 * Runs three screens for an officer's contracts, a paged list, one contract's detail and a form
 * that adds one, with the routes that open them and the date helpers they share. Each screen
 * accepts its inputs only before it starts watching, and compares session and branch again in
 * rebuild(). The list opens the detail with a key of branch, ids and access revision, and the
 * detail shows nothing once that key stops matching. The form ends with true, which sends the list
 * back to page 1. Requests are coroutines that may outlive their screen, so they test a QPointer
 * after waiting before they touch members.
 */
#include "features/management/officers/officer_contracts_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"
#include "runtime/navigator.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QLocale>
#include <QQuickItem>

namespace vudar {

namespace {

const QString kLocked = QStringLiteral("Phiên hoặc quyền đã thay đổi. Hãy mở lại hợp đồng.");
const QString kViewChanged = QStringLiteral("Quyền xem hợp đồng lao động đã thay đổi.");

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}


} // namespace

// Reads the selection without subscribing, so a rebuild() that has to follow branch changes
// watches managementBranchSelectionProvider itself. Having no additional branch is a value too:
// empty equals empty in the callers' comparisons.
std::optional<qint64> officerContractBranch(rt::ProviderContainer &c, const AuthSessionPtr &owner)
{
    return additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(owner));
}

// Blank parts are skipped, so the result can be shorter than four lines or empty; rows() joins it
// with line breaks into the subtitle.
QStringList officerContractLines(const ManagementOfficerContract &contract)
{
    QStringList lines;
    if (!contract.contractNo.isEmpty())
        lines << QStringLiteral("Số hợp đồng ") + contract.contractNo;
    if (contract.effectiveDate)
        lines << QStringLiteral("Hiệu lực từ ") + dayText(*contract.effectiveDate);
    if (contract.expiryDate)
        lines << QStringLiteral("Hết hạn ") + dayText(*contract.expiryDate);
    if (!contract.status.isEmpty())
        lines << contract.status;
    return lines;
}

QString officerContractTitle(const ManagementOfficerContract &contract)
{
    return contract.contractType.isEmpty() ? QStringLiteral("Hợp đồng lao động") : contract.contractType;
}

// Accepts only text that formats back to itself. 05/03/2024 passes, 31/02/2024 is not a day, and
// 5/3/2024 fails, since even a lenient parse would write it back as 05/03/2024. The fixed English
// locale keeps digits and comparison independent of the user's settings.
std::optional<QDate> officerTypedDay(const QString &text)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString pattern = QStringLiteral("dd/MM/yyyy");
    const QDate day = english.toDate(text, pattern);
    if (!day.isValid() || english.toString(day, pattern) != text)
        return std::nullopt;
    return day;
}

// Trims first, so 05/03/2024 with spaces around it still gives 2024-03-05; empty, partial or
// impossible dates give an empty string.
QString officerTypedWireDay(const QString &text)
{
    const std::optional<QDate> day = officerTypedDay(text.trimmed());
    return day ? day->toString(Qt::ISODate) : QString();
}

// Reverse of officerTypedWireDay(): 2024-03-05 becomes 05/03/2024, and anything unreadable becomes
// an empty string, which pickDate() takes as nothing to set.
QString officerShownDay(const QString &wireDay)
{
    const QDate day = QDate::fromString(wireDay, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

rt::Route officerWriteConfirmRoute(QObject *gate, const QString &title, const QString &allowedText, const QString &deniedText,
                                   const QString &name)
{
    return rt::Route::page(managementViewUrl("OfficerWriteConfirmDialog.qml"),
                           {{QStringLiteral("gate"), QVariant::fromValue(gate)},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("allowedText"), allowedText},
                            {QStringLiteral("deniedText"), deniedText}},
                           name);
}

rt::Route officerContractsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const ManagementItem &record)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerContractsScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("record"), QVariant::fromValue(record)}},
                           QStringLiteral("management/officer-contracts"));
}

rt::Route officerContractDetailRoute(rt::ContainerHandle *container, const AuthSessionPtr &owner, const OfficerContractKey &key)
{
    return rt::Route::page(managementViewUrl("OfficerContractDetailPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(owner)},
                            {QStringLiteral("key"), QVariant::fromValue(key)}},
                           QStringLiteral("management/officer-contract"));
}

// A missing branch travels as an invalid QVariant, not as 0, and setBranchValue() turns it back
// into an empty optional. The form compares it with the live branch, so losing that difference
// would lock the form at its first rebuild.
rt::Route officerContractEditorRoute(rt::ContainerHandle *container, const AuthSessionPtr &owner,
                                     const ManagementOfficerContractAccess &access, std::optional<qint64> branchId)
{
    return rt::Route::page(managementViewUrl("OfficerContractEditorPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(owner)},
                            {QStringLiteral("access"), QVariant::fromValue(access)},
                            {QStringLiteral("branch"), branchId ? QVariant(*branchId) : QVariant()}},
                           QStringLiteral("management/officer-contract-editor"));
}

// ---- the list ----

OfficerContractsState::OfficerContractsState(QObject *parent) : ScreenState(parent) {}

OfficerContractsState::~OfficerContractsState()
{
    // Lowered before the cancel, so a load that wakes during it already fails isCurrent(); the
    // QPointer is still set at this point and would not stop it.
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerContractsState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerContractsState::setSession(AuthSessionPtr session)
{
    // Ignored once the screen is watching: starting() derives the branch from the owner just once,
    // so a session swapped in later would not match it.
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerContractsState::setRecordValue(const QVariant &value)
{
    if (value.canConvert<ManagementItem>())
        setRecord(value.value<ManagementItem>());
}

void OfficerContractsState::setRecord(ManagementItem record)
{
    if (watching())
        return;
    m_record = std::move(record);
    emit changed();
}

void OfficerContractsState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    m_c = &c;
    // The owner has to be settled before the branch, which is looked up for that owner. A session
    // given by the opener wins over the current one.
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    m_branch = officerContractBranch(c, m_owner);
    m_revision = c.read(managementAccessRevisionProvider);
    m_access = m_record.officerContractAccess;
}

void OfficerContractsState::started()
{
    load(1);
}

// Reads the container live, so it catches a change that rebuild() has not processed yet. load(),
// open() and addContract() ask it before acting, and load() asks again after each reply.
bool OfficerContractsState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && c && !m_revoked && officerContractBranch(*c, m_owner) == m_branch
        && sameWorkerScope(m_owner, c->read(currentSessionProvider));
}

void OfficerContractsState::dropShown()
{
    // Makes the number held by a running load() stale, so its reply is dropped even if the cancel
    // comes too late.
    ++m_load;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_page.reset();
    m_access.reset();
    m_failure.reset();
}

void OfficerContractsState::revoke()
{
    // Latched: no method here lowers it, so going back to the old branch does not bring the list
    // back and the screen has to be opened again.
    m_revoked = true;
    m_loading = false;
    dropShown();
}

void OfficerContractsState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // The value is ignored, but watching it makes a new selection run this method again, which
    // repeats the branch comparison below.
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    if (!m_mounted)
        return;
    const bool inScope = sameWorkerScope(m_owner, current) && officerContractBranch(*m_c, m_owner) == m_branch;
    m_inScope = inScope;
    if (!m_revoked && !inScope)
        revoke();
    // A new access revision drops what is shown and reads the record again before the contracts:
    // on page 3, page 3 is reloaded. m_revision is stored first because load() stamps it on the
    // page as m_pageRevision.
    if (!m_revoked && revision != m_revision) {
        m_revision = revision;
        if (m_adding) {
            // The editor's closing reloads.
            m_loading = false;
            dropShown();
        } else {
            load(m_pageNumber, true);
        }
    }
    emit changed();
}

void OfficerContractsState::containerGone()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    emit changed();
}

// The order matters: lost scope hides everything else, and a failure has to come before the
// missing-page check, because load() clears m_page first and a failed load would otherwise look
// like endless loading.
OfficerContractsState::Body OfficerContractsState::body() const
{
    if (m_revoked || !m_inScope)
        return Body::Revoked;
    if (m_failure)
        return Body::Failed;
    if (!m_page)
        return Body::Loading;
    return Body::List;
}

QVariant OfficerContractsState::failureValue() const
{
    return m_failure.value_or(QVariant());
}

QVariantList OfficerContractsState::rows() const
{
    QVariantList out;
    if (!m_page || body() != Body::List)
        return out;
    for (const ManagementOfficerContract &contract : m_page->contracts)
        out.push_back(QVariantMap{{QStringLiteral("title"), officerContractTitle(contract)},
                                  {QStringLiteral("subtitle"), officerContractLines(contract).join(u'\n')}});
    return out;
}

void OfficerContractsState::previousPage()
{
    if (previousEnabled())
        load(m_pageNumber - 1);
}

void OfficerContractsState::nextPage()
{
    if (nextEnabled())
        load(m_pageNumber + 1);
}

// Each call takes the next number and cancels the one before, so of calls 7 and 8 only 8 may store
// a result. Page and failure are cleared before the request, which brings up the loading body
// meanwhile. With recheck the officer record is read first, and its access replaces the one
// addContract() hands to the form.
QCoro::Task<> OfficerContractsState::load(qint64 page, bool recheck)
{
    if (!isCurrent())
        co_return;
    const quint64 number = ++m_load;
    if (m_cancel)
        m_cancel->cancel();
    const rt::CancelToken token;
    m_cancel = token;
    m_page.reset();
    m_failure.reset();
    m_pageNumber = page;
    m_loading = true;
    emit changed();
    QPointer<OfficerContractsState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    const auto newest = [&] { return self && self->isCurrent() && self->m_load == number; };
    try {
        if (recheck) {
            const ManagementItem record = co_await api->itemDetail(m_owner, ManagementModule::officers, m_record.id);
            if (!newest())
                co_return;
            m_record = record;
            m_access = record.officerContractAccess;
            // Thrown into the handler below, so a lost view right appears as an ordinary failure
            // and the contracts are not requested.
            if (!record.canViewOfficerContracts)
                throw ApiFailure(kViewChanged, 403);
        }
        ManagementOfficerContracts answer = co_await api->officerContracts(m_owner, m_record.id, token, page);
        if (!newest())
            co_return;
        m_page = std::move(answer);
        m_pageRevision = m_revision;
        // Numbers the answers that have arrived, so open() can tell a tap on rows from answer 4
        // once answer 5 is in.
        ++m_pageSerial;
    } catch (const ApiFailure &failure) {
        if (!newest())
            co_return;
        m_failure = QVariant::fromValue(widgets::PanelError::from(failure));
    }
    if (m_cancel == token)
        m_cancel.reset();
    m_loading = false;
    emit changed();
}

// An index means something only within the answer its row came from, so a tap is dropped when the
// serial, the range or the access revision no longer fits. The key carries branch and revision on
// to the detail screen, which compares both in allowed().
void OfficerContractsState::open(int index, quint64 pageSerial)
{
    rt::ProviderContainer *c = providers();
    if (!isCurrent() || !m_page || pageSerial != m_pageSerial || index < 0 || index >= m_page->contracts.size()
        || c->read(managementAccessRevisionProvider) != m_pageRevision)
        return;
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        navigator->push(officerContractDetailRoute(container(), m_owner,
                                                   {m_branch, m_page->contracts.at(index).id, m_record.id, m_pageRevision}));
}

QCoro::Task<> OfficerContractsState::addContract()
{
    if (!isCurrent() || m_adding || !m_access)
        co_return;
    // Stays set while the editor is open and through the reload after it. It blocks a second
    // editor and keeps rebuild() from reloading underneath the open one.
    m_adding = true;
    emit changed();
    QPointer<OfficerContractsState> self(this);
    const QVariant result = co_await pushManagementPage(this, officerContractEditorRoute(container(), m_owner, *m_access, m_branch));
    if (!self)
        co_return;
    // An added contract comes first, so the list starts again at page 1.
    const int page = result == QVariant(true) ? 1 : m_pageNumber;
    // Reloads whatever the result was, because rebuild() may have emptied the list while the
    // editor was open. Leaving the editor from page 4 without adding returns to page 4.
    if (isCurrent())
        co_await load(page, true);
    if (!self)
        co_return;
    m_adding = false;
    emit changed();
}

// ---- one contract ----

OfficerContractDetailState::OfficerContractDetailState(QObject *parent) : ScreenState(parent) {}

OfficerContractDetailState::~OfficerContractDetailState()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerContractDetailState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerContractDetailState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerContractDetailState::setKeyValue(const QVariant &value)
{
    if (value.canConvert<OfficerContractKey>())
        setKey(value.value<OfficerContractKey>());
}

void OfficerContractDetailState::setKey(OfficerContractKey key)
{
    if (watching())
        return;
    m_key = key;
    emit changed();
}

void OfficerContractDetailState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    m_c = &c;
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
}

// The key fixes branch and revision as they were when the row was tapped. A contract opened at
// revision 12 is no longer allowed at 13; lost scope or a changed branch also sets m_closed, which
// is final.
bool OfficerContractDetailState::allowed() const
{
    return !m_closed && m_inScope && m_branch == m_key.branchId && m_revision == m_key.revision;
}

// Emptying m_cancel is what disowns a running fetch(): its mine() test compares that member with
// the request's own token and then fails.
void OfficerContractDetailState::drop()
{
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_contract.reset();
    m_failure.reset();
    m_loading = false;
}

// Branch, scope and revision must be refreshed before allowed() is asked. When known to be
// offline, the contract is dropped and no request is sent; the next connectivity change runs this
// again and fetches.
void OfficerContractDetailState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    m_revision = w.watch(managementAccessRevisionProvider);
    m_online = !knownOffline(w.watch(connectivityProvider));
    if (!m_mounted)
        return;
    m_branch = officerContractBranch(*m_c, m_owner);
    m_inScope = sameWorkerScope(m_owner, current);
    if (!m_closed && (m_branch != m_key.branchId || !m_inScope)) {
        m_closed = true;
        drop();
    }
    // Any change reads the contract again, as long as it may still be read.
    drop();
    if (allowed() && m_online)
        fetch();
    emit changed();
}

void OfficerContractDetailState::containerGone()
{
    m_mounted = false;
    drop();
    emit changed();
}

// Permission is tested before connectivity, so someone who may not see the contract is not shown
// the offline state instead.
OfficerContractDetailState::Body OfficerContractDetailState::body() const
{
    if (!allowed())
        return Body::NotAllowed;
    if (!m_online)
        return Body::Offline;
    if (m_failure)
        return Body::Failed;
    if (!m_contract)
        return Body::Loading;
    return Body::Shown;
}

QVariant OfficerContractDetailState::failureValue() const
{
    return m_failure.value_or(QVariant());
}

// Does nothing while a fetch is running, so repeated presses do not restart it. drop() clears the
// old failure, which would otherwise keep the Failed body over the new attempt.
void OfficerContractDetailState::retry()
{
    if (!m_mounted || !allowed() || !m_online || m_loading)
        return;
    drop();
    fetch();
    emit changed();
}

// Checks nothing itself: callers test allowed() and connectivity and drop earlier state first.
// They also emit changed after this call, by which time m_loading is already set.
QCoro::Task<> OfficerContractDetailState::fetch()
{
    const rt::CancelToken token;
    m_cancel = token;
    m_loading = true;
    QPointer<OfficerContractDetailState> self(this);
    const ErpManagementApiPtr api = m_c->read(managementApiProvider);
    const auto mine = [&] { return self && self->m_mounted && self->m_cancel == token; };
    try {
        ManagementOfficerContract contract = co_await api->officerContract(m_owner, m_key.profileId, m_key.contractId, token);
        if (!mine())
            co_return;
        m_contract = std::move(contract);
    } catch (const ApiFailure &failure) {
        if (!mine())
            co_return;
        m_failure = QVariant::fromValue(widgets::PanelError::from(failure));
    }
    m_cancel.reset();
    m_loading = false;
    emit changed();
}

// ---- the form ----

const std::array<OfficerContractEditorState::Field, 6> OfficerContractEditorState::table{{
    {"contract_type", "Loại hợp đồng", 100},
    {"contract_no", "Số hợp đồng", 100},
    {"effective_date", "Ngày hiệu lực", 10},
    {"expiry_date", "Ngày hết hạn", 10},
    {"contract_status", "Trạng thái", 50},
    {"contract_note", "Ghi chú", 2000},
}};

OfficerContractEditorState::OfficerContractEditorState(QObject *parent) : ScreenState(Life{.guardsPop = true}, parent)
{
    // m_fields follows the order of table and the two are paired by index from here on. Index 0 is
    // contract_type, the one field given a validator, so reordering the table would make another
    // field mandatory.
    for (size_t i = 0; i < table.size(); ++i)
        m_fields[i] = new widgets::FormField(this);
    m_fields[0]->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Hãy nhập loại hợp đồng.");
        return std::nullopt;
    });
}

OfficerContractEditorState::~OfficerContractEditorState()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    // The page's inputs still bind to the fields while the page is torn down: they go once it is.
    for (widgets::FormField *f : m_fields) {
        f->clear();
        // Detached so that the QObject destructor does not delete them as children straight away;
        // deleteLater() leaves that to the event loop.
        f->setParent(nullptr);
        f->deleteLater();
    }
}

void OfficerContractEditorState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerContractEditorState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerContractEditorState::setAccessValue(const QVariant &value)
{
    if (value.canConvert<ManagementOfficerContractAccess>())
        setAccess(value.value<ManagementOfficerContractAccess>());
}

void OfficerContractEditorState::setAccess(ManagementOfficerContractAccess access)
{
    if (watching())
        return;
    m_access = std::move(access);
    emit changed();
}

// Only a valid value that converts to a number counts as a branch, so an invalid QVariant stays
// distinct from branch 0.
void OfficerContractEditorState::setBranchValue(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    setBranch(value.isValid() && ok ? std::optional<qint64>(id) : std::nullopt);
}

void OfficerContractEditorState::setBranch(std::optional<qint64> branch)
{
    if (watching())
        return;
    m_branch = branch;
    emit changed();
}

// The _date ending of a key marks a date input both here and in collect(), so a new date field
// needs that ending to be parsed as one.
QVariantList OfficerContractEditorState::fieldList() const
{
    QVariantList out;
    for (size_t i = 0; i < table.size(); ++i)
        out.push_back(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(table[i].key)},
                                  {QStringLiteral("label"), QString::fromUtf8(table[i].label)},
                                  {QStringLiteral("limit"), table[i].limit},
                                  {QStringLiteral("date"), QString::fromLatin1(table[i].key).endsWith(QStringLiteral("_date"))},
                                  {QStringLiteral("field"), QVariant::fromValue(m_fields[i])}});
    return out;
}

widgets::FormField *OfficerContractEditorState::field(const QString &key) const
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (key == QLatin1StringView(table[i].key))
            return m_fields[i];
    }
    return nullptr;
}

QString OfficerContractEditorState::dateOf(const QString &key) const
{
    const widgets::FormField *f = field(key);
    return f ? officerTypedWireDay(f->text()) : QString();
}

// A picked day is written in the typed form, so collect() parses it like keyboard input. An
// unknown key, an unreadable day or a locked form leaves the field as it was.
void OfficerContractEditorState::pickDate(const QString &key, const QString &day)
{
    widgets::FormField *f = field(key);
    const QString shown = officerShownDay(day);
    if (f && fieldsEnabled() && allowed() && !shown.isEmpty())
        f->setText(shown);
}

void OfficerContractEditorState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    m_c = &c;
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    // Ties the form to this revision: unlike the list, which reloads, the form is discarded by
    // rebuild() when the revision differs.
    m_revision = c.read(managementAccessRevisionProvider);
}

// Also false when no access was handed over, which is what lets submit() dereference m_access
// after this check.
bool OfficerContractEditorState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && c && !m_closed && m_access && officerContractBranch(*c, m_owner) == m_branch
        && c->read(managementAccessRevisionProvider) == m_revision && sameWorkerScope(m_owner, c->read(currentSessionProvider));
}

bool OfficerContractEditorState::allowed() const
{
    return !m_closed && m_inScope;
}

// A reason left by fail() takes precedence over the general wording; discard() does not clear
// m_message, so the reason survives the closing.
QString OfficerContractEditorState::lockedText() const
{
    return m_message.isEmpty() ? QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.") : m_message;
}

// Takes effect once and for good: m_closed makes isCurrent() false, so a later submit() stops at
// its first check. The typed text, the stored request and its nonce go with it.
void OfficerContractEditorState::discard()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_pending.reset();
    m_nonce.reset();
    for (widgets::FormField *f : m_fields)
        f->clear();
}

void OfficerContractEditorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    if (!m_mounted)
        return;
    m_inScope = sameWorkerScope(m_owner, current) && officerContractBranch(*m_c, m_owner) == m_branch
        && revision == m_revision;
    if (!m_inScope)
        discard();
    emit changed();
}

void OfficerContractEditorState::containerGone()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    emit changed();
}

// Reports the first problem by throwing, which submit() turns into a message with the form still
// open. Blank fields are left out of the map, and dates go in as ISO. Effective 05/03/2024 with
// expiry 04/03/2024 is refused, while the same day for both passes.
QMap<QString, QString> OfficerContractEditorState::collect() const
{
    QMap<QString, QString> out;
    std::optional<QDate> effective;
    std::optional<QDate> expiry;
    for (size_t i = 0; i < table.size(); ++i) {
        const QString key = QString::fromLatin1(table[i].key);
        const QString text = m_fields[i]->text().trimmed();
        if (text.isEmpty())
            continue;
        if (key.endsWith(QStringLiteral("_date"))) {
            const std::optional<QDate> day = officerTypedDay(text);
            if (!day)
                throw ApiFailure(QString::fromUtf8(table[i].label) + QStringLiteral(" phải theo DD/MM/YYYY."));
            (key == u"effective_date" ? effective : expiry) = day;
            out.insert(key, day->toString(Qt::ISODate));
            continue;
        }
        out.insert(key, text);
    }
    if (effective && expiry && *effective > *expiry)
        throw ApiFailure(QStringLiteral("Ngày hết hạn phải từ ngày hiệu lực trở đi."));
    return out;
}

void OfficerContractEditorState::invalidateAccess()
{
    if (rt::ProviderContainer *c = providers())
        c->read(managementAccessRevisionProvider.notifier())->invalidate();
}

// Removes the page by its own route id, not whatever happens to be on top. The result is what
// addContract() compares with true to choose its page.
void OfficerContractEditorState::close(QVariant result)
{
    emit finished(result);
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    if (navigator && route)
        navigator->remove(*route, result);
}

// Sorts failures by whether the form can go on. Denied access or 409 closes it and invalidates the
// access revision. 422 forgets the stored request, so corrected fields are collected again and get
// a new nonce. Anything else keeps both, and the next submit repeats the same fields under the
// same nonce.
void OfficerContractEditorState::fail(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    if (isManagementAccessDenied(failure) || status == 409) {
        m_message = failure.message();
        discard();
        invalidateAccess();
        return;
    }
    if (status == 422) {
        m_pending.reset();
        m_nonce.reset();
    }
    m_message = failure.message();
}

// Goes through local checks, the confirmation dialog, a fresh read of the record and then the
// write. m_saving blocks a second run meanwhile, and the scope is tested again after each wait
// because it can change during one.
QCoro::Task<> OfficerContractEditorState::submit()
{
    if (!isCurrent() || m_saving)
        co_return;
    if (!m_fields[0]->validate())
        co_return;
    QMap<QString, QString> fields;
    try {
        // A stored request wins over what the inputs hold now, since its nonce was made for those
        // exact fields.
        fields = m_pending ? *m_pending : collect();
    } catch (const ApiFailure &failure) {
        m_message = failure.message();
        emit changed();
        co_return;
    }
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        item->forceActiveFocus();
    m_saving = true;
    m_message.clear();
    emit changed();
    QPointer<OfficerContractEditorState> self(this);
    const ErpManagementApiPtr api = m_c->read(managementApiProvider);
    const rt::Route confirm = officerWriteConfirmRoute(this, QStringLiteral("Thêm hợp đồng lao động?"),
                                                       QStringLiteral("ERP sẽ lưu hợp đồng vào hồ sơ nhân sự đang mở."), kLocked,
                                                       QStringLiteral("management/officer-contract-confirm"));
    const ApiFailure unconfirmed(QStringLiteral("ERP chưa xác nhận đã lưu hợp đồng lao động."));
    QVariant answer;
    try {
        // A dialog that throws leaves answer invalid, which counts as not confirmed: nothing is
        // sent and the form is released below.
        answer = co_await navigator->showDialog(confirm);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (answer == QVariant(true) && isCurrent()) {
        try {
            const ManagementItem record = co_await widgets::guardWrite(
                api->itemDetail(m_owner, ManagementModule::officers, m_access->id));
            // The empty message is not shown: the handler below tests the same condition and skips
            // fail().
            if (!self || !isCurrent())
                throw ApiFailure(QString());
            const std::optional<ManagementOfficerContractAccess> access = record.officerContractAccess;
            if (!access || access->id != m_access->id)
                throw ApiFailure(QStringLiteral("Quyền thêm hợp đồng lao động đã thay đổi."), 403);
            // Compares with the revision the form was opened with: opened at 5 and now at 6 means
            // the record changed in between, and fail() treats 409 as final.
            if (access->revision != m_access->revision)
                throw ApiFailure(QStringLiteral("Hồ sơ đã thay đổi. Hãy mở lại danh sách hợp đồng."), 409);
            // Stored only after the confirmation and the fresh read, so declining the dialog on a
            // first attempt leaves the next submit to collect the inputs again.
            m_pending = fields;
            // An existing nonce is reused, so a repeat after an unclear outcome carries the same
            // one as the first try.
            if (!m_nonce)
                m_nonce = ManagementFileUploadState::newDocumentNonce();
            emit changed();
            const rt::CancelToken token;
            m_cancel = token;
            co_await widgets::guardWrite(api->createOfficerContract(m_owner, *access, token, *m_pending, *m_nonce), unconfirmed);
            if (self && isCurrent() && managementPageOnTop(this)) {
                m_cancel.reset();
                m_saving = false;
                close(true);
                co_return;
            }
        } catch (const ApiFailure &failure) {
            if (self && isCurrent())
                fail(failure);
        }
    }
    if (!self)
        co_return;
    // Declined and failed runs both end here, which lowers m_saving so that a form still open can
    // be submitted again.
    m_cancel.reset();
    m_saving = false;
    emit changed();
}

} // namespace vudar
