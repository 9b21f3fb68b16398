/*
 * Loads the worker list page by page and keeps it in step with the session, the access revision,
 * the search text, the status and the filters. Changes to the query go through reload to
 * startLoad, which cancels the running request and raises m_serial; load hands its answer to apply
 * if that serial is still the current one. rebuild watches the providers, loads again when the
 * page is on top under a new revision, and ends the list for good when the worker scope changes.
 * Opening a card, the editor or the reconciliation page waits for that page to close and then
 * refreshes the list.
 */
#include "features/management/workers/workers_list_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_reconciliation_grant.h"
#include "features/management/workers/worker_values.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>

namespace vudar {

namespace json = boost::json;

WorkerCard workerCard(const json::object &row)
{
    WorkerCard card;
    card.id = apiInt(row.if_contains("id"));
    card.name = workerText(row, "full_name");
    card.status = workerText(row, "status");
    card.company = workerText(row, "company_name");
    card.badge = workerText(row, "factory_badge_code");
    // A row without a factory badge shows the worker code instead, and copyBadge then copies that
    // code.
    if (card.badge.isEmpty())
        card.badge = workerText(row, "worker_code");
    card.startDate = workerDate(workerText(row, "start_date"));
    card.recruiter = workerText(row, "source_name");
    return card;
}

// The cards.

void ManagementWorkerCardModel::setCards(QList<WorkerCard> cards)
{
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
}

int ManagementWorkerCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: an item has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant ManagementWorkerCardModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkerCard &card = m_cards.at(index.row());
    const auto orDash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; };
    switch (role) {
    case IdRole:
        return card.id;
    case NameRole:
        return card.name;
    case StatusRole:
        return card.status;
    case WorkingRole:
        return card.status == u"Đang làm";
    case CompanyRole:
        return card.company.isEmpty() ? QStringLiteral("Chưa có nhà máy") : card.company;
    case BadgeRole:
        return card.badge;
    case BadgeTextRole:
        return card.badge.isEmpty() ? QStringLiteral("Chưa có mã thẻ") : QStringLiteral("Mã thẻ: ") + card.badge;
    case StartRole:
        return QStringLiteral("Vào làm: ") + orDash(card.startDate) + QStringLiteral(" · Người tuyển: ") + orDash(card.recruiter);
    case OpenableRole:
        // openCard makes the same test before it opens the detail.
        return card.id >= 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> ManagementWorkerCardModel::roleNames() const
{
    return {{IdRole, "workerId"},       {NameRole, "name"},           {StatusRole, "status"},
            {WorkingRole, "working"},   {CompanyRole, "company"},     {BadgeRole, "badge"},
            {BadgeTextRole, "badgeText"}, {StartRole, "startLine"},   {OpenableRole, "openable"}};
}

// The list.

ManagementWorkersState::ManagementWorkersState(QObject *parent) : WorkerScreenState(parent)
{
    syncChips();
}

ManagementWorkersState::~ManagementWorkersState()
{
    // Cancelling spares a request whose list is going away; the check of self in load covers an
    // answer that arrives anyway.
    m_shown = false;
    if (m_cancel)
        m_cancel->cancel();
}

void ManagementWorkersState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    m_clock = c.read(managementClockProvider);
    // Starting values for rebuild to compare with, so a first run with the same session and
    // revision is not taken for a change.
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_lastSession = c.read(currentSessionProvider);
    // Back on top of the navigator: a move of the revision meanwhile reloads.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

void ManagementWorkersState::started()
{
    // rebuild may already have started the first load; m_hasLoad keeps this from starting a
    // second.
    if (ownsScope() && !m_hasLoad)
        startLoad();
}

void ManagementWorkersState::containerGone()
{
    m_shown = false;
    m_debounce.cancel();
    if (m_cancel)
        m_cancel->cancel();
}

bool ManagementWorkersState::ownsScope() const
{
    return m_shown && !m_sessionChanged && providers() && sameWorkerScope(m_session, providers()->read(currentSessionProvider));
}

bool ManagementWorkersState::currentAccess() const
{
    // False between a move of the revision and the reload that records it, so openCard, open and
    // createWorker refuse to act on an outdated list.
    return ownsScope() && readRevision() == m_accessRevision;
}

qint64 ManagementWorkersState::readRevision() const
{
    return accessRevisionNow(providers());
}

qint64 ManagementWorkersState::readInvalidations() const
{
    return accessInvalidationsNow(providers());
}

bool ManagementWorkersState::isCurrent() const
{
    return managementPageOnTop(this);
}

void ManagementWorkersState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    if (session != m_lastSession) {
        m_lastSession = session;
        // A new session object alone does not end the list; it must also stand for another worker
        // scope.
        if (!m_sessionChanged && !sameWorkerScope(m_session, session)) {
            // For good, even if the first account comes back.
            m_sessionChanged = true;
            m_debounce.cancel();
            dropLoad();
        }
    }
    const bool scope = !m_sessionChanged && sameWorkerScope(m_session, session);
    m_current = isCurrent();
    m_grant = false;
    if (scope && isCompanyWorkspaceAdmin(*m_session)) {
        const rt::AsyncValue<bool> grant = w.watch(workerReconciliationGrant(ManagementSessionKey{m_session}));
        m_grant = !grant.isLoading() && grant.hasValue() && !grant.hasError() && grant.value();
    }
    // A revision that moves while another page covers the list is left unrecorded. Loaded at 4 and
    // moved to 5, the list loads on the next rebuild on top, because 5 still differs from 4.
    if (m_shown && scope && m_current && (!m_hasLoad || revision != m_accessRevision)) {
        m_accessRevision = revision;
        startLoad();
        return;
    }
    emit changed();
}

