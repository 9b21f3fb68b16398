/*
 * Runs one KPI list, of targets, rules or reconcile records: loads it, pages it, and opens the
 * editor on a row or on a new entry. A refresh clears the list and raises the generation; answers
 * that come back under an older generation are dropped. Rights are worked out again from the live
 * summary before paging, before the editor opens and once a further page arrives. The loaded rows,
 * the options and the displayed lines belong together, so showRows follows each change to them.
 */
#include "features/dashboard/kpi/kpi_config_section_state.h"

#include "core/repositories/kpi_reward_providers.h"
#include "features/dashboard/kpi/kpi_editor_state.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace json = boost::json;

// The month is the first seven characters of the query's date, "2024-05-17" giving "2024-05".
// Loading starts here, without waiting for the section to become active.
KpiConfigSectionState::KpiConfigSectionState(rt::ContainerHandle *handle, KpiConfigKind kind, KpiRewardQuery query,
                                             KpiOwner owner, bool canManage, bool canResolve, QObject *parent)
    : QObject(parent), m_kind(kind), m_owner(std::move(owner)), m_canManage(canManage), m_canResolve(canResolve),
      m_live(this, handle, query, [this] { emit changed(); }), m_handle(handle), m_month(query.date.left(7))
{
    refresh();
}

KpiConfigSectionState::~KpiConfigSectionState() = default;

// Needs an active section, an unchanged owner and a loaded summary, then the right for this kind.
// Reconcile depends on the summary's scope alone; targets and rules need canManage together with a
// granted capability.
bool KpiConfigSectionState::allowed() const
{
    if (!m_active || m_live.owner() != m_owner)
        return false;
    const std::optional<json::object> summary = m_live.loadedSummary();
    if (!summary)
        return false;
    const json::object capabilities = kpiCapabilities(*summary);
    switch (m_kind) {
    case KpiConfigKind::reconcile: {
        const std::optional<QString> scope = kpiScope(*summary);
        return scope && (*scope == u"personal" || *scope == u"team" || *scope == u"workspace" || *scope == u"branch");
    }
    case KpiConfigKind::targets:
        // Either capability is enough for targets, while rules accept only "manage".
        return m_canManage && (kpiGranted(capabilities, "manage_targets") || kpiGranted(capabilities, "manage"));
    case KpiConfigKind::rules:
        return m_canManage && kpiGranted(capabilities, "manage");
    }
    return false;
}

// Without a branch the repository is given no owner.
std::optional<KpiOwner> KpiConfigSectionState::branchOwner() const
{
    if (m_owner.branchId)
        return m_owner;
    return std::nullopt;
}

QString KpiConfigSectionState::pickerFirst() const
{
    // The month is made a full day, "2024-05" becoming "2024-05-01", because kpiDateChoice parses
    // days, not months.
    return kpiDateChoice(m_month + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).first.toString(Qt::ISODate);
}

QString KpiConfigSectionState::pickerLast() const
{
    return kpiDateChoice(m_month + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).last.toString(Qt::ISODate);
}

QString KpiConfigSectionState::pickerInitial() const
{
    return kpiDateChoice(m_month + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).initial.toString(Qt::ISODate);
}

QStringList KpiConfigSectionState::statusLabels() const
{
    QStringList labels;
    for (const QString &status : kpiReconcileStatuses())
        labels << kpiReconcileStatusLabel(status);
    return labels;
}

int KpiConfigSectionState::statusIndex() const
{
    return int(kpiReconcileStatuses().indexOf(m_status));
}

QString KpiConfigSectionState::addLabel() const
{
    switch (m_kind) {
    case KpiConfigKind::targets:
        return QStringLiteral("Đặt chỉ tiêu");
    case KpiConfigKind::rules:
        return QStringLiteral("Thêm chính sách");
    case KpiConfigKind::reconcile:
        break;
    }
    return {};
}

std::optional<qint64> KpiConfigSectionState::cursor() const
{
    // Once a further page has arrived its cursor counts even when empty; falling back to the first
    // cursor would load the same page again.
    return m_paged ? m_nextCursor : m_firstCursor;
}

void KpiConfigSectionState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit changed();
}

void KpiConfigSectionState::pickMonth(const QString &day)
{
    // Seven characters are needed for "yyyy-MM"; the day part is discarded.
    if (day.size() < 7 || !allowed())
        return;
    m_month = day.left(7);
    refresh();
}

void KpiConfigSectionState::chooseStatus(int index)
{
    if (index < 0 || index >= kpiReconcileStatuses().size())
        return;
    m_status = kpiReconcileStatuses().at(index);
    refresh();
}

void KpiConfigSectionState::refresh()
{
    // Raised before anything else so that a fetch still under way finds itself outdated and leaves
    // the new state alone.
    ++m_generation;
    m_loadingMore = false;
    m_paged = false;
    m_nextCursor.reset();
    m_firstCursor.reset();
    m_items.clear();
    m_options = {};
    m_load = Load::Loading;
    m_error = {};
    showRows();
    emit changed();
    // Comes last because the coroutine runs at once up to its first wait and must find the state
    // already reset. It is not awaited; the outcome is announced through changed().
    fetch(this, m_generation);
}

