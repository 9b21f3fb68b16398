/*
 * Shows and saves the recruitment KPI targets of one branch for one month. A load replaces the
 * immutable plan and moves the generation on; answers, dialogs and month picks that carry an older
 * generation are dropped. Batch edits are kept as raw text in m_pending, keyed by type and target
 * id, and lie over the plan until a load or a save settles them. Both save paths turn text into
 * numbers first and then share submit, which allows one write at a time. Emitting `changed` also
 * rebuilds the two option fields.
 */
#include "features/management/organization/branch_kpi_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/dashboard/kpi/kpi_config.h"
#include "features/dashboard/kpi/kpi_management_screens.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <chrono>

namespace vudar {

namespace {

// These two strings are the types a plan's targets are asked for by, and the first half of a
// pending key.
const QString kEmployee = QStringLiteral("employee");
const QString kCustomer = QStringLiteral("customer");
const QString kRangeText = QStringLiteral("Nhập chỉ tiêu từ 0 đến 100.000.");

// A target typed in a field: a whole number of 0 to 100,000.
std::optional<qint64> typedTarget(const QString &text)
{
    // Empty text, "12a" and the grouped "100.000" all fail to parse and are refused, while "0" is
    // a valid target.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > ManagementBranchKpiState::maxTarget)
        return std::nullopt;
    return value;
}

ApiFailure loadFailure()
{
    return ApiFailure(QStringLiteral("Chưa tải được chỉ tiêu KPI."));
}

QString savedText()
{
    return QStringLiteral("Đã lưu chỉ tiêu KPI.");
}

// Tells the failures after which the plan on screen may no longer match the server: an unverified
// write and the statuses 401, 403, 404 and 409. A 500, or a failure without a status, leaves the
// plan and the typed text in place.
bool reloadsFirst(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    return failure.is<BranchKpiWriteUnverified>() || status == 401 || status == 403 || status == 404 || status == 409;
}

rt::Route discardDialog()
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Chỉ tiêu chưa lưu")},
                            {QStringLiteral("text"), QStringLiteral("Các thay đổi sẽ mất khi đổi tháng hoặc chi nhánh.")},
                            {QStringLiteral("acceptText"), QStringLiteral("Bỏ thay đổi")},
                            {QStringLiteral("rejectText"), QStringLiteral("Tiếp tục chỉnh")},
                            {QStringLiteral("rejectValue"), false}},
                           QStringLiteral("management/kpi-targets/discard"));
}

// Asks whether unsaved targets may be dropped. Only an explicit true counts: without a navigator,
// on an exception or when the dialog closes without an answer, the result is false and the edits
// stay.
QCoro::Task<bool> askDiscard(QPointer<QObject> from)
{
    rt::Navigator *navigator = from ? rt::Navigator::of(from) : nullptr;
    if (!navigator)
        co_return false;
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(discardDialog());
    } catch (...) {
    }
    co_return answer == QVariant(true);
}

} // namespace

// ---- Batch fields ----

BranchKpiFieldModel::BranchKpiFieldModel(ManagementBranchKpiState *state) : QAbstractListModel(state), m_state(state) {}

// The list is flat, so a valid parent has no children, and it is empty outside batch mode.
int BranchKpiFieldModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_state->batch() ? 0 : int(m_state->shownTargets().size());
}