void ManagementWorkersState::dropLoad()
{
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    // Makes an answer already on its way stale, as load compares this number after its wait.
    ++m_serial;
    m_hasLoad = false;
    m_loading = false;
    m_answer.reset();
    m_error = nullptr;
    m_cards.setCards({});
}

void ManagementWorkersState::reload(std::optional<qint64> page)
{
    if (!ownsScope())
        return;
    // Without a page the current one is loaded again; a page below 1 becomes 1.
    if (page)
        m_page = std::max<qint64>(1, *page);
    // Recorded before loading, so that the next rebuild does not see a moved revision and load a
    // second time.
    m_accessRevision = readRevision();
    startLoad();
}

void ManagementWorkersState::startLoad()
{
    if (!container() || !m_session)
        return;
    if (m_cancel)
        m_cancel->cancel();
    const rt::CancelToken cancel;
    m_cancel = cancel;
    m_hasLoad = true;
    m_loading = true;
    m_error = nullptr;
    // Raised before changed is emitted and load begins, so earlier loads are stale by then.
    const quint64 serial = ++m_serial;
    emit changed();
    load(serial, cancel);
}

QCoro::Task<> ManagementWorkersState::load(quint64 serial, rt::CancelToken cancel)
{
    QPointer<ManagementWorkersState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    // The query is copied before the first co_await: members may change or the object may go while
    // the request runs, and the request must keep what it was started with.
    const AuthSessionPtr session = m_session;
    const qint64 page = m_page;
    const QString search = m_search;
    const QString status = m_status;
    QueryItems filters;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        filters.push_back({it.key(), it.value()});
    std::optional<json::object> answer;
    std::exception_ptr error;
    try {
        if (filters.isEmpty())
            answer = co_await api->workerPage(session, page, search, status, cancel);
        else
            answer = co_await api->workerPageFiltered(session, page, search, status, filters, cancel);
    } catch (...) {
        error = std::current_exception();
    }
    // A load that a newer one replaced, or whose screen went, shows nothing.
    if (!self || !self->m_shown || self->m_serial != serial)
        co_return;
    // Reached by the newest load alone: if a search starts load 4 while 3 is running, the answer
    // of 3 stops at the check above and leaves m_loading set for 4.
    self->m_loading = false;
    if (error) {
        self->m_error = error;
        // A failed reload does not keep the former cards; body() turns to Failed.
        self->m_answer.reset();
        self->m_cards.setCards({});
        emit self->changed();
        co_return;
    }
    self->apply(std::move(*answer));
}

void ManagementWorkersState::apply(json::object answer)
{
    QList<WorkerCard> cards;
    // These pointers lead into answer, so the cards are built before answer is moved into
    // m_answer.
    const QList<const json::object *> rows = workerRows(answer.if_contains("items"));
    cards.reserve(rows.size());
    for (const json::object *row : rows)
        cards.push_back(workerCard(*row));
    m_total = apiInt(answer.if_contains("total"));
    m_totalPages = apiInt(answer.if_contains("total_pages"), 1);
    const json::value *create = workerRecord(answer.if_contains("permissions")).if_contains("create");
    // A real JSON true is needed; a missing permission, the text "true" or the number 1 does not
    // show the create action.
    m_canCreate = create && create->is_bool() && create->get_bool();
    m_answer = std::move(answer);
    ++m_answerSerial;
    m_cards.setCards(std::move(cards));
    emit changed();
}

