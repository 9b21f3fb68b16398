/*
 * Runs a customer's site list and the editor for one site. Edits and hides note a Moment, the
 * access generation and revision at the time of asking, and mutate refuses to write once either
 * has moved. Reads are told apart by their own generation, so a late answer cannot replace a newer
 * list. A successful write brings the new list with it, while a doubtful one leads to a fresh
 * read. A change of branch or session ends the page for good; a loss of connection only drops the
 * list and what was open on it.
 */
#include "features/management/customers/customer_sites_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

namespace vudar {

// The editor.

CustomerSiteEditor::CustomerSiteEditor(const std::optional<ManagementCustomerSite> &site, std::function<bool()> allowed,
                                       std::function<void(Result)> onSaved, QObject *parent)
    : QObject(parent),
      m_adding(!site),
      m_allowed(std::move(allowed)),
      m_onSaved(std::move(onSaved)),
      m_active(site ? site->isActive : true),
      m_primary(site ? site->isDefault : false)
{
    // Fields are made in the order of customerSiteFields, and fields() and save() pair the two by
    // index. The object name carries the key for field().
    for (const CustomerSiteField &spec : customerSiteFields) {
        auto *field = new widgets::FormField(this);
        field->setObjectName(spec.key);
        if (site)
            field->setText(site->fields.value(spec.key).left(spec.limit));
        if (spec.mandatory) {
            // The message is built here and copied into the validator, which then needs nothing
            // from the editor. Blanks alone count as empty.
            const QString message = QStringLiteral("Cần nhập ") + spec.label.toLower() + u'.';
            field->setValidator([message](const QString &text) -> std::optional<QString> {
                if (text.trimmed().isEmpty())
                    return message;
                return std::nullopt;
            });
        }
        m_fields.push_back(field);
    }
}

QVariantList CustomerSiteEditor::fields() const
{
    QVariantList out;
    for (qsizetype i = 0; i < customerSiteFields.size(); ++i) {
        const CustomerSiteField &spec = customerSiteFields.at(i);
        out.push_back(QVariantMap{{QStringLiteral("key"), spec.key},
                                  {QStringLiteral("label"), spec.label},
                                  {QStringLiteral("limit"), spec.limit},
                                  {QStringLiteral("lines"), spec.key == u"notes" ? 3 : 1},
                                  {QStringLiteral("phone"), spec.key == u"contact_phone"},
                                  {QStringLiteral("field"), QVariant::fromValue(m_fields.at(i))}});
    }
    return out;
}

widgets::FormField *CustomerSiteEditor::field(const QString &key) const
{
    // Gives null for a key that is not among the site fields.
    for (widgets::FormField *field : m_fields) {
        if (field->objectName() == key)
            return field;
    }
    return nullptr;
}

// Pausing also clears the default mark, and resuming does not bring it back: a default site that
// is paused and resumed ends up active but not default.
void CustomerSiteEditor::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // A paused site cannot be the default one.
    if (!active)
        m_primary = false;
    emit changed();
}

void CustomerSiteEditor::setPrimary(bool primary)
{
    // While the site is paused the mark cannot be set, which keeps the rule of setActive from this
    // side.
    if (!m_active || m_primary == primary)
        return;
    m_primary = primary;
    emit changed();
}

void CustomerSiteEditor::save()
{
    // Asked again at the moment of saving, because access, connection or the site itself may have
    // moved while the editor was open.
    if (!m_allowed())
        return;
    // validate() stands left of the && on purpose: the other way round, the first bad field would
    // stop the rest from being checked.
    bool valid = true;
    for (widgets::FormField *field : m_fields)
        valid = field->validate() && valid;
    if (!valid)
        return;
    Result result{m_active, m_primary, {}};
    // All six keys, an empty text for an empty field.
    for (qsizetype i = 0; i < customerSiteFields.size(); ++i) {
        const CustomerSiteField &spec = customerSiteFields.at(i);
        result.values.insert(spec.key, m_fields.at(i)->text().left(spec.limit).trimmed());
    }
    // Must stay the last step: the page's handler closes this editor from inside the call.
    m_onSaved(std::move(result));
}

// The page.

CustomerSitesState::CustomerSitesState(QObject *parent) : ScreenState(parent) {}

CustomerSitesState::~CustomerSitesState()
{
    cancelRead();
}

void CustomerSitesState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void CustomerSitesState::setCustomerId(qint64 id)
{
    if (watching() || m_customerId == id)
        return;
    m_customerId = id;
    emit changed();
}

void CustomerSitesState::setCustomerTitle(const QString &title)
{
    if (watching() || m_customerTitle == title)
        return;
    m_customerTitle = title;
    emit changed();
}