QVariant BranchKpiFieldModel::data(const QModelIndex &index, int role) const
{
    // Keeps the row within rowCount, so the `at` below can't run past the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const BranchKpiTarget &target = m_state->shownTargets().at(index.row());
    switch (role) {
    case TargetIdRole:
        return target.id;
    case NameRole:
        return target.name;
    case TextRole:
        return m_state->fieldText(m_state->type(), target);
    case FieldKeyRole:
        // Gives for example "3/employee/12". The key changes after a reload or a type switch even
        // where the target id stays, which lets a view tell a new field from the one being typed
        // in.
        return QStringLiteral("%1/%2/%3").arg(m_state->generation()).arg(m_state->type()).arg(target.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> BranchKpiFieldModel::roleNames() const
{
    return {{TargetIdRole, "targetId"}, {NameRole, "name"}, {TextRole, "fieldText"}, {FieldKeyRole, "fieldKey"}};
}

// The model stores no rows of its own but reads them from the state, so callers change the state
// first and then call this to have views read everything again.
void BranchKpiFieldModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Announces the text role of one row only, so typing doesn't rebuild the other fields. An id
// outside the shown targets does nothing.
void BranchKpiFieldModel::textChanged(qint64 targetId)
{
    const QList<BranchKpiTarget> &targets = m_state->shownTargets();
    for (int row = 0; row < targets.size(); ++row) {
        if (targets.at(row).id == targetId) {
            emit dataChanged(index(row), index(row), {TextRole});
            return;
        }
    }
}

// ---- The screen ----

ManagementBranchKpiState::ManagementBranchKpiState(QObject *parent)
    : WorkerScreenState(parent), m_fields(new BranchKpiFieldModel(this)), m_branchField(new KpiOptionFieldState(this)),
      m_targetField(new KpiOptionFieldState(this))
{
    // Through this connection an `emit changed()` is enough to bring the branch and target fields
    // up to date.
    connect(this, &ManagementBranchKpiState::changed, this, &ManagementBranchKpiState::syncFields);
    confirmDiscard = [this] { return askDiscard(QPointer<QObject>(this)); };
}

// Sets the month the first load will use. After watching has begun it is ignored, and pickMonth is
// the way to change month.
void ManagementBranchKpiState::setMonth(const QString &month)
{
    if (watching() || m_period == month)
        return;
    m_period = month;
    emit inputsChanged();
}

void ManagementBranchKpiState::starting(rt::ProviderContainer &c)
{
    // Remembers the branch scope the page was opened under. canRead and rebuild compare against
    // it, and a different scope later closes the page for good.
    m_openedScope = c.read(recruitment::recruitmentBranch);
}

void ManagementBranchKpiState::started()
{
    load();
}

bool ManagementBranchKpiState::sameOwner(const AuthSessionPtr &session) const
{
    return session && sameWorkerScope(m_session, session) && canManageBranchKpi(*session);
}

// Reads the providers afresh instead of relying on the flags of the last rebuild, so code resuming
// after an await sees a changed session, scope or connection at once.
bool ManagementBranchKpiState::canRead() const
{
    rt::ProviderContainer *c = providers();
    return c && !m_lost && sameOwner(c->read(currentSessionProvider)) && c->read(recruitment::recruitmentBranch) == m_openedScope
        && !knownOffline(c->read(connectivityProvider));
}

// The test after an await: the page may still read, and no load or clearScope has happened since
// `generation` was taken.
bool ManagementBranchKpiState::accept(int generation) const
{
    return canRead() && m_generation == generation;
}

// Compares the watched values with those of the previous run and decides whether to lock, clear or
// reload.
void ManagementBranchKpiState::rebuild(rt::ProviderWatcher &w)
{
    const rt::AsyncValue<AuthSessionPtr> auth = w.watch(authControllerProvider);
    const std::optional<qint64> branch = w.watch(recruitment::recruitmentBranch);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const qint64 invalidations = providers()->read(managementAccessRevisionProvider.notifier())->invalidations();

    // Only a settled sign-in state, or a changed branch scope, can mark the page lost, and m_lost
    // is not reset here. While sign-in is loading or in error the page may be locked through
    // m_locked, which is worked out anew on each run and can open again.
    const bool settled = !auth.isLoading() && !auth.hasError();
    if (!m_lost && ((settled && !sameOwner(sessionOf(auth))) || branch != m_openedScope)) {
        m_lost = true;
        clearScope();
    }
    m_locked = !sameOwner(sessionOf(auth)) || branch != m_openedScope;
    const bool first = !m_seen;
    const bool wasOffline = m_wasOffline;
    const bool revisionMoved = m_seen && revision != m_revision;
    // A revision that moved while the invalidation count stood still takes nothing away from the
    // user's access, so that reload keeps the typed targets; otherwise they are dropped.
    const bool onlyResumed = invalidations == m_invalidations;
    m_seen = true;
    m_wasOffline = offline;
    m_revision = revision;
    m_invalidations = invalidations;
    // The first run only records the values to compare with, because started() makes the first
    // load.
    if (first || m_lost) {
        changedNow();
        return;
    }
    if (offline) {
        // Cleared once, on going offline. The new generation also makes the page refuse answers
        // still on their way; coming back online starts a full load.
        if (!wasOffline)
            clearScope();
    } else if (wasOffline) {
        load();
    } else if (revisionMoved) {
        load(onlyResumed);
    }
    changedNow();
}

// Rebuilds both option fields from the plan, or empties them without one. An empty Change is
// passed when a pick isn't possible, for the target field during a save.
void ManagementBranchKpiState::syncFields()
{
    KpiOptions branches;
    KpiOptions targets;
    if (m_plan) {
        for (const auto &[id, name] : m_plan->branches)
            branches.push_back({id, name});
        for (const BranchKpiTarget &t : shownTargets())
            targets.push_back({t.id, t.name});
    }
    QPointer<ManagementBranchKpiState> self(this);
    m_branchField->setUp(QStringLiteral("Chi nhánh"), branches, m_plan ? std::optional<qint64>(m_plan->branchId) : std::nullopt, true,
                         branchEnabled() ? KpiOptionFieldState::Change([self](std::optional<qint64> id) {
                             if (self && id)
                                 self->chooseBranch(*id);
                         })
                                         : KpiOptionFieldState::Change());
    m_targetField->setUp(targetLabel(), targets, m_selected, true,
                         m_saving ? KpiOptionFieldState::Change() : KpiOptionFieldState::Change([self](std::optional<qint64> id) {
                             if (self && id)
                                 self->selectTarget(*id);
                         }));
}

void ManagementBranchKpiState::changedNow()
{
    emit changed();
}

// The order sets the priority: a locked page hides everything else, and being offline wins over a
// load that never finished. A failed save keeps the plan, so the form stays; Failed is for a load
// that left no plan.
ManagementBranchKpiState::Body ManagementBranchKpiState::body() const
{
    if (!m_seen || m_lost || m_locked)
        return Body::Locked;
    if (m_wasOffline)
        return Body::Offline;
    if (m_loading)
        return Body::Loading;
    if (!m_plan)
        return Body::Failed;
    return Body::Form;
}

QVariant ManagementBranchKpiState::error() const
{
    if (m_failure && !m_failure->message().isEmpty())
        return widgets::PanelError::from(*m_failure).toVariant();
    return widgets::PanelError{QStringLiteral("Chưa tải được chỉ tiêu KPI."), std::nullopt, false}.toVariant();
}

QVariantList ManagementBranchKpiState::branchOptions() const
{
    QVariantList rows;
    if (m_plan) {
        for (const auto &[id, name] : m_plan->branches)
            rows.push_back(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    }
    return rows;
}

const QList<BranchKpiTarget> &ManagementBranchKpiState::shownTargets() const
{
    // Returned by reference, so the empty list has to outlive the call. With a plan, the reference
    // holds only until m_plan is replaced.
    static const QList<BranchKpiTarget> none;
    return m_plan ? m_plan->targets(m_type) : none;
}

// Typed text wins over the stored target, exactly as typed and even if it isn't a number. With 40
// stored and "4x" pending this gives "4x".
QString ManagementBranchKpiState::fieldText(const QString &type, const BranchKpiTarget &target) const
{
    const auto pending = m_pending.constFind(PendingKey{type, target.id});
    return pending != m_pending.constEnd() ? *pending : QString::number(target.target);
}

QString ManagementBranchKpiState::targetLabel() const
{
    return m_type == kCustomer ? QStringLiteral("Khách hàng") : QStringLiteral("Nhân viên");
}

QVariantList ManagementBranchKpiState::targetOptions() const
{
    QVariantList rows;
    for (const BranchKpiTarget &t : shownTargets())
        rows.push_back(QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("name"), t.name}});
    return rows;
}

void ManagementBranchKpiState::setSingleText(const QString &text)
{
    if (m_singleText == text)
        return;
    m_singleText = text;
    emit changed();
}

bool ManagementBranchKpiState::saveBarShown() const
{
    return batch() && body() == Body::Form;
}

// The count covers both types: two employee and one customer edit read "Lưu 3 chỉ tiêu" whichever
// type is shown.
QString ManagementBranchKpiState::saveLabel() const
{
    return m_pending.isEmpty() ? QStringLiteral("Lưu chỉ tiêu")
                               : QStringLiteral("Lưu ") + QString::number(m_pending.size()) + QStringLiteral(" chỉ tiêu");
}

QString ManagementBranchKpiState::pickerFirst() const
{
    // The period is only a month such as "2025-03"; the first day is appended to give
    // kpiDateChoice a full date. The last and initial days below are found the same way.
    return kpiDateChoice(m_period + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).first.toString(Qt::ISODate);
}

QString ManagementBranchKpiState::pickerLast() const
{
    return kpiDateChoice(m_period + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).last.toString(Qt::ISODate);
}

QString ManagementBranchKpiState::pickerStart() const
{
    return kpiDateChoice(m_period + QStringLiteral("-01"), QDateTime::currentDateTimeUtc()).initial.toString(Qt::ISODate);
}

void ManagementBranchKpiState::clearScope()
{
    // Moving the generation makes accept refuse a load or save already running. The chosen branch
    // and the month are kept, so a later load asks for the same view.
    ++m_generation;
    m_plan.reset();
    m_selected.reset();
    m_singleText.clear();
    m_pending.clear();
    m_fields->reset();
}

// Fetches the plan for m_period and m_chosenBranch under a new generation. With keepTyped, batch
// texts return afterwards where their target is unchanged; the single selection and its text are
// dropped either way.
QCoro::Task<> ManagementBranchKpiState::load(bool keepTyped)
{
    if (!canRead())
        co_return;
    const int generation = ++m_generation;
    // Holds the old plan past the reset of m_plan, since it is needed for the comparison after the
    // answer arrives.
    const std::shared_ptr<const BranchKpiPlan> before = keepTyped ? m_plan : nullptr;
    const QMap<PendingKey, QString> typed = keepTyped ? m_pending : QMap<PendingKey, QString>();
    m_loading = true;
    // A save still waiting belongs to the older generation and will no longer clear this flag, so
    // it is cleared here.
    m_saving = false;
    m_plan.reset();
    m_failure.reset();
    m_selected.reset();
    m_singleText.clear();
    m_pending.clear();
    m_fields->reset();
    emit changed();

    QPointer<ManagementBranchKpiState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        BranchKpiPlan plan = co_await api->branchKpiTargets(m_session, m_period, m_chosenBranch);
        if (self && self->accept(generation)) {
            // Takes the branch the server answered for, and must come before the move of `plan` on
            // the next line.
            m_chosenBranch = plan.branchId;
            m_plan = std::make_shared<const BranchKpiPlan>(std::move(plan));
            if (before) {
                for (auto it = typed.constBegin(); it != typed.constEnd(); ++it) {
                    const QList<BranchKpiTarget> &old = before->targets(it.key().first);
                    const QList<BranchKpiTarget> &now = m_plan->targets(it.key().first);
                    const auto same = [&](const BranchKpiTarget &t) { return t.id == it.key().second; };
                    const auto was = std::find_if(old.begin(), old.end(), same);
                    const auto is = std::find_if(now.begin(), now.end(), same);
                    // Typed text returns only over a target equal to the one it was typed against.
                    // If 45 was typed over 40 and the server now has 42, the text is dropped
                    // instead of silently overwriting the 42; a target that has gone is dropped
                    // too.
                    if (was != old.end() && is != now.end() && *was == *is)
                        m_pending.insert(it.key(), it.value());
                }
            }
        }
    } catch (const ApiFailure &failure) {
        if (self && self->accept(generation))
            m_failure = failure;
    } catch (...) {
        if (self && self->accept(generation))
            m_failure = loadFailure();
    }
    // Only the newest load may end the loading state; an overtaken one leaves it to its successor.
    if (self && self->accept(generation)) {
        m_loading = false;
        m_fields->reset();
        emit changed();
    }
}

void ManagementBranchKpiState::retry()
{
    load();
}

QCoro::Task<bool> ManagementBranchKpiState::discardBeforeSwitch()
{
    if (m_pending.isEmpty())
        co_return true;
    co_return co_await confirmDiscard();
}

void ManagementBranchKpiState::chooseBranch(qint64 branchId)
{
    // With fewer than two branches there is nothing to switch to, and picking the present one
    // would only throw away edits.
    if (!m_plan || m_saving || m_plan->branches.size() < 2 || branchId == m_plan->branchId)
        return;
    switchBranch(branchId);
}

QCoro::Task<> ManagementBranchKpiState::switchBranch(qint64 branchId)
{
    if (!canRead())
        co_return;
    const int generation = m_generation;
    QPointer<ManagementBranchKpiState> self(this);
    const bool discard = co_await discardBeforeSwitch();
    // If the plan was reloaded or cleared while the question stood open, the answer belonged to
    // the old view and the switch is dropped. m_chosenBranch is set only past this point, so
    // declining changes nothing.
    if (!self || !discard || !self->accept(generation))
        co_return;
    m_chosenBranch = branchId;
    load();
}

// `generation` comes from the caller, so a day picked before a reload is ignored. "2025-03-14"
// becomes "2025-03"; a month outside the allowed range shows an error and leaves the period as it
// was.
void ManagementBranchKpiState::pickMonth(const QString &day, int generation)
{
    if (m_saving || !accept(generation))
        return;
    const QString month = day.left(7);
    if (month == m_period)
        return;
    if (!isBranchKpiPeriod(month)) {
        m_failure = ApiFailure(QStringLiteral("Chọn tháng từ năm 2000 đến 2099."));
        emit changed();
        return;
    }
    switchMonth(month, generation);
}

QCoro::Task<> ManagementBranchKpiState::switchMonth(QString month, int generation)
{
    QPointer<ManagementBranchKpiState> self(this);
    const bool discard = co_await discardBeforeSwitch();
    if (!self || !discard || !self->accept(generation))
        co_return;
    m_period = month;
    load();
}

// Pending batch texts survive the switch because their key holds the type. The single selection is
// cleared, as its id belongs to the other type's list.
void ManagementBranchKpiState::setType(const QString &type)
{
    if (m_saving || (type != kEmployee && type != kCustomer) || type == m_type)
        return;
    m_type = type;
    m_failure.reset();
    m_selected.reset();
    m_singleText.clear();
    m_fields->reset();
    emit changed();
}

void ManagementBranchKpiState::selectTarget(qint64 targetId)
{
    if (m_saving || !m_plan)
        return;
    m_selected = targetId;
    m_failure.reset();
    // Prefilled with the stored target. An id not in the shown list leaves the text empty, and
    // save then finds no entry to send.
    m_singleText.clear();
    for (const BranchKpiTarget &t : shownTargets()) {
        if (t.id == targetId)
            m_singleText = QString::number(t.target);
    }
    emit changed();
}

void ManagementBranchKpiState::setBatchText(qint64 targetId, const QString &text)
{
    if (!batch() || m_saving)
        return;
    const QList<BranchKpiTarget> &targets = shownTargets();
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const BranchKpiTarget &t) { return t.id == targetId; });
    if (target == targets.end())
        return;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    const PendingKey key{m_type, targetId};
    // Compares numbers, not text: with 40 stored, "40" and "040" both remove the entry. Empty or
    // unreadable text stays pending, so the field keeps it and saveChanges can report it.
    if (ok && value == target->target)
        m_pending.remove(key);
    else
        m_pending.insert(key, text);
    m_failure.reset();
    m_fields->textChanged(targetId);
    emit changed();
}