void ManagementWorkersState::syncChips()
{
    QList<widgets::Choice> chips;
    // The empty value stands for no choice of status and gets the label for all of them.
    for (const QString &value : {QString(), QStringLiteral("Đang làm"), QStringLiteral("Nghỉ việc")})
        chips.push_back({value, value.isEmpty() ? QStringLiteral("Tất cả") : value, value == m_status});
    auto *model = new widgets::ChoiceListModel(std::move(chips), this);
    // After the swap, model is the former list. It is deleted later rather than at once, since QML
    // may still be using it in the current event.
    std::swap(model, m_chips);
    if (model)
        model->deleteLater();
}

ManagementWorkersState::Body ManagementWorkersState::body() const
{
    // Loading is tested first, so a reload hides the earlier cards. A list without a load, as
    // after dropLoad, also shows as loading.
    if (m_loading || !m_hasLoad)
        return Body::Loading;
    if (m_error || !m_answer)
        return Body::Failed;
    return m_cards.cards().isEmpty() ? Body::Empty : Body::Cards;
}

bool ManagementWorkersState::locked() const
{
    return workerLoadLocked(m_error);
}

QVariant ManagementWorkersState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QString ManagementWorkersState::totalText() const
{
    return QString::number(m_total) + QStringLiteral(" lao động");
}

bool ManagementWorkersState::createShown() const
{
    // m_canCreate keeps the value of the last answer, so it counts just while that answer is on
    // show, not during a reload or after a failure.
    return body() == Body::Empty || body() == Body::Cards ? m_canCreate : false;
}

QString ManagementWorkersState::pageText() const
{
    return QStringLiteral("Trang ") + QString::number(m_page) + u'/' + QString::number(m_totalPages);
}

bool ManagementWorkersState::reconciliationShown() const
{
    return m_current && m_grant;
}

void ManagementWorkersState::setSearchText(const QString &text)
{
    // Cut first and trimmed after, so leading spaces count towards the length limit.
    m_typed = text.left(maxSearchLength).trimmed();
    m_debounce.cancel();
    if (!m_clock)
        return;
    QPointer<ManagementWorkersState> self(this);
    // Typed text becomes the search after a pause without further typing; a reload in the meantime
    // still uses the former m_search.
    m_debounce = m_clock->singleShot(searchPause, [self] {
        if (!self)
            return;
        self->m_search = self->m_typed;
        self->reload(1);
    });
}

void ManagementWorkersState::submitSearch(const QString &text)
{
    // Drops the waiting timer, which would otherwise load the same text a second time.
    m_debounce.cancel();
    m_typed = text.left(maxSearchLength).trimmed();
    m_search = m_typed;
    reload(1);
}

void ManagementWorkersState::chooseStatus(const QString &value)
{
    // Accepts the chip values of syncChips and ignores other text.
    if (value != QString() && value != u"Đang làm" && value != u"Nghỉ việc")
        return;
    m_status = value;
    syncChips();
    reload(1);
}

QCoro::Task<QVariant> ManagementWorkersState::push(rt::Route route)
{
    QVariant result = co_await pushManagementPage(this, std::move(route));
    co_return result;
}

QCoro::Task<> ManagementWorkersState::open(rt::Route route)
{
    if (!currentAccess())
        co_return;
    QPointer<ManagementWorkersState> self(this);
    // Lets the check after the push recognise a load that rebuild started meanwhile: with 5 noted
    // here, a load 6 still running is left alone, while a finished one is followed by a fresh
    // reload.
    const quint64 serial = m_serial;
    co_await push(std::move(route));
    // Back on top after the revision moved, the list is already loading its page again.
    if (self && self->m_shown && self->providers() && sameWorkerScope(self->m_session, self->providers()->read(currentSessionProvider))
        && !(self->m_loading && self->m_serial != serial))
        self->reload();
}

void ManagementWorkersState::openCard(int row)
{
    if (row < 0 || row >= m_cards.cards().size() || m_cards.cards().at(row).id < 1 || !currentAccess())
        return;
    open(workerDetailRoute(container(), m_session, m_cards.cards().at(row).id, false));
}

