/*
 * Loads the managers who can hold the delegated KPI right and turns a click on a row into a grant
 * or a revoke. load() fills m_items, showRows() turns them into model lines, and change() passes
 * the chosen row to changeNow(), which asks a reason, writes and loads again. The number in
 * m_loads drops outdated answers, and m_busy blocks a second change while one is under way.
 * KpiGrantReasonState holds the reason field of the dialog in between.
 */
#include "features/dashboard/kpi/kpi_delegation_state.h"

#include "core/utils/json_text.h"
#include "core/utils/kpi_reason.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>

namespace vudar {

namespace json = boost::json;

KpiDelegationState::KpiDelegationState(rt::ContainerHandle *handle, KpiOwner owner, KpiRewardQuery query, QObject *parent)
    : QObject(parent), m_owner(std::move(owner)), m_live(this, handle, std::move(query), [this] {
          // The summary may not be there yet at construction, so the first notification that finds
          // the right granted starts the first load. m_started keeps later ones from loading
          // again.
          if (!m_started && allowed())
              reload();
          emit changed();
      })
{
    if (allowed())
        reload();
}

KpiDelegationState::~KpiDelegationState() = default;

bool KpiDelegationState::allowed() const
{
    if (!m_active || m_live.owner() != m_owner)
        return false;
    const std::optional<json::object> summary = m_live.loadedSummary();
    return summary && kpiGranted(kpiCapabilities(*summary), "delegate");
}

void KpiDelegationState::setActive(bool active)
{
    m_active = active;
    emit changed();
}

void KpiDelegationState::reload()
{
    // Without a repository m_started stays false, so the callback in the constructor can still
    // start the load later.
    const std::optional<KpiRewardRepository> repository = m_live.repository();
    if (!repository)
        return;
    m_started = true;
    load(this, *repository);
}

QCoro::Task<> KpiDelegationState::load(QPointer<KpiDelegationState> self, KpiRewardRepository repository)
{
    // Marks this load as the newest. If load 1 answers after load 2 has begun, it finds m_loads at
    // 2 and drops its answer, so slow replies can't overwrite newer rows.
    const int number = ++self->m_loads;
    self->m_load = Load::Loading;
    emit self->changed();
    try {
        const json::object answer = co_await repository.grants();
        if (!self || self->m_loads != number)
            co_return;
        self->m_items = kpiRows(answer.if_contains("items"));
        self->m_load = Load::Ready;
    } catch (...) {
        if (!self || self->m_loads != number)
            co_return;
        // m_items is left alone on failure, so the rows of the last good load stay in the model.
        self->m_load = Load::Failed;
        self->m_error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    self->showRows();
    emit self->changed();
}

// Must run after each change of m_items or m_busy, because the last value of a line, whether its
// action can be used, depends on both.
void KpiDelegationState::showRows()
{
    QList<KpiLineModel::Line> lines;
    for (const json::object &row : m_items) {
        const json::value *enabled = row.if_contains("enabled");
        // A missing, null or non-boolean value counts as not holding the right, so the row then
        // offers the grant.
        const bool holds = enabled && enabled->is_bool() && enabled->get_bool();
        lines.append({kpiLabel(row.if_contains("name"), QStringLiteral("Quản lý")),
                      kpiLabel(row.if_contains("department_name"), QStringLiteral("Phòng ban")), {},
                      holds ? QStringLiteral("Thu hồi") : QStringLiteral("Ủy quyền"),
                      !m_busy && kpiId(row.if_contains("user_id")).has_value()});
    }
    m_lines.setLines(std::move(lines));
}

void KpiDelegationState::change(int row)
{
    if (row < 0 || row >= int(m_items.size()) || m_busy || !allowed())
        return;
    const json::object &item = m_items.at(size_t(row));
    const std::optional<qint64> userId = kpiId(item.if_contains("user_id"));
    if (!userId)
        return;
    const json::value *enabled = item.if_contains("enabled");
    const bool holds = enabled && enabled->is_bool() && enabled->get_bool();
    // Sends the opposite of the present state: a row with enabled true asks for a revoke. Id and
    // name go as copies, since a reload may replace m_items while the dialog is open.
    changeNow(this, QString::number(*userId), kpiLabel(item.if_contains("name"), QStringLiteral("quản lý này")), !holds);
}

void KpiDelegationState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(text, std::chrono::seconds(4));
}

QCoro::Task<> KpiDelegationState::changeNow(QPointer<KpiDelegationState> self, QString userId, QString name, bool enable)
{
    const std::optional<KpiRewardRepository> held = self->m_live.repository();
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self);
    if (!held || !navigator)
        co_return;
    self->m_busy = true;
    self->showRows();
    emit self->changed();
    // Reads through self, so callers must test self first.
    const auto sameRepository = [self, held] {
        const std::optional<KpiRewardRepository> now = self->m_live.repository();
        return now && isSameKpiRepository(*now, *held);
    };
    try {
        auto *dialog = new KpiGrantReasonState(name, enable);
        // The dialog state has no parent, so the QML engine is given the job of deleting it.
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
        rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Dashboard/KpiGrantReasonDialog.qml")),
                                          {{QStringLiteral("reasonDialog"), QVariant::fromValue<QObject *>(dialog)}},
                                          QStringLiteral("kpi/grant-reason"));
        const QVariant answer = co_await navigator->showDialog(std::move(route));
        // A dismissed dialog gives no string and writes nothing. Right and repository are checked
        // again because both can change while the dialog is open.
        if (self && answer.typeId() == QMetaType::QString && self->allowed() && sameRepository()) {
            const json::object saved = co_await widgets::guardWrite(held->saveGrant(enable, answer.toString(), userId));
            if (self && self->allowed() && sameRepository()) {
                self->load(self, *held);
                const json::value *state = saved.if_contains("enabled");
                // The write counts as confirmed only if the answer carries the state that was
                // asked for. The list is loaded again in both cases.
                const bool confirmed = state && state->is_bool() && state->get_bool() == enable;
                if (!confirmed)
                    self->showSnackBar(QStringLiteral("ERP chưa xác nhận trạng thái mới."));
            }
        }
    } catch (...) {
        if (self && self->allowed())
            self->showSnackBar(QStringLiteral("Chưa lưu được quyền quản lý KPI."));
    }
    if (self && self->m_active) {
        self->m_busy = false;
        self->showRows();
        emit self->changed();
    }
}

KpiGrantReasonState::KpiGrantReasonState(QString name, bool grant, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_grant(grant)
{
    m_reason.setValidator([](const QString &text) { return validateKpiReason(text); });
}

QString KpiGrantReasonState::title() const
{
    return m_grant ? QStringLiteral("Ủy quyền quản lý KPI") : QStringLiteral("Thu hồi quyền quản lý KPI");
}

QVariant KpiGrantReasonState::accept()
{
    // The invalid QVariant returned on failure reaches QML as undefined, which differs from a
    // string.
    if (!m_reason.validate())
        return {};
    return m_reason.text().trimmed();
}

} // namespace vudar