void CustomerSitesState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // The branch the page belongs to from now on; pageBranch() gives the present one to compare
    // with it.
    m_openedBranch = additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

void CustomerSitesState::containerGone()
{
    m_shown = false;
    cancelRead();
}

std::optional<qint64> CustomerSitesState::pageBranch() const
{
    // Without a container there is nothing to compare with, so the opened branch is given and no
    // change is seen. sameOwner() is false then in any case.
    if (!providers())
        return m_openedBranch;
    return additionalManagementBranchId(providers()->read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

AuthSessionPtr CustomerSitesState::currentSession() const
{
    return providers() ? providers()->read(currentSessionProvider) : nullptr;
}

bool CustomerSitesState::sameOwner() const
{
    // The two flags remember a change that has since been undone; the live comparisons catch one
    // that rebuild has not handled yet.
    return m_shown && providers() && !m_sessionChanged && !m_branchChanged && pageBranch() == m_openedBranch
        && sameWorkerScope(m_session, currentSession());
}

bool CustomerSitesState::online() const
{
    // Only a delivered true counts: no value yet is offline here.
    if (!providers())
        return false;
    const rt::AsyncValue<bool> connectivity = providers()->read(connectivityProvider);
    return connectivity.hasData() && connectivity.value();
}

qint64 CustomerSitesState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

// No site stands for adding one, which needs only canEdit. An existing site must still be in the
// list with the same fingerprint: if the editor was opened on "a1" and the list now has "b2", the
// answer is no.
bool CustomerSitesState::siteGranted(const std::optional<ManagementCustomerSite> &site) const
{
    if (!m_sites || !m_sites->canEdit)
        return false;
    if (!site)
        return true;
    if (site->expectedFingerprint.isEmpty())
        return false;
    return std::any_of(m_sites->sites.cbegin(), m_sites->sites.cend(), [&site](const ManagementCustomerSite &item) {
        return item.id == site->id && item.expectedFingerprint == site->expectedFingerprint;
    });
}

bool CustomerSitesState::current(Moment moment) const
{
    // The generation catches what the revision misses. An editor opened at generation 4 finds 5
    // after the connection was lost and regained, and cannot save although the revision is the
    // same.
    return sameOwner() && online() && moment.generation == m_accessGeneration && moment.revision == readRevision();
}

void CustomerSitesState::cancelRead()
{
    // Counted up even when no read is running. A read that began at 7 and answers after this finds
    // 8 and leaves the list alone.
    ++m_readGeneration;
    if (m_readToken)
        m_readToken->cancel();
    m_readToken.reset();
}

void CustomerSitesState::dropList()
{
    cancelRead();
    m_sites.reset();
    m_failure.reset();
}

void CustomerSitesState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    // The value is not used: watching makes rebuild run when the selection changes, and
    // pageBranch() then works out the branch.
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const rt::AsyncValue<bool> connectivity = w.watch(connectivityProvider);
    const bool isOnline = connectivity.hasData() && connectivity.value();

    if (!m_branchChanged && pageBranch() != m_openedBranch) {
        m_branchChanged = true;
        dropList();
    }
    if (!m_sessionChanged && !sameWorkerScope(m_session, session)) {
        m_sessionChanged = true;
        dropList();
    }
    // Both are empty on the first run, so the first values count as no change and cause no reload.
    const std::optional<qint64> lastRevision = std::exchange(m_lastRevision, revision);
    const std::optional<bool> lastOnline = std::exchange(m_lastOnline, isOnline);
    // Gathered in one flag, so that a new revision and a return online in the same run lead to one
    // read.
    bool reload = false;
    if (lastRevision && *lastRevision != revision) {
        ++m_accessGeneration;
        reload = true;
    }
    if (lastOnline && *lastOnline != isOnline) {
        if (isOnline) {
            reload = true;
        } else {
            // Going offline ends each open edit or hide, even if the connection comes back before
            // it is answered.
            ++m_accessGeneration;
            dropList();
        }
    }
    if (reload)
        load();
    emit changed();
    // What the editor may do hangs on this page's state through its allowed callback, so it has to
    // be told as well.
    if (m_editor)
        emit m_editor->changed();
}

void CustomerSitesState::load()
{
    if (!sameOwner() || !online())
        return;
    read();
}

QCoro::Task<> CustomerSitesState::read()
{
    cancelRead();
    // Taken after cancelRead has counted up, so this number belongs to this read alone.
    const qint64 generation = m_readGeneration;
    const rt::CancelToken token;
    m_readToken = token;
    m_sites.reset();
    m_failure.reset();
    ++m_reads;
    emit changed();
    QPointer<CustomerSitesState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<ManagementCustomerSites> answer;
    std::optional<ApiFailure> failure;
    try {
        answer = co_await api->customerSites(m_session, m_customerId, token);
    } catch (const ApiFailure &f) {
        // A cancelled read, caught below, leaves neither answer nor failure and goes on to the
        // shared ending, where it changes no list.
        failure = f;
    } catch (const rt::CancelledException &) {
    } catch (...) {
        failure = ApiFailure::invalidResponse();
    }
    if (!self)
        co_return;
    // An answer is used only if the page still has its owner and connection and no later
    // cancelRead has run.
    const bool fresh = self->sameOwner() && self->online() && self->m_readGeneration == generation;
    if (fresh && answer)
        self->m_sites = std::move(answer);
    else if (fresh && failure)
        self->m_failure = std::move(failure);
    // Only its own token is released; a newer read may have put another one there by now, and that
    // must stay.
    if (self->m_readToken && *self->m_readToken == token)
        self->m_readToken.reset();
    emit self->changed();
}

void CustomerSitesState::editSite(int index)
{
    if (m_sites && index >= 0 && index < m_sites->sites.size())
        edit(m_sites->sites.at(index));
}

void CustomerSitesState::edit(std::optional<ManagementCustomerSite> site)
{
    // One editor at a time, and none while a write runs.
    if (!sameOwner() || !online() || m_busy || !siteGranted(site) || m_editor)
        return;
    // Fixed when the editor opens and not when it saves, so that anything that moved in between
    // blocks the save.
    const Moment moment{m_accessGeneration, readRevision()};
    QPointer<CustomerSitesState> self(this);
    // Holds the site by value and the page weakly: the list it came from may be replaced while the
    // editor is open.
    auto allowed = [self, moment, site] { return self && self->current(moment) && self->siteGranted(site); };
    auto saved = [self, moment, site](CustomerSiteEditor::Result result) {
        if (!self)
            return;
        self->closeEditor();
        const qint64 companyId = self->m_customerId;
        const AuthSessionPtr session = self->m_session;
        // The operation works on copies of session, id, values and site, and never reaches back
        // into the page. mutate checks the moment again before calling it.
        self->mutate(moment, site, [session, companyId, result, site](ErpManagementApi &api) {
            return api.saveCustomerSite(session, companyId, result.active, site, result.primary, result.values);
        });
    };
    m_editor = new CustomerSiteEditor(site, std::move(allowed), std::move(saved), this);
    emit editorChanged();
}

void CustomerSitesState::closeEditor()
{
    if (!m_editor)
        return;
    // Deferred because this can run from within the editor's own save(); deleting at once would
    // destroy the callback that is still running.
    m_editor->deleteLater();
    m_editor = nullptr;
    emit editorChanged();
}

void CustomerSitesState::hideSite(int index)
{
    if (!m_sites || index < 0 || index >= m_sites->sites.size())
        return;
    // Copied for the dialog, as the index means nothing once the list has been replaced.
    const ManagementCustomerSite site = m_sites->sites.at(index);
    if (!sameOwner() || !online() || m_busy || !siteGranted(site) || m_hide)
        return;
    m_hide = Hide{{m_accessGeneration, readRevision()}, site};
    emit changed();
}

bool CustomerSitesState::hideAllowed() const
{
    // An open dialog loses its permission when access moves, the connection drops or the site's
    // fingerprint changes.
    return m_hide && current(m_hide->moment) && siteGranted(m_hide->site);
}

void CustomerSitesState::answerHide(bool confirmed)
{
    if (!m_hide)
        return;
    // Emptied before anything else, so a second answer does nothing. The old moment goes on to
    // mutate, which refuses if it no longer holds.
    const Hide hide = *std::exchange(m_hide, std::nullopt);
    emit changed();
    if (!confirmed)
        return;
    const qint64 companyId = m_customerId;
    const AuthSessionPtr session = m_session;
    const ManagementCustomerSite site = hide.site;
    mutate(hide.moment, site, [session, companyId, site](ErpManagementApi &api) {
        return api.deleteCustomerSite(session, companyId, site);
    });
}

// Runs one write at a time for saving and hiding alike. All arguments are by value, as they must
// last across the waits.
QCoro::Task<> CustomerSitesState::mutate(Moment moment, std::optional<ManagementCustomerSite> site, Operation operation)
{
    if (!current(moment) || m_busy || !siteGranted(site))
        co_return;
    m_busy = true;
    emit changed();
    QPointer<CustomerSitesState> self(this);
    // Held for the whole coroutine, because the operation gets only a reference to it.
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<ManagementCustomerSites> answer;
    std::optional<ApiFailure> failure;
    try {
        answer = co_await widgets::guardWrite(operation(*api));
    } catch (const ApiFailure &f) {
        failure = f;
    }
    if (!self)
        co_return;
    if (answer) {
        if (self->sameOwner() && self->online()) {
            if (self->current(moment)) {
                // The answer is the list after the write, so a read still running is stopped
                // before it can put an older one over it.
                self->cancelRead();
                self->m_sites = std::move(answer);
                self->m_failure.reset();
            } else {
                // The write went through, but access moved meanwhile; its list belongs to the old
                // moment, so a new one is read.
                co_await self->read();
            }
        }
    } else if (failure && self) {
        // A failure from a moment that has passed shows no message; the list is only read again if
        // the page still stands.
        if (!self->current(moment)) {
            if (self->sameOwner() && self->online())
                co_await self->read();
        } else {
            self->showSnackBar(failure->message());
            const std::optional<int> status = failure->statusCode();
            // An add carries no idempotency value: when its answer was lost the site may be stored
            // already, and only a fresh list tells, so that a second add does not store it twice.
            const bool addLost = !site && (!status || *status >= 500);
            // A denial only moves the access revision, which makes rebuild reload. Otherwise a
            // 409, an unverified deletion or a lost add reads again: an add that ends in 502 or
            // with no status does, while one refused with 422 keeps the list and shows its
            // message.
            if (isManagementAccessDenied(*failure))
                self->providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
            else if (status == 409 || failure->is<ManagementDeletionUnverified>() || addLost)
                co_await self->read();
        }
    }
    // Asked again because the reads above wait too, and the page may have gone during them.
    if (!self)
        co_return;
    // Cleared only after any read above has ended, so that no second write starts from a list
    // about to be replaced.
    self->m_busy = false;
    emit self->changed();
}

void CustomerSitesState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

// The order decides what is shown: a changed branch or session is final and comes first, offline
// hides an older failure, and having neither failure nor list means loading.
CustomerSitesState::Body CustomerSitesState::body() const
{
    if (m_branchChanged || (providers() && pageBranch() != m_openedBranch))
        return Body::BranchChanged;
    if (m_sessionChanged || (providers() && !sameWorkerScope(m_session, currentSession())))
        return Body::SessionChanged;
    if (!online())
        return Body::Offline;
    if (m_failure)
        return Body::Failed;
    if (!m_sites)
        return Body::Loading;
    return Body::List;
}

QVariant CustomerSitesState::error() const
{
    return m_failure ? widgets::PanelError::from(*m_failure).toVariant() : QVariant();
}

QVariantList CustomerSitesState::siteRows() const
{
    QVariantList out;
    if (!m_sites)
        return out;
    for (const ManagementCustomerSite &site : m_sites->sites) {
        QStringList lines;
        for (const CustomerSiteField &spec : customerSiteFields) {
            const QString value = site.fields.value(spec.key);
            // The site name is left out because the row shows it as its heading; empty fields give
            // no line.
            if (spec.key != u"site_name" && !value.isEmpty())
                lines.push_back(spec.label + QStringLiteral(": ") + value);
        }
        // "actions" follows the rule of siteGranted, so a site without a fingerprint offers
        // nothing that would then be refused.
        out.push_back(QVariantMap{{QStringLiteral("id"), site.id},
                                  {QStringLiteral("name"), site.name()},
                                  {QStringLiteral("state"), site.isActive ? QStringLiteral("Đang hoạt động") : QStringLiteral("Tạm dừng")},
                                  {QStringLiteral("primary"), site.isDefault},
                                  {QStringLiteral("lines"), lines},
                                  {QStringLiteral("actions"), m_sites->canEdit && !site.expectedFingerprint.isEmpty()}});
    }
    return out;
}

rt::Route customerSitesRoute(rt::ContainerHandle *container, AuthSessionPtr session, const ManagementItem &customer)
{
    // Only the customer's id and title travel with the route; the page reads the sites itself for
    // that id.
    return rt::Route::page(managementViewUrl("CustomerSitesPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(std::move(session))},
                            {QStringLiteral("customerId"), customer.id},
                            {QStringLiteral("customerTitle"), customer.title}},
                           QStringLiteral("management/customer-sites"));
}

QCoro::Task<QVariant> pushCustomerSitesPage(QObject *from, rt::ContainerHandle *container, AuthSessionPtr session,
                                            ManagementItem customer)
{
    return pushManagementPage(from, customerSitesRoute(container, std::move(session), customer));
}

} // namespace vudar