// Static, with a QPointer, because the section can be destroyed while the request is pending; self
// must be checked after each co_await before it is used.
QCoro::Task<> KpiConfigSectionState::fetch(QPointer<KpiConfigSectionState> self, int generation)
{
    // Held by value in the coroutine, so it outlives the section if that goes away during the
    // request.
    const std::optional<KpiRewardRepository> repository = self->m_live.repository();
    if (!repository)
        co_return;
    try {
        json::object answer;
        switch (self->m_kind) {
        case KpiConfigKind::targets:
            answer = co_await repository->targets(self->m_month, self->branchOwner());
            break;
        case KpiConfigKind::rules:
            answer = co_await repository->rules();
            break;
        case KpiConfigKind::reconcile:
            answer = co_await repository->reconcile(self->m_live.query(), self->m_status, self->branchOwner());
            break;
        }
        // Null is tested first, since reading the generation of a destroyed section would be
        // invalid. An outdated answer changes nothing, as the newer fetch owns the state.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_options = kpiMap(answer.if_contains("options"));
        self->m_items = kpiRows(answer.if_contains("items"));
        self->m_firstCursor = kpiId(answer.if_contains("next_cursor"));
        self->m_load = Load::Ready;
    } catch (...) {
        // The same test applies to failures: an old request's error must not replace the state of
        // a newer load.
        if (!self || self->m_generation != generation)
            co_return;
        self->m_load = Load::Failed;
        self->m_error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    self->showRows();
    emit self->changed();
}

void KpiConfigSectionState::loadMore()
{
    const std::optional<qint64> before = cursor();
    // One page at a time: a second call during loading would ask for the same cursor and add its
    // rows twice.
    if (m_loadingMore || !before || !allowed())
        return;
    m_loadingMore = true;
    emit changed();
    fetchMore(this, m_generation, *before);
}

// Appends the page of reconcile records that follows the given cursor. A failure keeps the rows
// and cursor already there, so the same page can be asked for again.
QCoro::Task<> KpiConfigSectionState::fetchMore(QPointer<KpiConfigSectionState> self, int generation, qint64 before)
{
    const std::optional<KpiRewardRepository> repository = self->m_live.repository();
    if (repository) {
        try {
            const json::object page = co_await repository->reconcile(self->m_live.query(), self->m_status,
                                                                      self->branchOwner(), QString::number(before));
            if (!self)
                co_return;
            // Rights are checked again because the owner, the summary or the active flag may have
            // changed during the wait.
            if (self->m_generation == generation && self->allowed()) {
                for (json::object &row : kpiRows(page.if_contains("items")))
                    self->m_items.push_back(std::move(row));
                self->m_paged = true;
                // A cursor that does not move down ends the paging.
                const std::optional<qint64> next = kpiId(page.if_contains("next_cursor"));
                // After asking with 40, a next cursor of 25 is kept, while 40 or 52 is dropped;
                // otherwise paging could go round for ever.
                self->m_nextCursor = next && *next < before ? next : std::nullopt;
                self->showRows();
            }
        } catch (...) {
            if (!self)
                co_return;
            if (self->m_generation == generation && self->allowed()) {
                if (rt::SnackBars *bars = rt::SnackBars::of(self))
                    bars->show(QStringLiteral("Chưa tải thêm được hồ sơ đối soát."), std::chrono::seconds(4));
            }
        }
    }
    if (!self)
        co_return;
    if (self->m_active && self->m_generation == generation) {
        self->m_loadingMore = false;
        emit self->changed();
    }
}

// Builds one line per item in the same order, so a line's index is also its index in m_items,
// which open() relies on. The options are passed along for the row texts, so they must be set
// before this runs.
void KpiConfigSectionState::showRows()
{
    QList<KpiLineModel::Line> lines;
    lines.reserve(qsizetype(m_items.size()));
    for (const json::object &item : m_items) {
        const KpiRowText text = kpiConfigRowText(m_kind, item, m_options);
        lines.append({text.title, text.subtitle, {}, {}, false});
    }
    m_lines.setLines(std::move(lines));
}

void KpiConfigSectionState::open(int row)
{
    // A negative row passes on purpose: it opens the editor without an item, for a new entry.
    if (row >= int(m_items.size()) || m_load != Load::Ready)
        return;
    openNow(this, row);
}

QCoro::Task<> KpiConfigSectionState::openNow(QPointer<KpiConfigSectionState> self, int row)
{
    if (!self->allowed())
        co_return;
    const std::optional<KpiRewardRepository> repository = self->m_live.repository();
    const std::optional<json::object> summary = self->m_live.loadedSummary();
    const std::optional<QString> scope = summary ? kpiScope(*summary) : std::nullopt;
    if (!repository || !scope)
        co_return;
    // The editor gets copies of the options, the item and the month, so a refresh while it is open
    // does not change what it works on.
    KpiEditorInputs inputs;
    inputs.kind = self->m_kind;
    inputs.owner = self->m_owner;
    inputs.query = self->m_live.query();
    inputs.scope = *scope;
    inputs.canResolve = self->m_canResolve;
    inputs.repository = repository;
    inputs.options = self->m_options;
    if (row >= 0)
        inputs.item = self->m_items.at(size_t(row));
    inputs.month = self->m_month;
    co_await showKpiEditor(self, self->m_handle, std::move(inputs));
}

} // namespace vudar