void ManagementWorkersState::copyBadge(int row)
{
    if (row < 0 || row >= m_cards.cards().size() || m_cards.cards().at(row).badge.isEmpty())
        return;
    // The bare badge goes to the clipboard, without the label that BadgeTextRole adds.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_cards.cards().at(row).badge);
    showSnackBar(QStringLiteral("Đã sao chép mã thẻ."));
}

void ManagementWorkersState::showSnackBar(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text);
}

void ManagementWorkersState::openReconciliation()
{
    if (!m_current || !providers() || !ownsScope() || !isCompanyWorkspaceAdmin(*m_session))
        return;
    // Read afresh: a grant that is loading again or went false opens nothing.
    const rt::AsyncValue<bool> grant = providers()->read(workerReconciliationGrant(ManagementSessionKey{m_session}));
    if (grant.isLoading() || !grant.hasValue() || grant.hasError() || !grant.value())
        return;
    open(workerReconciliationRoute(container(), m_session));
}

void ManagementWorkersState::create()
{
    createWorker();
}

QCoro::Task<> ManagementWorkersState::createWorker()
{
    if (!currentAccess())
        co_return;
    QPointer<ManagementWorkersState> self(this);
    // The editor's result is read as the new worker's id; closing it without one gives a value
    // that fails the test below.
    const QVariant created = co_await push(workerEditorRoute(container(), m_session, std::nullopt));
    if (!self || !self->ownsScope())
        co_return;
    bool ok = false;
    const qint64 id = created.toLongLong(&ok);
    if (ok && created.isValid() && id >= 1) {
        co_await self->push(workerDetailRoute(self->container(), self->m_session, id, true));
        if (!self || !self->m_shown)
            co_return;
    }
    // Runs after the pushed pages have closed, whether or not a worker was created.
    if (self->providers() && sameWorkerScope(self->m_session, self->providers()->read(currentSessionProvider)))
        self->reload();
}

void ManagementWorkersState::openFilters()
{
    advancedFilters();
}

QCoro::Task<> ManagementWorkersState::advancedFilters()
{
    if (!ownsScope())
        co_return;
    QPointer<ManagementWorkersState> self(this);
    // A plain return to the window moves the revision too and loses nothing chosen; an explicit
    // invalidation meanwhile drops the sheet and what it returns.
    const qint64 invalidations = readInvalidations();
    // Asked again after the request and after the sheet, as the session or the access may have
    // changed during either wait.
    const auto stillOwned = [self, invalidations] { return self && self->ownsScope() && self->readInvalidations() == invalidations; };
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    json::object options;
    try {
        options = co_await api->workerFilterOptions(m_session);
    } catch (const ApiFailure &failure) {
        if (self && self->ownsScope())
            self->showSnackBar(failure.message());
        co_return;
    } catch (...) {
        co_return;
    }
    rt::Navigator *navigator = self ? rt::Navigator::of(self) : nullptr;
    if (!navigator || !stillOwned())
        co_return;
    // The day in Vietnam, not in UTC: 18:30 UTC on 1 March is already 2 March there.
    const QString today = VietnamTime::format(self->m_clock ? self->m_clock->now() : QDateTime::currentDateTimeUtc(),
                                              QStringLiteral("yyyy-MM-dd"));
    QPointer<ManagementWorkerFilterSheet> sheet = new ManagementWorkerFilterSheet(options, self->m_filters, today);
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(managementViewUrl("ManagementWorkerFilterSheet.qml"),
                                      {{QStringLiteral("sheet"), QVariant::fromValue(sheet.data())}},
                                      QStringLiteral("management/worker-filters"));
    rt::SheetOptions sheetOptions;
    sheetOptions.heightFraction = 0;
    QVariant closed;
    try {
        closed = co_await navigator->showModalBottomSheet(std::move(route), sheetOptions);
    } catch (...) {
    }
    // Closing the sheet without confirming leaves the filters as they were. The sheet is tested
    // before its result is read, because the QML engine owns it and may have collected it.
    if (!sheet || closed != QVariant(true) || !sheet->result() || !stillOwned())
        co_return;
    self->m_filters = *sheet->result();
    // Back to page 1, because the old page number may lie beyond the end of the newly filtered
    // list.
    self->reload(1);
}

} // namespace vudar