// Saves the one selected target. An invalid number is reported here and nothing is sent.
void ManagementBranchKpiState::save()
{
    const std::shared_ptr<const BranchKpiPlan> plan = m_plan;
    if (!canRead() || m_saving || !plan || !m_selected)
        return;
    const QList<BranchKpiTarget> &targets = plan->targets(m_type);
    const auto entry = std::find_if(targets.begin(), targets.end(), [&](const BranchKpiTarget &t) { return t.id == *m_selected; });
    if (entry == targets.end())
        return;
    const std::optional<qint64> value = typedTarget(m_singleText);
    if (!value) {
        m_failure = ApiFailure(kRangeText);
        emit changed();
        return;
    }
    // The closure holds its own copy of the target and a share of the plan, so both outlive a
    // reload during the request.
    submit(plan, [session = m_session, plan, target = *entry, type = m_type, v = *value](ErpManagementApi &api) {
        return api.saveBranchKpiTarget(session, *plan, target, type, v);
    });
}

// Collects the pending texts of both types into one request. A single invalid text stops the whole
// save before anything is sent.
void ManagementBranchKpiState::saveChanges()
{
    const std::shared_ptr<const BranchKpiPlan> plan = m_plan;
    if (!canRead() || m_saving || !plan || !plan->supportsBatch)
        return;
    if (m_pending.isEmpty() || m_pending.size() > maxBatch) {
        m_failure = ApiFailure(QStringLiteral("Chọn từ 1 đến 400 chỉ tiêu để lưu."));
        emit changed();
        return;
    }
    QList<BranchKpiChange> changes;
    // Walks the plan's order, employees before customers, so the error shown is the first in that
    // order and not the first typed.
    for (const QString &type : {kEmployee, kCustomer}) {
        for (const BranchKpiTarget &target : plan->targets(type)) {
            const auto pending = m_pending.constFind(PendingKey{type, target.id});
            if (pending == m_pending.constEnd())
                continue;
            const std::optional<qint64> value = typedTarget(*pending);
            if (!value) {
                // The bad value may belong to the type not on screen; switching to it lets the
                // user see the field the message names.
                if (m_type != type) {
                    m_type = type;
                    m_selected.reset();
                    m_singleText.clear();
                    m_fields->reset();
                }
                m_failure = ApiFailure(target.name + QStringLiteral(": ") + kRangeText);
                emit changed();
                return;
            }
            changes.push_back(BranchKpiChange{target, type, *value});
        }
    }
    submit(plan, [session = m_session, plan, changes](ErpManagementApi &api) {
        return api.saveBranchKpiChanges(session, changes, *plan);
    });
}

