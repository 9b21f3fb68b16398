/*
 * Runs the detail page of one management record: what the record offers, the read that fills it,
 * the questions it asks and the writes that follow. rebuild() watches session, access revision,
 * connection and, for support, a refresh tick, and decides when to fetch. Each fetch takes a new
 * m_serial, so a late answer is recognised and dropped. An action copies the record and the access
 * revision, asks through ask() where needed, and hands both to saveChange(), which tests the
 * revision before sending and again after the answer. A QPointer is tested after an await because
 * the page may be gone by then.
 */
#include "features/management/detail/management_detail_state.h"
#include "features/management/detail/officer_tools.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/management/support_detail_refresh.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/customers/customer_sites_state.h"
#include "features/management/management_design.h"
#include "features/management/management_editor_state.h"
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/management_resignation_dialog.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>

#include <algorithm>

namespace vudar {

namespace {

const QString kMoved = QStringLiteral("Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại chi tiết.");

// Workers and the document library have no deletable record here. deleteRecord() asks this in
// addition to canDeleteManagementRecord(), which refuses the same two modules.
bool isRecordDetailModule(ManagementModule module)
{
    return module != ManagementModule::workers && module != ManagementModule::documentLibrary;
}

// The choices that would change something: all but the current value.
QList<ManagementChoice> otherThan(const QList<ManagementChoice> &options, const QString &value)
{
    // If the current value is not among the options, the whole list comes back. With options a and
    // b and the value a, just b is left; with the single option a, the result is empty and callers
    // offer no action.
    QList<ManagementChoice> out;
    for (const ManagementChoice &option : options) {
        if (option.value != value)
            out.push_back(option);
    }
    return out;
}

// Failures after which the write may or may not have taken effect. saveChange() cannot treat them
// as a plain refusal, so it tells the opener and reads the record again.
bool unconfirmed(const ApiFailure &failure)
{
    return failure.is<ManagementOfficerStatusUnverified>() || failure.is<ManagementSupportEditUnverified>()
        || failure.is<ManagementSupportCloseUnverified>() || failure.is<ManagementCustomerStatusUnverified>()
        || failure.is<ManagementLegalStatusUnverified>() || failure.is<ManagementDeletionUnverified>();
}

} // namespace

// Lists the actions in the order they are shown. runAction() dispatches on the same keys, so a key
// added here needs a branch there, otherwise its button does nothing. The action methods repeat
// much of these conditions, because the record can change between drawing the button and pressing
// it.
QList<ManagementDetailAction> managementDetailActions(ManagementModule module, const ManagementItem &item)
{
    QList<ManagementDetailAction> out;
    const bool support = module == ManagementModule::support;
    const bool requester = support && item.supportRequester;
    const bool operatorSide = support && !item.supportRequester;
    // The fingerprint ties a change to the version of the record that was read. Editing, status
    // changes and the logo are withheld without one; the support actions below do not use it.
    const bool fingerprint = !item.expectedFingerprint.isEmpty();
    const bool logoModule = module == ManagementModule::legalEntities || module == ManagementModule::companies;
    if (!support && item.canEdit && fingerprint && !item.editValues.isEmpty())
        out.push_back({QStringLiteral("edit"), QStringLiteral("Sửa ") + recordNoun(module), QStringLiteral("edit")});
    // Limited to two statuses because the button is a toggle: changeLegalStatus() activates an
    // inactive entity and deactivates in every other case, so a third status must not get this
    // far.
    if (module == ManagementModule::legalEntities && fingerprint && item.canChangeStatus
        && (item.status == u"active" || item.status == u"inactive"))
        out.push_back({QStringLiteral("legalStatus"),
                       item.status == u"active" ? QStringLiteral("Tạm khóa") : QStringLiteral("Bật pháp nhân"), QString()});
    // item.active is optional and is tested before it is dereferenced, so an unknown state gives
    // no button. An active customer gets the lock label, and changeCustomerActive() then sends
    // false.
    if (module == ManagementModule::companies && item.canSetActive && item.active && fingerprint)
        out.push_back({QStringLiteral("customerActive"),
                       *item.active ? QStringLiteral("Tạm khóa") : QStringLiteral("Bật khách hàng"), QString()});
    // Both sides of a support request share one key, but each has its own permission. edit()
    // checks the permission of the matching side again before it opens the editor.
    if ((requester && item.canRequesterReply) || (operatorSide && item.canReply))
        out.push_back({QStringLiteral("reply"), QStringLiteral("Phản hồi"), QStringLiteral("reply"), true});
    // The size limit doubles as the permission: a limit of zero offers no upload. The logo below
    // follows the same rule.
    if (operatorSide && item.maxAttachmentBytes > 0)
        out.push_back({QStringLiteral("attach"), QStringLiteral("Đính kèm tệp"), QStringLiteral("attach_file")});
    if (logoModule && item.maxLogoBytes >= 1 && fingerprint)
        out.push_back({QStringLiteral("logo"), QStringLiteral("Cập nhật logo"), QStringLiteral("image")});
    if (operatorSide && item.canOperatorChangeSupportStatus())
        out.push_back({QStringLiteral("supportStatus"), QStringLiteral("Đổi trạng thái"), QStringLiteral("swap")});
    if (requester && item.canRequesterClose())
        out.push_back({QStringLiteral("requesterClose"), QStringLiteral("Đóng yêu cầu"), QStringLiteral("task_alt")});
    if (operatorSide && item.supportClassification)
        out.push_back({QStringLiteral("classify"), QStringLiteral("Đổi danh mục / ưu tiên"), QStringLiteral("tune")});
    // Needs at least one option that differs from the current status, otherwise the sheet would
    // open with nothing to choose.
    if ((module == ManagementModule::officers || module == ManagementModule::companies) && item.canChangeStatus && fingerprint
        && !otherThan(item.statusOptions, item.status).isEmpty())
        out.push_back({QStringLiteral("recordStatus"), QStringLiteral("Đổi trạng thái"), QStringLiteral("swap")});
    // Option values are text, so the assignee's id is compared as text: assignee 7 removes the
    // option "7". A negative version means there is none to send, and assignSupport() refuses it
    // as well.
    if (operatorSide && item.canAssign && item.expectedVersion >= 0
        && !otherThan(item.assigneeOptions, QString::number(item.assigneeId)).isEmpty())
        out.push_back({QStringLiteral("assign"), QStringLiteral("Phân công"), QStringLiteral("person_add")});
    return out;
}

// Decides whether deletion is offered at all. Support has a rule of its own, and officers need the
// archive fingerprint where the other record types need the ordinary one; checking the wrong one
// would offer a delete without its matching fingerprint.
bool canDeleteManagementRecord(ManagementModule module, const ManagementItem &item)
{
    switch (module) {
    case ManagementModule::support:
        return item.canHideSupport();
    case ManagementModule::contracts:
    case ManagementModule::contractAppendices:
    case ManagementModule::legalEntities:
    case ManagementModule::companies:
        return item.canDelete && !item.expectedFingerprint.isEmpty();
    case ManagementModule::officers:
        return item.canDelete && !item.officerArchiveFingerprint.isEmpty();
    case ManagementModule::workers:
    case ManagementModule::documentLibrary:
        return false;
    }
    // Every case above returns, so this is reached just for a value outside the enumerators.
    // Leaving out a default lets a compiler that checks enum switches point at a newly added
    // module.
    return false;
}

// deleteRecord() uses this text twice: as the confirm button, and with a question mark added as
// the title of the dialog.
QString managementDeleteLabel(ManagementModule module)
{
    if (module == ManagementModule::support)
        return QStringLiteral("Ẩn yêu cầu");
    if (module == ManagementModule::officers)
        return QStringLiteral("Xóa mềm hồ sơ");
    return QStringLiteral("Xóa ") + recordNoun(module);
}

// An empty result means the record shows no documents entry. Contracts and appendices share one
// permission but lead to different scopes, so the two cases cannot be merged.
std::optional<ManagementDocumentScope> managementDetailDocumentScope(ManagementModule module, const ManagementItem &item)
{
    switch (module) {
    case ManagementModule::legalEntities:
        return item.canViewLegalDocuments ? std::optional(ManagementDocumentScope::legal) : std::nullopt;
    case ManagementModule::companies:
        return item.customerDocumentsAvailable ? std::optional(ManagementDocumentScope::customer) : std::nullopt;
    case ManagementModule::officers:
        return item.canViewOfficerDocuments ? std::optional(ManagementDocumentScope::officer) : std::nullopt;
    case ManagementModule::contracts:
        return item.canViewContractDocuments ? std::optional(ManagementDocumentScope::contract) : std::nullopt;
    case ManagementModule::contractAppendices:
        return item.canViewContractDocuments ? std::optional(ManagementDocumentScope::appendix) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The prompt.

ManagementDetailPrompt::ManagementDetailPrompt(QString title, Blocked blocked, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_blocked(std::move(blocked))
{
    // Both fields exist on every kind of prompt, but confirm() validates them just for the vendor
    // form.
    m_reason = new widgets::FormField(this);
    m_reason->setValidator([](const QString &text) -> std::optional<QString> {
        // Emptiness is judged on the trimmed text, so a reason made of spaces is refused. The
        // length is taken from the text as typed, so surrounding spaces count towards maxReason.
        if (text.trimmed().isEmpty())
            return QStringLiteral("Nhập lý do duyệt.");
        if (text.size() > maxReason)
            return QStringLiteral("Lý do duyệt tối đa 500 ký tự.");
        return std::nullopt;
    });
    m_password = new widgets::FormField(this);
    m_password->setValidator([](const QString &text) -> std::optional<QString> {
        // The password is not trimmed: spaces can be part of it, and a password made of spaces
        // passes this check.
        return text.isEmpty() ? std::optional(QStringLiteral("Nhập mật khẩu xác nhận.")) : std::nullopt;
    });
}

// Clears the password however the dialog ended. The fields are children of this object and are
// destroyed later, by the QObject destructor, so they can still be reached here; clearing an
// already empty field changes nothing.
ManagementDetailPrompt::~ManagementDetailPrompt()
{
    wipePassword();
}

QVariantList ManagementDetailPrompt::options() const
{
    QVariantList rows;
    for (const ManagementChoice &option : m_options)
        rows.push_back(QVariantMap{{QStringLiteral("label"), option.label}, {QStringLiteral("value"), option.value}});
    return rows;
}

// Turns the prompt into the vendor form, after which confirm() demands a reason, and a password if
// passwordRequired is set. Call it before the prompt is shown, since it emits no change signal.
void ManagementDetailPrompt::setVendorForm(QStringList lines, bool passwordRequired)
{
    m_vendor = true;
    m_lines = std::move(lines);
    m_passwordShown = passwordRequired;
}

namespace {

QVariantList choiceRows(const QList<ManagementChoice> &options)
{
    QVariantList rows;
    for (const ManagementChoice &option : options)
        rows.push_back(QVariantMap{{QStringLiteral("label"), option.label}, {QStringLiteral("value"), option.value}});
    return rows;
}

// An empty value gives -1 even if an option with an empty value exists, so an unset choice is not
// shown as selected. With duplicate values the first one wins.
int indexOf(const QList<ManagementChoice> &options, const QString &value)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (!value.isEmpty() && options.at(i).value == value)
            return int(i);
    }
    return -1;
}

} // namespace

// Starts from the stored values, but drops one that its list no longer contains. A category
// missing from the categories leaves m_category empty and categoryIndex() at -1, and saving stays
// disabled until the user picks one.
void ManagementDetailPrompt::setClassification(const ManagementSupportClassification &current)
{
    m_classification = current;
    m_category = indexOf(current.categories, current.categoryKey) >= 0 ? current.categoryKey : QString();
    m_priority = indexOf(current.priorities, current.priority) >= 0 ? current.priority : QString();
}

QVariantList ManagementDetailPrompt::categories() const
{
    return m_classification ? choiceRows(m_classification->categories) : QVariantList();
}

QVariantList ManagementDetailPrompt::priorities() const
{
    return m_classification ? choiceRows(m_classification->priorities) : QVariantList();
}

int ManagementDetailPrompt::categoryIndex() const
{
    return m_classification ? indexOf(m_classification->categories, m_category) : -1;
}

int ManagementDetailPrompt::priorityIndex() const
{
    return m_classification ? indexOf(m_classification->priorities, m_priority) : -1;
}

// Both values must be set and at least one must differ from the stored pair. From category a with
// priority low, choosing a and high can be saved; going back to low disables saving again.
bool ManagementDetailPrompt::saveEnabled() const
{
    return m_classification && allowed() && !m_category.isEmpty() && !m_priority.isEmpty()
        && (m_category != m_classification->categoryKey || m_priority != m_classification->priority);
}

// An index outside the list is ignored, which covers the -1 of an empty selection. allowed() is
// not asked here: the choice may still move on a blocked prompt, while saveEnabled() and confirm()
// refuse it.
void ManagementDetailPrompt::chooseCategory(int index)
{
    if (!m_classification || index < 0 || index >= m_classification->categories.size())
        return;
    m_category = m_classification->categories.at(index).value;
    emit changed();
}

void ManagementDetailPrompt::choosePriority(int index)
{
    if (!m_classification || index < 0 || index >= m_classification->priorities.size())
        return;
    m_priority = m_classification->priorities.at(index).value;
    emit changed();
}

void ManagementDetailPrompt::wipePassword()
{
    if (m_password)
        m_password->clear();
}

// Tells the view whether the prompt may close with a yes. A blocked prompt refuses first, a
// classification needs a real change, a plain confirmation has nothing more to check, and the
// vendor form validates its fields.
bool ManagementDetailPrompt::confirm()
{
    if (!allowed())
        return false;
    if (m_classification)
        return saveEnabled();
    if (!m_vendor)
        return true;
    // Both fields are validated before the results are combined. Joining the two calls with &&
    // would skip the password check whenever the reason is wrong, and the user would learn of the
    // errors one at a time.
    const bool reasonOk = m_reason->validate();
    const bool passwordOk = !m_passwordShown || m_password->validate();
    return reasonOk && passwordOk;
}

// Gives an invalid variant for an index outside the list or a blocked prompt. pickRecordOption()
// reads an invalid answer as no choice, so nothing is written.
QVariant ManagementDetailPrompt::choose(int index) const
{
    if (index < 0 || index >= m_options.size() || !allowed())
        return {};
    return m_options.at(index).value;
}

// The detail.

QVariant ManagementMessageRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::UserRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> ManagementMessageRows::roleNames() const
{
    return {{Qt::UserRole, "row"}};
}

// Brings the model to the new rows while keeping the common beginning, so the delegates of
// unchanged rows survive. From a, b, c to a, b, d the first two match, row 2 is removed and d is
// inserted at row 2. Rows past the first difference are rebuilt even if they are equal, so a row
// added at the front replaces the whole list.
void ManagementMessageRows::sync(const QVariantList &rows)
{
    qsizetype same = 0;
    while (same < rows.size() && same < m_rows.size() && rows.at(same) == m_rows.at(same))
        ++same;
    // Equal lists emit nothing. changedNow() calls this on every state change, so most other
    // changes leave the message list alone.
    if (same == rows.size() && same == m_rows.size())
        return;
    if (same < m_rows.size()) {
        // The last index is inclusive, and Qt requires the begin call before the rows change and
        // the end call after it. Removal and insertion are announced separately, since a view must
        // not see a row replaced in silence.
        beginRemoveRows({}, int(same), int(m_rows.size() - 1));
        m_rows.erase(m_rows.begin() + same, m_rows.end());
        endRemoveRows();
    }
    if (same < rows.size()) {
        beginInsertRows({}, int(same), int(rows.size() - 1));
        m_rows.append(rows.mid(same));
        endInsertRows();
    }
    emit countChanged();
}

ManagementDetailState::ManagementDetailState(QObject *parent)
    : ScreenState(parent), m_messageRows(new ManagementMessageRows(this)), m_noteRows(new ManagementMessageRows(this))
{
}

ManagementDetailState::~ManagementDetailState()
{
    m_shown = false;
}

void ManagementDetailState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

// Ignored once the page is watching. The session, module, record id, status options, first section
// and callback together define what the page shows, and reads and owner checks use them without
// expecting them to change.
void ManagementDetailState::setSession(AuthSessionPtr session)
{
    if (watching())
        return;
    m_session = std::move(session);
    emit changed();
}

// A number that matches no module leaves the current one in place.
void ManagementDetailState::setModuleValue(int value)
{
    if (const std::optional<ManagementModule> module = managementModuleFromInt(value))
        setModule(*module);
}

void ManagementDetailState::setModule(ManagementModule module)
{
    if (watching())
        return;
    m_module = module;
    emit changed();
}

void ManagementDetailState::setRecordId(qint64 id)
{
    if (watching())
        return;
    m_recordId = id;
    emit changed();
}

void ManagementDetailState::setStatusOptionsValue(const QVariant &value)
{
    setStatusOptions(value.value<QList<ManagementChoice>>());
}

void ManagementDetailState::setStatusOptions(QList<ManagementChoice> options)
{
    if (watching())
        return;
    m_statusOptions = std::move(options);
    emit changed();
}

// Sets the first section and the one on show together. The accepted range ends at bank, so a
// section placed after bank in the enumeration would be refused here and in selectSection().
void ManagementDetailState::setInitialSection(int section)
{
    if (watching() || section < 0 || section > int(ManagementOfficerSection::bank))
        return;
    m_initialSection = ManagementOfficerSection(section);
    m_section = m_initialSection;
    emit changed();
}

// The callback travels inside a small wrapper type because it comes through a QVariant property. A
// variant of another type yields a default wrapper.
void ManagementDetailState::setChangeCallbackValue(const QVariant &value)
{
    setOnChanged(value.value<ManagementDetailChanged>().run);
}

void ManagementDetailState::setOnChanged(std::function<void()> onChanged)
{
    if (watching())
        return;
    m_onChanged = std::move(onChanged);
}

void ManagementDetailState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // These are the values rebuild() compares against. Setting m_wasOffline to the present state
    // keeps a later rebuild from taking the starting connection for a change.
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_lastSession = c.read(currentSessionProvider);
    m_offline = knownOffline(c.read(connectivityProvider));
    m_wasOffline = m_offline;
    // Back on top of the navigator: a move of the revision meanwhile reads again.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementDetailState::started()
{
    // rebuild() may already have begun the first read, and m_started then prevents a second one. A
    // support request opened offline is not read here; it waits for the connection.
    if (!m_started && supportOnline() && !m_sessionChanged)
        fetch();
}

void ManagementDetailState::containerGone()
{
    // From here on canUseDetail() is false, and answers of reads, polls and writes still on their
    // way are dropped when they arrive.
    m_shown = false;
}

// Compares the scope of the sessions, not the pointers, so a new session object with the same
// scope still owns the page. Once m_sessionChanged is set the answer stays false, and so does the
// answer for no session.
bool ManagementDetailState::sameDetailOwner(const AuthSessionPtr &session) const
{
    return !m_sessionChanged && session && sameWorkerScope(m_session, session);
}

bool ManagementDetailState::sameOwnerNow() const
{
    return providers() && sameDetailOwner(providers()->read(currentSessionProvider));
}

// Only support requests depend on the connection here. For the other modules this is true even
// while offline.
bool ManagementDetailState::supportOnline() const
{
    return !support() || !m_offline;
}

// Gives -1 without a container. That value cannot open the way by matching a caller's -1, since
// canUseDetail() also needs sameOwnerNow(), which is false without a container.
qint64 ManagementDetailState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

// The common gate for opening linked pages and for writing. The caller passes the revision it
// started from: a dialog opened at revision 4 is refused once the revision is 5, even though the
// page itself may have moved on to 5 by then.
bool ManagementDetailState::canUseDetail(qint64 revision) const
{
    return m_shown && supportOnline() && !m_accessFailure && revision == readRevision() && sameOwnerNow();
}

void ManagementDetailState::invalidateAccess()
{
    if (providers())
        providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
}

// State changes on the page are published through here. An open prompt is refreshed first so that
// it judges again whether it is still allowed, and both row models are brought up to date before
// the signal, so the view does not combine a new body with old messages.
void ManagementDetailState::changedNow()
{
    if (m_prompt)
        m_prompt->refresh();
    // Only a record on show has rows; a loading or failed read shows none.
    const bool shown = body() == Body::Record;
    m_messageRows->sync(shown ? messages() : QVariantList());
    m_noteRows->sync(shown ? notes() : QVariantList());
    emit changed();
}

void ManagementDetailState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    // The pointer comparison just skips unchanged sessions; whether the new one still owns the
    // page is decided by its scope below.
    if (session != m_lastSession) {
        m_lastSession = session;
        // For good, even if the page's own account comes back.
        if (!m_sessionChanged && !sameDetailOwner(session)) {
            m_sessionChanged = true;
            // A new serial orphans any read or poll on its way. Its answer will be dropped without
            // clearing m_loading, so that has to be done here.
            ++m_serial;
            m_loading = false;
        }
    }
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // Stores the new state and keeps the previous one for the comparison below, so each connection
    // change is acted on once.
    const std::optional<bool> wasOffline = std::exchange(m_wasOffline, offline);
    bool ticked = false;
    if (support()) {
        const qint64 tick = w.watch(supportDetailRefreshProvider);
        // The first value seen is a baseline and does not count as a tick. Without that, opening a
        // request would start a refresh right after its first read.
        ticked = m_refreshTick && *m_refreshTick != tick;
        m_refreshTick = tick;
    }
    m_offline = offline;
    if (m_sessionChanged || !m_shown) {
        changedNow();
        return;
    }
    const bool current = managementPageOnTop(this);
    if (wasOffline && *wasOffline != offline) {
        if (support() && offline) {
            // The request is not shown offline, and what it was read under no longer counts.
            m_accessFailure.reset();
            ++m_serial;
            // Marks the request as unread, so the check further down reads it again once the
            // connection is back and the page is on top, even if the revision has not moved.
            m_started = false;
            m_loading = false;
            m_error = nullptr;
            m_item.reset();
            changedNow();
            invalidateAccess();
            return;
        }
        // Back online, the page adopts the present revision and clears m_started, which forces the
        // read below. A page under another one skips this and compares revisions when it is on top
        // again.
        if (!offline && current) {
            m_accessRevision = revision;
            m_started = false;
        }
    }
    // The new revision is adopted just when the page can read under it. If it moves from 7 to 8
    // while another page is on top, m_accessRevision stays 7; coming back triggers a rebuild, 8
    // differs from 7, and the record is read. Clearing m_accessFailure also lifts a block that
    // belonged to the old revision.
    if (current && readable() && (revision != m_accessRevision || !m_started)) {
        m_accessRevision = revision;
        m_accessFailure.reset();
        fetch();
        return;
    }
    // Reached just when no full read was needed, so a tick does not start a poll next to a fetch
    // that was begun by the same rebuild.
    if (ticked)
        refreshOpenSupport();
    changedNow();
}

// Stricter than canUseDetail(): the page must also be on top, resumed and free of a running write.
// It is asked before a poll starts and again when the answer arrives, so a poll that overlaps a
// write cannot put the older record back.
bool ManagementDetailState::canRefreshOpenSupport(qint64 revision) const
{
    return m_shown && !m_busy && !m_accessFailure && revision == readRevision() && !m_offline && managementPageOnTop(this)
        && resumed() && sameOwnerNow();
}

// Skipped while any support read or poll is in flight. The tick is then dropped, not queued, and
// the next one tries again. There must also be a record on show, because a poll updates it and
// does not replace a loading or failed view.
void ManagementDetailState::refreshOpenSupport()
{
    if (!support() || m_supportFetchesInFlight != 0 || !m_item || !canRefreshOpenSupport(m_accessRevision) || !container())
        return;
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    // A poll borrows the current serial where fetch() takes a new one, so any fetch started
    // meanwhile wins. The task is not awaited: a QCoro task starts at once and runs on after its
    // handle is dropped.
    poll(m_serial, m_accessRevision, api);
}

QCoro::Task<> ManagementDetailState::poll(quint64 serial, qint64 revision, ErpManagementApiPtr api)
{
    QPointer<ManagementDetailState> self(this);
    ++m_supportFetchesInFlight;
    std::optional<ManagementItem> item;
    std::optional<ApiFailure> failure;
    try {
        item = co_await api->pollSupportDetail(m_session, m_recordId);
    } catch (const ApiFailure &f) {
        // Just an ApiFailure is kept. Any other exception leaves both results empty, and the poll
        // ends below without touching the record.
        failure = f;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Lowered before the test for a stale answer. If a dropped poll left the counter raised,
    // refreshOpenSupport() would refuse every later tick.
    --self->m_supportFetchesInFlight;
    // Lost against any read, reload or write started meanwhile.
    if (self->m_serial != serial || !self->canRefreshOpenSupport(revision))
        co_return;
    // An answer for another request is not shown. It becomes a 403 failure and goes through the
    // same access test as a refusal by the server.
    if (item && item->id != self->m_recordId)
        failure = ApiFailure(QStringLiteral("ERP trả về yêu cầu hỗ trợ khác."), 403);
    if (failure) {
        // A denial replaces the record with the blocked view. Other failures of a poll are
        // ignored, because the record on show is still usable and the next tick tries again.
        if (isManagementAccessDenied(*failure)) {
            self->m_accessFailure = failure;
            self->changedNow();
        }
        co_return;
    }
    if (!item)
        co_return;
    // In place: no loading view, and the same read stays the shown one.
    self->m_error = nullptr;
    self->m_item = std::move(item);
    self->changedNow();
}

// Serves as the retry and as the refresh after a write. It clears a denial before reading, but
// does nothing for a changed account or for a support request offline.
void ManagementDetailState::reload()
{
    if (!m_shown || !supportOnline() || !sameOwnerNow())
        return;
    m_accessFailure.reset();
    fetch();
}

// Starts a read and returns at once. The old record stays in m_item until the answer replaces it,
// hidden by m_loading. With passive set the record is fetched by the poll call, which exists for
// support requests.
void ManagementDetailState::fetch(bool passive)
{
    if (!container() || !m_session)
        return;
    m_started = true;
    m_loading = true;
    m_error = nullptr;
    ++m_reads;
    // Taking a new serial makes every earlier read and poll stale, so of two reads that finish out
    // of order the older one cannot overwrite the newer.
    const quint64 serial = ++m_serial;
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    // The loading state is published before the read begins. In the other order, a read that
    // finished immediately would be followed by an outdated notice.
    changedNow();
    read(serial, passive, api);
}

QCoro::Task<> ManagementDetailState::read(quint64 serial, bool passive, ErpManagementApiPtr api)
{
    QPointer<ManagementDetailState> self(this);
    // Decided once, before the await, so that raising and lowering the counter stay paired.
    const bool counted = support();
    if (counted)
        ++m_supportFetchesInFlight;
    std::optional<ManagementItem> item;
    std::exception_ptr error;
    try {
        if (passive)
            item = co_await api->pollSupportDetail(m_session, m_recordId);
        else
            item = co_await api->itemDetail(m_session, m_module, m_recordId);
    } catch (...) {
        // Any exception is kept, not just an ApiFailure, since each of them must end the loading
        // view and show the failed one.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (counted)
        --self->m_supportFetchesInFlight;
    // Only the newest read is shown.
    if (!self->m_shown || self->m_serial != serial)
        co_return;
    // Error and record are replaced together. After a failed read the item is empty, so the
    // previous record does not stay reachable behind the error.
    self->m_loading = false;
    self->m_error = error;
    self->m_item = std::move(item);
    self->changedNow();
}

// The order is the priority: a changed account hides everything else, then come the missing
// connection, a denial, loading, and last the outcome of the read. A denial during a poll
// therefore covers a record that is still in m_item.
ManagementDetailState::Body ManagementDetailState::body() const
{
    if (m_sessionChanged || (providers() && !sameOwnerNow()))
        return Body::SessionChanged;
    if (!readable())
        return Body::Offline;
    if (m_accessFailure)
        return Body::Blocked;
    // Having neither a record nor an error counts as loading too, which covers the time before the
    // first read has started.
    if (m_loading || (!m_item && !m_error))
        return Body::Loading;
    return m_error ? Body::Failed : Body::Record;
}

// The denial comes before the error of the read, in the same order as body(), so the text belongs
// to the view on show.
QVariant ManagementDetailState::error() const
{
    if (m_accessFailure)
        return widgets::PanelError::from(*m_accessFailure).toVariant();
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QString ManagementDetailState::title() const
{
    return managementDesign(m_module).title;
}

QString ManagementDetailState::statusText() const
{
    if (!m_item)
        return {};
    // Opened from elsewhere than its list, the record's own options name its status.
    const QString label = managementStatusLabel(m_item->status, m_statusOptions.isEmpty() ? m_item->statusOptions : m_statusOptions);
    return officer() ? managementStaffStatusLabel(label) : label;
}

QString ManagementDetailState::moduleIcon() const
{
    return managementDesign(m_module).icon;
}

QColor ManagementDetailState::accent() const
{
    return managementDesign(m_module).accent;
}

bool ManagementDetailState::logoShown() const
{
    return m_item && (m_module == ManagementModule::legalEntities || m_module == ManagementModule::companies)
        && !m_item->logoDownloadPath.isEmpty();
}

// Changes when the record, its fingerprint or the path changes. Record 12 with fingerprint ab and
// path /x gives "12|ab|/x"; a new fingerprint gives a new key even if the path stays the same.
QString ManagementDetailState::logoKey() const
{
    if (!m_item)
        return {};
    return QString::number(m_item->id) + u'|' + m_item->expectedFingerprint + u'|' + m_item->logoDownloadPath;
}

QString ManagementDetailState::menuTip() const
{
    return QStringLiteral("Thao tác ") + recordNoun(m_module);
}

// An empty label is the sign that there is no documents entry, and openDocuments() and
// noDocumentsShown() rely on it. For an officer the entry belongs to the documents section alone.
QString ManagementDetailState::documentsLabel() const
{
    if (!m_item || (officer() && m_section != ManagementOfficerSection::documents))
        return {};
    const std::optional<ManagementDocumentScope> scope = managementDetailDocumentScope(m_module, *m_item);
    return scope ? documentScope::label(*scope) : QString();
}

bool ManagementDetailState::noDocumentsShown() const
{
    return m_item && officer() && m_section == ManagementOfficerSection::documents && documentsLabel().isEmpty()
        && !m_item->canViewOfficerContracts;
}

bool ManagementDetailState::vendorShown() const
{
    return m_item && officer() && m_section == ManagementOfficerSection::profile && m_item->officerVendorReview;
}

bool ManagementDetailState::sitesShown() const
{
    return m_item && m_module == ManagementModule::companies && m_item->customerSitesAvailable;
}

bool ManagementDetailState::needsShown() const
{
    return m_item && m_module == ManagementModule::companies && m_item->recruitmentNeedsAvailable;
}

bool ManagementDetailState::requesterShown() const
{
    return m_item && support() && m_item->supportRequester;
}

QList<ManagementDetailAction> ManagementDetailState::shownActions() const
{
    // Sections exist for officers; the other modules ignore m_section. An officer's actions appear
    // on the profile section only.
    if (!m_item || (officer() && m_section != ManagementOfficerSection::profile))
        return {};
    return managementDetailActions(m_module, *m_item);
}

QVariantList ManagementDetailState::actions() const
{
    QVariantList rows;
    for (const ManagementDetailAction &action : shownActions())
        rows.push_back(QVariantMap{{QStringLiteral("key"), action.key},
                                   {QStringLiteral("label"), action.label},
                                   {QStringLiteral("icon"), action.icon},
                                   {QStringLiteral("filled"), action.filled}});
    return rows;
}

bool ManagementDetailState::noFieldsShown() const
{
    return onTab(ManagementOfficerSection::profile) && m_item->fields.isEmpty() && !isOfficerVendor(*m_item);
}

QVariantList ManagementDetailState::fields() const
{
    QVariantList rows;
    if (!m_item || (officer() && m_section != ManagementOfficerSection::profile))
        return rows;
    const QList<ManagementChoice> fields = officer() ? officerProfileFields(*m_item) : m_item->fields;
    for (const ManagementChoice &field : fields)
        rows.push_back(QVariantMap{{QStringLiteral("label"), field.label}, {QStringLiteral("value"), field.value}});
    return rows;
}

// For an officer the key includes the section: record 12 gives "12/0" on section 0 and "12/1" on
// section 1. Other records have a single body and use the id alone.
QString ManagementDetailState::bodyKey() const
{
    return officer() ? QString::number(m_recordId) + u'/' + QString::number(int(m_section)) : QString::number(m_recordId);
}

namespace {

QVariantMap messageRow(const ManagementMessage &message, bool requester)
{
    // The read mark and the attachment flag get defaults up front, so a row that returns early has
    // the same basic keys as a full one.
    QVariantMap row{{QStringLiteral("sender"), message.senderName},
                    {QStringLiteral("time"), message.createdAt ? VietnamTime::format(*message.createdAt, QStringLiteral("dd/MM/yyyy HH:mm"))
                                                               : QString()},
                    {QStringLiteral("body"), message.body},
                    {QStringLiteral("read"), QString()},
                    {QStringLiteral("attachment"), false}};
    // Rows for the requester, and internal notes, stop here: they carry no read time and no
    // attachment. openAttachment() refuses the requester as well.
    if (requester)
        return row;
    if (message.readAt)
        row[QStringLiteral("read")] = QStringLiteral("Đã đọc · ") + VietnamTime::format(*message.readAt, QStringLiteral("dd/MM/yyyy HH:mm"));
    if (const std::optional<ManagementAttachment> &a = message.attachment) {
        row[QStringLiteral("attachment")] = true;
        row[QStringLiteral("attachmentName")] = a->name.isEmpty() ? QStringLiteral("Tệp đính kèm") : a->name;
        row[QStringLiteral("attachmentIcon")] = a->isImage() ? QStringLiteral("image") : QStringLiteral("attach_file");
        // The same test as in openAttachment(), so a row that looks as if it opens does open. The
        // hint tells the user why another one does not.
        row[QStringLiteral("attachmentOpens")] = a->canPreview();
        row[QStringLiteral("attachmentHint")] = a->canPreview() ? QStringLiteral("Xem trong ứng dụng")
                                                               : QStringLiteral("Định dạng hoặc dung lượng chưa hỗ trợ xem trước.");
    }
    return row;
}

} // namespace

QVariantList managementMessageRows(const QList<ManagementMessage> &messages, bool bare)
{
    QVariantList rows;
    rows.reserve(messages.size());
    for (const ManagementMessage &message : messages)
        rows.push_back(messageRow(message, bare));
    return rows;
}

QVariantList ManagementDetailState::messages() const
{
    if (!m_item || (officer() && m_section != ManagementOfficerSection::profile))
        return {};
    return managementMessageRows(m_item->messages, support() && m_item->supportRequester);
}

// Messages can be marked as read by the operator side alone, and just when the server supplied a
// cursor above zero. markRead() repeats the test of side and cursor before it sends.
bool ManagementDetailState::markReadShown() const
{
    return m_item && support() && !m_item->supportRequester && m_item->supportReadCursor > 0 && !m_item->messages.isEmpty();
}

// The section appears when there are notes or when one may be added, so an empty section can still
// offer the first note.
bool ManagementDetailState::notesShown() const
{
    return m_item && support() && !m_item->supportRequester && (!m_item->internalNotes.isEmpty() || m_item->canAddInternalNote);
}

bool ManagementDetailState::addNoteShown() const
{
    return notesShown() && m_item->canAddInternalNote;
}

QVariantList ManagementDetailState::notes() const
{
    return notesShown() ? managementMessageRows(m_item->internalNotes, true) : QVariantList();
}

void ManagementDetailState::openAttachment(int index)
{
    // The index is the position of the message, not of the attachment. Rows are built one per
    // message, including those without a file, so the row number can be used directly.
    if (!m_item || index < 0 || index >= m_item->messages.size() || (support() && m_item->supportRequester))
        return;
    const std::optional<ManagementAttachment> &a = m_item->messages.at(index).attachment;
    if (!a || !a->canPreview())
        return;
    const QVariantMap attachment{{QStringLiteral("id"), a->id},
                                 {QStringLiteral("name"), a->name},
                                 {QStringLiteral("mimeType"), a->mimeType},
                                 {QStringLiteral("size"), a->fileSize ? QVariant(*a->fileSize) : QVariant()},
                                 {QStringLiteral("path"), a->downloadPath}};
    openLinked(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                               {{QStringLiteral("container"), QVariant::fromValue(container())},
                                {QStringLiteral("session"), QVariant::fromValue(m_session)},
                                {QStringLiteral("ownerId"), m_item->id},
                                {QStringLiteral("attachment"), attachment}},
                               QStringLiteral("management/support-attachment")));
}

// Switches the section of an officer without a new read. Fields, actions and messages depend on
// the section, so the rows are synchronised as well.
void ManagementDetailState::selectSection(int section)
{
    if (section < 0 || section > int(ManagementOfficerSection::bank) || !officer())
        return;
    m_section = ManagementOfficerSection(section);
    changedNow();
}

void ManagementDetailState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

std::optional<qint64> ManagementDetailState::additionalBranch() const
{
    if (!providers() || !m_session)
        return std::nullopt;
    return additionalManagementBranchId(providers()->read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

// Edit and reply share the editor, and attach and logo share the upload; the methods tell the
// cases apart from the record. An unknown key, or a press during a write, does nothing. The tasks
// are not awaited.
void ManagementDetailState::runAction(const QString &key)
{
    if (m_busy || !m_item)
        return;
    if (key == u"edit" || key == u"reply")
        edit();
    else if (key == u"legalStatus")
        changeLegalStatus();
    else if (key == u"customerActive")
        changeCustomerActive();
    else if (key == u"attach" || key == u"logo")
        attach();
    else if (key == u"recordStatus")
        changeRecordStatus();
    else if (key == u"supportStatus")
        changeSupportStatus();
    else if (key == u"requesterClose")
        closeRequesterSupport();
    else if (key == u"assign")
        assignSupport();
    else if (key == u"classify")
        classifySupport();
}

// Sends without asking. The lambda holds its own copies of session and record, so a reload that
// replaces m_item does not change what is sent.
void ManagementDetailState::markRead()
{
    if (!m_item || m_busy || !support() || m_item->supportRequester || m_item->supportReadCursor <= 0)
        return;
    const AuthSessionPtr session = m_session;
    const ManagementItem item = *m_item;
    saveChange([session, item](ErpManagementApiPtr api) { return api->markSupportRead(session, item); }, m_accessRevision);
}

QCoro::Task<> ManagementDetailState::changeSupportStatus()
{
    if (!m_item || m_busy || !support() || !m_item->canOperatorChangeSupportStatus())
        co_return;
    // Record and revision are copied together before the dialog opens, so the write refers to what
    // the user saw. If access moves while the dialog is open, saveChange() finds another revision
    // and sends nothing. The other actions that ask first work in the same way.
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    const QList<ManagementChoice> options = otherThan(item.statusOptions, item.status);
    const QString title = QStringLiteral("Đổi trạng thái hỗ trợ");
    const std::optional<QString> chosen = co_await pickRecordOption(title, options, revision);
    if (!self || !chosen)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const QString status = *chosen;
    const Action action = [session, item, status](ErpManagementApiPtr api) { return api->changeSupportStatus(session, item, status); };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::closeRequesterSupport()
{
    if (!m_item || m_busy || !support() || !m_item->canRequesterClose())
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    const QString title = QStringLiteral("Đóng yêu cầu hỗ trợ?");
    const QString confirmLabel = QStringLiteral("Đóng yêu cầu");
    const QString message;
    const bool confirmed = co_await confirmRecordChange(title, revision, confirmLabel, message);
    if (!self || !confirmed)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const Action action = [session, item](ErpManagementApiPtr api) {
        // A requester does not choose a status: closing sends the fixed value "done" through the
        // same call that the operator uses.
        return api->changeSupportStatus(session, item, QStringLiteral("done"));
    };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::classifySupport()
{
    if (!m_item || m_busy || !support() || m_item->supportRequester || !m_item->supportClassification)
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    // An empty text means the prompt may go on. Account and revision are tested here; saveChange()
    // adds the connection and any denial before it sends.
    auto *prompt = new ManagementDetailPrompt(QStringLiteral("Phân loại yêu cầu"), [self, revision]() -> QString {
        return self && self->sameOwnerNow() && self->readRevision() == revision ? QString() : kMoved;
    });
    prompt->setClassification(*item.supportClassification);
    prompt->setConfirmLabel(QStringLiteral("Lưu phân loại"));
    // The script engine owns the prompt after ask(), so it may be collected once the dialog
    // closes. The choices are read through this pointer, and a vanished prompt counts as no
    // answer.
    const QPointer<ManagementDetailPrompt> form(prompt);
    const char *view = "ManagementSupportClassification.qml";
    const QVariant answer = co_await ask(prompt, view, false);
    if (!self || !form || answer != QVariant(true))
        co_return;
    const AuthSessionPtr session = self->m_session;
    const QString category = form->category();
    const QString priority = form->priority();
    const Action action = [session, item, category, priority](ErpManagementApiPtr api) {
        return api->changeSupportClassification(session, item, category, priority);
    };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::assignSupport()
{
    if (!m_item || m_busy || !support() || m_item->supportRequester || !m_item->canAssign || m_item->expectedVersion < 0)
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    const QList<ManagementChoice> options = otherThan(item.assigneeOptions, QString::number(item.assigneeId));
    const QString title = QStringLiteral("Phân công hỗ trợ");
    const std::optional<QString> chosen = co_await pickRecordOption(title, options, revision);
    if (!self)
        co_return;
    // One conversion covers every way to have no usable id: a dismissed sheet becomes an empty
    // text, which does not parse, and "12a" fails too. "-1" parses but is refused as negative,
    // while "0" is sent.
    bool whole = false;
    const qint64 userId = chosen.value_or(QString()).toLongLong(&whole);
    if (!whole || userId < 0)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const Action action = [session, item, userId](ErpManagementApiPtr api) { return api->assignSupport(session, item, userId); };
    co_await self->saveChange(action, revision, false);
}

void ManagementDetailState::openMenuEntry(const QString &value)
{
    if (value == u"delete")
        deleteRecord();
}

// The linked screens: guarded only as they open, and not waited for.
void ManagementDetailState::openLinked(rt::Route route)
{
    if (!canUseDetail(m_accessRevision))
        return;
    pushManagementPage(this, std::move(route));
}

void ManagementDetailState::openDocuments()
{
    if (!m_item || documentsLabel().isEmpty())
        return;
    // The dereference relies on the check above: documentsLabel() is empty whenever this function
    // gives no scope.
    const ManagementDocumentScope scope = *managementDetailDocumentScope(m_module, *m_item);
    openLinked(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementDocumentsScreen.qml")),
                               {{QStringLiteral("container"), QVariant::fromValue(container())},
                                {QStringLiteral("session"), QVariant::fromValue(m_session)},
                                {QStringLiteral("record"), QVariant::fromValue(*m_item)},
                                {QStringLiteral("scope"), int(scope)}},
                               QStringLiteral("management/documents")));
}

void ManagementDetailState::openSites()
{
    if (sitesShown() && m_item)
        openLinked(customerSitesRoute(container(), m_session, *m_item));
}

void ManagementDetailState::openNeeds()
{
    if (needsShown() && m_item)
        openLinked(recruitmentNeedsRoute(container(), m_session, *m_item));
}

// Writes.

QCoro::Task<> ManagementDetailState::saveChange(Action action, qint64 revision, bool closeAfterSave)
{
    // Writes started from this page go through here, while the editor and the upload run on pages
    // of their own. A revision that is no longer current ends it before anything is sent. m_busy
    // is raised before the first await, so a second press cannot start a parallel write.
    if (!m_shown || m_busy || !canUseDetail(revision) || !container())
        co_return;
    QPointer<ManagementDetailState> self(this);
    m_busy = true;
    changedNow();
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<ApiFailure> failure;
    try {
        // The task is created inside the try, so an ApiFailure thrown while the request is being
        // built is handled like one from the server.
        QCoro::Task<> write = action(api);
        const ApiFailure invalid = ApiFailure::invalidResponse();
        co_await widgets::guardWrite(std::move(write), invalid);
    } catch (const ApiFailure &f) {
        failure = f;
    }
    if (!self || !self->m_shown)
        co_return;
    // Released before the outcome is judged, because the next check can leave early and the page
    // would otherwise stay locked.
    self->m_busy = false;
    if (!self->canUseDetail(revision)) {
        // The page moved on meanwhile: the outcome is dropped.
        self->changedNow();
        co_return;
    }
    if (!failure) {
        if (self->m_onChanged)
            self->m_onChanged();
        // The callback belongs to the opener and may close or destroy this page, so the pointer is
        // tested again before it is used.
        if (!self)
            co_return;
        rt::Navigator *navigator = rt::Navigator::of(self);
        const std::optional<rt::RouteId> route = rt::Navigator::routeOf(self);
        // Leaves the page just when it is the current route. With another page on top, pop() would
        // close that one; the record is then read again and the page stays.
        if (closeAfterSave && navigator && route && navigator->isCurrent(*route)) {
            self->changedNow();
            navigator->pop();
            co_return;
        }
        // A successful write makes the fingerprint and version in m_item outdated. The next action
        // must start from a freshly read record.
        self->reload();
        self->changedNow();
        co_return;
    }
    self->showSnackBar(failure->message());
    // Three kinds of failure need more than the message. A denial concerns access as a whole, so
    // the shared revision is invalidated and not just this record. Any failure outside the three
    // leaves the record as it is, ready for another try.
    if (isManagementAccessDenied(*failure)) {
        self->changedNow();
        self->invalidateAccess();
    } else if (unconfirmed(*failure)) {
        // The write may have happened: the list and the record are read again.
        if (self->m_onChanged)
            self->m_onChanged();
        if (self)
            self->reload();
    } else if (failure->statusCode() == 409) {
        // 409 is the HTTP status for a conflict: the record differs from what the write was based
        // on. It is read again here, without telling the opener, because this write changed
        // nothing.
        self->reload();
    }
    if (self)
        self->changedNow();
}

QCoro::Task<QVariant> ManagementDetailState::ask(ManagementDetailPrompt *prompt, const char *view, bool sheet)
{
    rt::Navigator *navigator = rt::Navigator::of(this);
    // Without a navigator nobody takes over the prompt, which was created without a parent, so it
    // is deleted here. The invalid result reads as a refusal for every caller.
    if (!navigator) {
        prompt->deleteLater();
        co_return QVariant();
    }
    QPointer<ManagementDetailState> self(this);
    QPointer<ManagementDetailPrompt> guard(prompt);
    // Hands the prompt to the script engine, which may collect it once the view has let go of it.
    // C++ code must not delete it after this, and must hold it through a QPointer.
    QQmlEngine::setObjectOwnership(prompt, QQmlEngine::JavaScriptOwnership);
    // Lets changedNow() refresh the open prompt, so a change of access disables it while the user
    // is still looking at it.
    m_prompt = prompt;
    rt::Route route = rt::Route::page(managementViewUrl(view), {{QStringLiteral("prompt"), QVariant::fromValue(prompt)}},
                                      QStringLiteral("management/detail-prompt"));
    QPointer<rt::Navigator> nav(navigator);
    QVariant result;
    try {
        if (sheet) {
            rt::SheetOptions options;
            options.heightFraction = 0;
            result = co_await nav->showModalBottomSheet(std::move(route), options);
        } else {
            const rt::DialogOptions options;
            result = co_await nav->showDialog(std::move(route), options);
        }
    } catch (...) {
    }
    // Cleared just if it is still this prompt; a newer one must go on receiving refreshes.
    if (self && self->m_prompt == guard)
        self->m_prompt = nullptr;
    co_return result;
}

QCoro::Task<std::optional<QString>> ManagementDetailState::pickRecordOption(QString title, QList<ManagementChoice> options,
                                                                           qint64 revision)
{
    // Account and revision are enough to open the sheet. The connection and a denial are tested
    // later by saveChange(), before anything is written.
    if (!m_shown || revision != readRevision() || !sameOwnerNow())
        co_return std::nullopt;
    QPointer<ManagementDetailState> self(this);
    auto *prompt = new ManagementDetailPrompt(std::move(title), [self, revision]() -> QString {
        // The account is tested before the revision because the two have different messages, and a
        // change of account can move the revision too.
        if (!self || !self->sameOwnerNow())
            return QStringLiteral("Phiên tài khoản đã thay đổi.");
        if (self->readRevision() != revision)
            return kMoved;
        return {};
    });
    prompt->setOptions(std::move(options));
    const char *view = "ManagementDetailOptionSheet.qml";
    const QVariant chosen = co_await ask(prompt, view, true);
    // A dismissed sheet and a choice refused by the prompt both end here as no choice. An empty
    // text, by contrast, is a valid answer and is passed on.
    if (!self || !chosen.isValid() || chosen.isNull())
        co_return std::nullopt;
    co_return chosen.toString();
}

QCoro::Task<bool> ManagementDetailState::confirmRecordChange(QString title, qint64 revision, QString confirmLabel,
                                                              QString message)
{
    // Access is tested three times: before the dialog opens, by the prompt while it is open, and
    // once more with the answer, since a yes may be given just as the access moves.
    if (!canUseDetail(revision))
        co_return false;
    QPointer<ManagementDetailState> self(this);
    auto *prompt = new ManagementDetailPrompt(std::move(title), [self, revision]() -> QString {
        return self && self->canUseDetail(revision) ? QString() : kMoved;
    });
    prompt->setConfirmLabel(std::move(confirmLabel));
    prompt->setMessage(std::move(message));
    const char *view = "ManagementDetailConfirm.qml";
    const QVariant answer = co_await ask(prompt, view, false);
    co_return self && answer == QVariant(true) && self->canUseDetail(revision);
}

QCoro::Task<> ManagementDetailState::edit(bool internalNote)
{
    if (!m_item || !canUseDetail(m_accessRevision))
        co_return;
    const ManagementItem item = *m_item;
    // An internal note needs a support request and the right to add one. A reply needs the right
    // of the side the user is on. For any other module the second branch is false, so a plain edit
    // passes without a further test.
    if (internalNote ? !support() || !item.canAddInternalNote
                     : support() && !(item.supportRequester ? item.canRequesterReply : item.canReply))
        co_return;
    QPointer<ManagementDetailState> self(this);
    // Support requests carry no additional branch, and attach() keeps to the same rule. For other
    // records the branch is fixed when the editor opens.
    const std::optional<qint64> branch = support() ? std::nullopt : additionalBranch();
    ManagementEditorOptions options = managementEditOptions(m_module, item, branch, internalNote);
    const QPointer<rt::ContainerHandle> handle(container());
    const AuthSessionPtr session = m_session;
    const bool saved = co_await openManagementEditor(this, handle, session, options);
    // The awaited page may have stayed open for a long time, so what follows is decided with the
    // present state of this page and not with what it was at the start.
    if (self)
        self->afterAwaitedPage(saved);
}

QCoro::Task<> ManagementDetailState::changeRecordStatus()
{
    if (!m_item || m_busy)
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    const QList<ManagementChoice> options = otherThan(item.statusOptions, item.status);
    // Named, not temporaries: the compiler mishandles temporaries that span an await.
    const QString title = QStringLiteral("Đổi trạng thái ") + recordNoun(m_module);
    const std::optional<QString> chosen = co_await pickRecordOption(title, options, revision);
    if (!self || !chosen)
        co_return;
    std::optional<QString> date;
    std::optional<QString> reason;
    // An officer's resignation needs a date and a reason from a second dialog, and cancelling that
    // one abandons the whole change. For any other status both stay unset. The revision dates from
    // before the first dialog, so it covers both.
    if (self->officer() && *chosen == u"resigned") {
        const QPointer<rt::ContainerHandle> handle(self->container());
        const AuthSessionPtr owner = self->m_session;
        const std::optional<ManagementResignation> resignation
            = co_await openResignationDialog(self.data(), handle, owner, item.canScheduleOfficerAccountLock);
        if (!self || !resignation)
            co_return;
        date = resignation->date;
        reason = resignation->reason;
    }
    const AuthSessionPtr session = self->m_session;
    const ManagementModule module = self->m_module;
    const QString status = *chosen;
    const Action action = [session, module, item, status, date, reason](ErpManagementApiPtr api) {
        return api->changeRecordStatus(session, module, item, status, date, reason);
    };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::changeLegalStatus()
{
    if (!m_item || m_busy || m_item->expectedFingerprint.isEmpty())
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    // The direction comes from the copied record, so title and request agree: an active entity
    // gives false, the title asks about locking, and false is sent.
    const bool activate = item.status == u"inactive";
    QPointer<ManagementDetailState> self(this);
    const QString title = activate ? QStringLiteral("Bật pháp nhân?") : QStringLiteral("Tạm khóa pháp nhân?");
    const QString confirmLabel = QStringLiteral("Xác nhận");
    const QString message;
    const bool confirmed = co_await confirmRecordChange(title, revision, confirmLabel, message);
    if (!self || !confirmed)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const Action action = [session, item, activate](ErpManagementApiPtr api) { return api->changeLegalStatus(session, item, activate); };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::changeCustomerActive()
{
    if (!m_item || m_busy || !m_item->canSetActive || !m_item->active)
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    // This is the state before the change, and the request sends its opposite. Copying it out also
    // keeps the optional from being read again after the dialog.
    const bool active = *item.active;
    QPointer<ManagementDetailState> self(this);
    const QString title = active ? QStringLiteral("Tạm khóa khách hàng?") : QStringLiteral("Bật khách hàng?");
    const QString confirmLabel = QStringLiteral("Xác nhận");
    const QString message;
    const bool confirmed = co_await confirmRecordChange(title, revision, confirmLabel, message);
    if (!self || !confirmed)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const Action action = [session, item, active](ErpManagementApiPtr api) { return api->setCustomerActive(session, item, !active); };
    co_await self->saveChange(action, revision, false);
}

QCoro::Task<> ManagementDetailState::deleteRecord()
{
    // The menu entry may be older than the record, so the right to delete is tested again here.
    // The text for support differs because a request is hidden from the list.
    if (!m_item || m_busy || !canDeleteManagementRecord(m_module, *m_item) || !isRecordDetailModule(m_module))
        co_return;
    const ManagementItem item = *m_item;
    const qint64 revision = m_accessRevision;
    const QString label = managementDeleteLabel(m_module);
    const QString message = support()
        ? QStringLiteral("Yêu cầu đã đóng sẽ được ẩn khỏi danh sách. Lịch sử vẫn được lưu để đối soát.")
        : QStringLiteral("Thao tác này sẽ xóa mềm ") + recordNoun(m_module) + QStringLiteral(" khỏi danh sách và giữ lại lịch sử.");
    QPointer<ManagementDetailState> self(this);
    const QString title = label + u'?';
    const bool confirmed = co_await confirmRecordChange(title, revision, label, message);
    if (!self || !confirmed)
        co_return;
    const AuthSessionPtr session = self->m_session;
    const ManagementModule module = self->m_module;
    const Action action = [session, module, item](ErpManagementApiPtr api) { return api->deleteRecord(session, module, item); };
    // The one write that asks to close the page on success, since the record it shows has left the
    // list.
    co_await self->saveChange(action, revision, true);
}

QCoro::Task<> ManagementDetailState::approveOfficerVendor()
{
    if (!m_item || !m_item->officerVendorReview || m_busy || !canUseDetail(m_accessRevision))
        co_return;
    const ManagementItem item = *m_item;
    // Copied out after the check above has shown that a review exists. A reload during the dialog
    // may replace m_item by a record without one.
    const ManagementOfficerVendorReview review = *item.officerVendorReview;
    const qint64 revision = m_accessRevision;
    QPointer<ManagementDetailState> self(this);
    auto *prompt = new ManagementDetailPrompt(QStringLiteral("Duyệt hồ sơ Vendor"), [self, revision]() -> QString {
        return self && self->canUseDetail(revision) ? QString() : QStringLiteral("Quyền truy cập đã thay đổi. Hãy mở lại hồ sơ.");
    });
    // The title is always listed; the proposed name and the organisation appear just when they are
    // known, so the form shows one to three lines.
    QStringList lines{item.title};
    if (!review.proposedName.isEmpty())
        lines.push_back(QStringLiteral("Tên đề nghị: ") + review.proposedName);
    if (!review.organizationName.isEmpty())
        lines.push_back(QStringLiteral("Tổ chức: ") + review.organizationName);
    prompt->setVendorForm(lines, review.requiresPassword);
    prompt->setConfirmLabel(QStringLiteral("Xác nhận duyệt"));
    const QPointer<ManagementDetailPrompt> form(prompt);
    const char *view = "ManagementVendorApproval.qml";
    const QVariant answer = co_await ask(prompt, view, false);
    // The password lives only in the form and in this one request.
    QString password = form ? form->password()->text() : QString();
    const QString reason = form ? form->reason()->text() : QString();
    // Wiped whatever the answer was, so a cancelled approval does not leave the password in a
    // prompt that waits to be collected.
    if (form)
        form->wipePassword();
    if (self && form && answer == QVariant(true) && self->canUseDetail(revision)) {
        const AuthSessionPtr session = self->m_session;
        // An Action is a copyable function, and a password captured by value would be copied with
        // it. The shared pointer leaves one text for all copies, which the call empties as it
        // sends.
        auto shared = std::make_shared<QString>(std::move(password));
        password = QString();
        const Action action = [session, item, shared, reason](ErpManagementApiPtr api) {
            return api->approveOfficerVendor(session, item, std::exchange(*shared, QString()), reason);
        };
        co_await self->saveChange(action, revision, false);
        // saveChange() can return without calling the action, for example when the revision has
        // moved. The password is then still in the shared text and is cleared here.
        shared->fill(u'\0');
        shared->clear();
    }
    // Matters when nothing was sent and the text is still here. After a send it has been moved
    // out, and this works on an empty string.
    password.fill(u'\0');
}

QCoro::Task<> ManagementDetailState::attach()
{
    if (!m_item || !canUseDetail(m_accessRevision))
        co_return;
    const ManagementItem item = *m_item;
    QPointer<ManagementDetailState> self(this);
    ManagementFileUploadOptions options;
    options.session = m_session;
    options.recordId = item.id;
    options.openedBranch = additionalBranch();
    // Legal entities and companies upload a logo, bound to their fingerprint and logo limit.
    // Everything else is an attachment to a support request, with its own limit and no
    // fingerprint.
    if (m_module == ManagementModule::legalEntities || m_module == ManagementModule::companies) {
        options.module = m_module;
        options.maxBytes = item.maxLogoBytes;
        options.expectedFingerprint = item.expectedFingerprint;
    } else {
        options.module = ManagementModule::support;
        options.maxBytes = item.maxAttachmentBytes;
        // Drops the branch that was set above for both cases, because support requests are not
        // tied to one.
        options.openedBranch.reset();
    }
    const QPointer<rt::ContainerHandle> handle(container());
    const bool stored = co_await openManagementFileUpload(this, handle, options);
    if (self)
        self->afterAwaitedPage(stored);
}

// Builds the route with the values the page's property setters accept. Enumerations travel as
// plain integers, and the callback is wrapped so that a QVariant can hold it. The route name
// carries the id, as in "management/detail/12", so the details of two records have different
// names.
rt::Route managementDetailRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, ManagementModule module,
                                qint64 recordId, const QList<ManagementChoice> &statusOptions,
                                ManagementOfficerSection initialSection, std::function<void()> onChanged)
{
    return rt::Route::page(managementViewUrl("ManagementDetailPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("module"), int(module)},
                            {QStringLiteral("recordId"), recordId},
                            {QStringLiteral("statusOptions"), QVariant::fromValue(statusOptions)},
                            {QStringLiteral("initialSection"), int(initialSection)},
                            {QStringLiteral("changeCallback"), QVariant::fromValue(ManagementDetailChanged{std::move(onChanged)})}},
                           QStringLiteral("management/detail/") + QString::number(recordId));
}

} // namespace vudar