// Sends one write and settles the screen afterwards. `action` is taken by value, so it lives in
// the coroutine and keeps the plan it captured alive while the request runs.
QCoro::Task<> ManagementBranchKpiState::submit(std::shared_ptr<const BranchKpiPlan> plan, Action action)
{
    // A plan other than the present one means the input was checked against data since replaced,
    // so nothing is sent.
    if (!canRead() || m_saving || plan != m_plan)
        co_return;
    const int generation = m_generation;
    m_saving = true;
    m_failure.reset();
    emit changed();
    QPointer<ManagementBranchKpiState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<ApiFailure> failed;
    try {
        co_await widgets::guardWrite(action(*api));
    } catch (const ApiFailure &failure) {
        failed = failure;
    }
    if (!self || !self->accept(generation))
        co_return;
    if (!failed) {
        if (rt::SnackBars *bars = rt::SnackBars::of(this))
            bars->show(savedText(), std::chrono::seconds(4));
        // Reloads without keepTyped, which clears the saved texts and the saving flag and shows
        // what the server now holds.
        co_await load();
        co_return;
    }
    if (reloadsFirst(*failed)) {
        co_await load();
        // The reload moves the generation on by one, from 5 to 6 for example. Any other number
        // means a further load or a clear came in between, and this failure no longer concerns the
        // view.
        if (!self || !self->accept(generation + 1))
            co_return;
    }
    if (self->canRead()) {
        // Set after the reload because load clears m_failure. The saving flag is cleared here only
        // if no reload ran; load has already cleared it otherwise, and a newer save may have set
        // it again.
        m_failure = *failed;
        if (m_generation == generation)
            m_saving = false;
        emit changed();
    }
}

rt::Route branchKpiPageRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const QString &month)
{
    return rt::Route::page(managementViewUrl("BranchKpiPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("month"), month}},
                           QStringLiteral("management/configuration/kpi-targets"));
}

// The hub opens this month, in Vietnam's calendar.
rt::Route branchKpiRoute(rt::ContainerHandle *container, const AuthSessionPtr &session)
{
    // Vietnam is at UTC+7, so 18:00 UTC on 31 March is already 1 April there and the page opens on
    // April. Without a container the system clock stands in for the provided one.
    const QDateTime now = container ? container->container().read(managementClockProvider)->now() : QDateTime::currentDateTimeUtc();
    return branchKpiPageRoute(container, session, now.toOffsetFromUtc(7 * 3600).date().toString(QStringLiteral("yyyy-MM")));
}

// Supplies readers of kpiManagementScreensProvider with this page's route, which takes the month
// from its caller, and with the reward rules view.
rt::ProviderOverride kpiManagementScreensOverride()
{
    return rt::overrideWithValue(kpiManagementScreensProvider, KpiManagementScreens{branchKpiPageRoute, managementViewUrl("BranchRewardRulesSection.qml")});
}

} // namespace vudar
