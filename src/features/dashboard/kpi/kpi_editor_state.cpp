/*
 * Runs the editor sheet for a KPI target, a reward rule or a reconciliation record, from opening
 * to the finished write. showKpiEditor() opens the sheet and awaits its result, the constructor
 * fills the fields from the item, and submit() validates before submitNow() writes, with a
 * confirmation first for rules and reconciliations. The right to edit comes from the live summary
 * and repository or, for branch rules, from the callbacks in branchRules. It is checked again
 * after the awaits that lead to a further write. Once m_lost is set nothing here clears it, so an
 * editor that lost its right stays closed to writes.
 */
#include "features/dashboard/kpi/kpi_editor_state.h"

#include "core/models/json_readers.h"
#include "core/repositories/kpi_reward_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/kpi_reason.h"
#include "features/dashboard/kpi/kpi_reward_texts.h"
#include "runtime/provider.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/frame/route_lifetime.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>
#include <boost/json/string.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

const QString viewBase = QStringLiteral("qrc:/qt/qml/Vudar/Dashboard/");

// A missing key and a JSON null both give an empty string, which leaves the field blank.
QString textOf(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    return v && !v->is_null() ? jsonTextForm(*v) : QString();
}

// Keeps an absent value apart from an empty text, so that callers can fall back with value_or.
std::optional<QString> optionalText(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    if (!v || v->is_null())
        return std::nullopt;
    return jsonTextForm(*v);
}

// An empty id becomes JSON null, so the key is still sent in the body instead of being left out.
json::value idValue(const std::optional<qint64> &id)
{
    return id ? json::value(*id) : json::value(nullptr);
}

// Goes through UTF-8 with an explicit length, as Boost.JSON strings hold UTF-8. The byte array
// must outlive the view, and json::string then makes its own copy.
json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(json::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

// With branchRules the live summary gets a null handle, since the right then comes from the
// callback and the watcher below. Otherwise m_live calls judge() when something changes.
KpiEditorState::KpiEditorState(rt::ContainerHandle *handle, KpiEditorInputs inputs, QObject *parent)
    : QObject(parent), m_in(std::move(inputs)),
      m_live(this, m_in.branchRules ? nullptr : handle, m_in.query.value_or(KpiRewardQuery{}), [this] { judge(); }), m_handle(handle)
{
    if (m_in.branchRules && handle) {
        // The watcher works on the handle's container, so it has to go when the handle does.
        QObject::connect(handle, &QObject::destroyed, this, [this] { m_branchWatch.reset(); });
        m_branchWatch = std::make_unique<rt::ProviderWatcher>(
            handle->container(), [this, first = std::make_shared<bool>(true)](rt::ProviderWatcher &w) {
                // This call hands allowed() the watcher itself, while judge() and owned() pass
                // nullptr for a check at one moment.
                if (!m_lost && (!m_in.branchRules->allowed || !m_in.branchRules->allowed(&w)))
                    m_lost = true;
                // The first run only records the state. judge() at the end of the constructor
                // sends the first changed(), so emitting here would be too early, with the fields
                // not yet filled.
                if (*first)
                    *first = false;
                else
                    emit changed();
            });
        m_branchWatch->start();
    }
    const json::object item = m_in.item.value_or(json::object{});
    // One amount field serves all three kinds: the target count, the flat reward of a rule, or the
    // corrected reward of a reconciliation.
    const std::string_view amountKey = m_in.kind == KpiConfigKind::targets ? "target_count"
                                       : m_in.kind == KpiConfigKind::rules ? "amount_vnd"
                                                                           : "reward_vnd";
    m_amount.setText(textOf(item, amountKey));
    m_amount.setValidator(kpiNumberValidator(0));
    m_reason.setValidator([](const QString &text) { return validateKpiReason(text); });
    const json::value *type = item.if_contains("target_type");
    // Anything but the exact text "department" counts as employee, including a missing type on a
    // new entry. The mode below falls back to flat in the same way.
    m_type = type && type->is_string() && type->get_string() == "department" ? QStringLiteral("department")
                                                                              : QStringLiteral("employee");
    const json::value *mode = item.if_contains("mode");
    m_mode = mode && mode->is_string() && mode->get_string() == "tiered" ? QStringLiteral("tiered") : QStringLiteral("flat");
    m_target = kpiId(item.if_contains("target_id"));
    m_company = kpiId(item.if_contains("company_id"));
    m_site = kpiId(item.if_contains("site_id"));
    m_department = kpiId(item.if_contains("department_id"));
    if (!m_department && m_in.scope == u"team") {
        const KpiOptions departments = kpiOptions(m_in.options.if_contains("departments"));
        // In team scope a single department is chosen in advance. With two or more, or none,
        // m_department stays empty and the user has to choose.
        if (departments.size() == 1)
            m_department = departments.first().first;
    }
    m_starts = optionalText(item, "starts_on");
    m_ends = optionalText(item, "ends_on");
    // A new entry keeps the default of m_enabled. For an existing rule only a real true counts as
    // enabled.
    if (m_in.item) {
        const json::value *enabled = item.if_contains("enabled");
        m_enabled = enabled && enabled->is_bool() && enabled->get_bool();
    }
    for (const json::object &tier : kpiRows(item.if_contains("tiers")))
        m_tiers.append(textOf(tier, "min_count"), textOf(tier, "amount_vnd"));

    const bool create = !m_in.item;
    const auto targetOptions = [this] {
        return kpiOptions(m_in.options.if_contains(m_type == u"department" ? "departments" : "employees"));
    };
    // An existing item gets an empty callback, so its target can't be changed through this field.
    // Only a new entry writes the choice back to m_target.
    m_targetField.setUp(m_type == u"department" ? QStringLiteral("Phòng ban") : QStringLiteral("Nhân viên"),
                        targetOptions(), m_target, true,
                        create ? KpiOptionFieldState::Change([this](std::optional<qint64> id) { m_target = id; })
                               : KpiOptionFieldState::Change());
    setUpRuleFields();
    // Must come before the test below, because owned() reads the m_lost that judge() may set.
    judge();
    if (m_in.kind == KpiConfigKind::reconcile && kpiId(item.if_contains("id")) && owned()) {
        // Set before the coroutine is started, since loadDetail() runs at once up to its first
        // suspension and may set its own result.
        m_detail = Detail::DetailLoading;
        loadDetail(this);
    }
}

KpiEditorState::~KpiEditorState() = default;

// Sets up the company, site and department fields together. The company callback calls it again,
// because the list of sites depends on the chosen company.
void KpiEditorState::setUpRuleFields()
{
    const bool create = !m_in.item;
    m_companyField.setUp(QStringLiteral("Công ty / nhà máy"), kpiOptions(m_in.options.if_contains("companies")), m_company,
                         true,
                         create ? KpiOptionFieldState::Change([this](std::optional<qint64> id) {
                             m_company = id;
                             // The old site belongs to the former company, so it is cleared before
                             // the fields are set up again. Otherwise the body could pair a
                             // company with another one's site.
                             m_site.reset();
                             setUpRuleFields();
                             emit changed();
                         })
                                : KpiOptionFieldState::Change());
    // The sites of the chosen company only.
    json::array sites;
    if (const json::value *all = m_in.options.if_contains("sites")) {
        for (const json::object &row : kpiRows(all)) {
            // The test on m_company matters: two empty optionals compare equal, so without it a
            // site lacking a company id would match when no company is chosen. With company 3,
            // rows of company 3 stay and rows of company 5 are left out.
            if (m_company && kpiId(row.if_contains("company_id")) == m_company)
                sites.push_back(row);
        }
    }
    // kpiOptions() takes a pointer, so the filtered array is kept in a named value that lives
    // through the call.
    const json::value siteRows(std::move(sites));
    m_siteOptions = kpiOptions(&siteRows);
    m_siteField.setUp(QStringLiteral("Nhà máy áp dụng"), m_siteOptions, m_site, false,
                      create ? KpiOptionFieldState::Change([this](std::optional<qint64> id) { m_site = id; })
                             : KpiOptionFieldState::Change());
    m_departmentField.setUp(QStringLiteral("Phòng ban đủ điều kiện"), kpiOptions(m_in.options.if_contains("departments")),
                            m_department, m_in.scope == u"team",
                            create ? KpiOptionFieldState::Change([this](std::optional<qint64> id) { m_department = id; })
                                   : KpiOptionFieldState::Change());
}

QString KpiEditorState::title() const
{
    switch (m_in.kind) {
    case KpiConfigKind::targets:
        return QStringLiteral("Chỉ tiêu KPI");
    case KpiConfigKind::rules:
        return QStringLiteral("Chính sách thưởng");
    case KpiConfigKind::reconcile:
        break;
    }
    return QStringLiteral("Đối soát");
}

// Branch rules don't use the summary, so such an editor does not wait for it.
bool KpiEditorState::waiting() const
{
    return !m_lost && !m_in.branchRules && m_live.summary().isLoading();
}

QString KpiEditorState::submitLabel() const
{
    if (m_busy)
        return QStringLiteral("Đang kiểm tra…");
    return m_in.kind == KpiConfigKind::rules ? QStringLiteral("Xem trước") : QStringLiteral("Lưu chỉ tiêu");
}

QString KpiEditorState::startsText() const
{
    return QStringLiteral("Bắt đầu: ") + m_starts.value_or(QStringLiteral("Chọn ngày"));
}

QString KpiEditorState::endsText() const
{
    return QStringLiteral("Kết thúc: ") + m_ends.value_or(QStringLiteral("Chọn ngày"));
}

QString KpiEditorState::pickerFirst() const
{
    // The range is worked out from the UTC clock at each call, not kept from when the sheet was
    // opened.
    return kpiDateChoice({}, QDateTime::currentDateTimeUtc()).first.toString(Qt::ISODate);
}

QString KpiEditorState::pickerLast() const
{
    return kpiDateChoice({}, QDateTime::currentDateTimeUtc()).last.toString(Qt::ISODate);
}

QString KpiEditorState::pickerInitial(const QString &current) const
{
    return kpiDateChoice(current, QDateTime::currentDateTimeUtc()).initial.toString(Qt::ISODate);
}

// Rules ask for a reason only when an existing one is edited, which matches validateFields() and
// body(). A reconciliation shows the field only if there is an action to take.
bool KpiEditorState::reasonShown() const
{
    if (m_in.kind == KpiConfigKind::rules)
        return m_in.item.has_value();
    return m_in.kind == KpiConfigKind::reconcile && !m_actions.isEmpty();
}

QStringList KpiEditorState::actionLabels() const
{
    QStringList labels;
    for (const QString &a : m_actions)
        labels << kpiReconcileActionLabel(a);
    return labels;
}

// Ties the editor to its sheet: submitNow() uses the stored route to close it, and release() runs
// when the route goes away. The callback holds a QPointer because the editor may be gone by then.
void KpiEditorState::setRoute(QPointer<rt::Navigator> navigator, rt::RouteId route)
{
    m_navigator = navigator;
    m_route = route;
    widgets::onRouteGone(this, navigator, route, [self = QPointer<KpiEditorState>(this)] {
        if (self)
            self->release();
    });
}

void KpiEditorState::setActive(bool active)
{
    m_active = active;
}

// After this owned() is false and confirmRight() is Gone, so a coroutine that resumes later starts
// no further write. A write already sent is not called back.
void KpiEditorState::release()
{
    m_active = false;
    m_live.release();
    m_branchWatch.reset();
    m_handle = nullptr;
}

// The scope must match the one the editor was opened with. Beyond that a reconciliation can be
// viewed without a capability, targets need "manage_targets" or "manage", and rules need "manage".
bool KpiEditorState::canView(const std::optional<json::object> &summary) const
{
    if (!summary)
        return false;
    const std::optional<QString> scope = kpiScope(*summary);
    if (!scope || *scope != m_in.scope)
        return false;
    if (m_in.kind == KpiConfigKind::reconcile)
        return true;
    const json::object capabilities = kpiCapabilities(*summary);
    if (m_in.kind == KpiConfigKind::targets && kpiGranted(capabilities, "manage_targets"))
        return true;
    return kpiGranted(capabilities, "manage");
}

// Sets m_lost when the right is seen to be gone and sends changed() in every case, so that titles
// and the waiting state follow the summary.
void KpiEditorState::judge()
{
    if (!m_lost) {
        if (m_in.branchRules) {
            m_lost = !m_in.branchRules->allowed || !m_in.branchRules->allowed(nullptr);
        } else {
            const std::optional<KpiRewardRepository> repository = m_live.repository();
            if (m_live.owner() != m_in.owner || !repository || !m_in.repository
                || !isSameKpiRepository(*repository, *m_in.repository)) {
                m_lost = true;
            } else {
                const rt::AsyncValue<json::object> summary = m_live.summary();
                // A summary still loading proves nothing, so it is not taken as a loss. One that
                // finished without data is passed on as nullopt, which canView() refuses.
                if (!summary.isLoading() && !canView(summary.hasData() ? std::optional(summary.value()) : std::nullopt))
                    m_lost = true;
            }
        }
    }
    emit changed();
}

// Checks the right as it stands now instead of relying on m_lost alone. It is stricter than
// judge(): when no loaded summary is at hand it returns false, which blocks writes without marking
// the editor as lost.
bool KpiEditorState::owned() const
{
    if (!m_active || m_lost)
        return false;
    if (m_in.branchRules)
        return m_in.branchRules->allowed && m_in.branchRules->allowed(nullptr);
    const std::optional<KpiRewardRepository> repository = m_live.repository();
    if (m_live.owner() != m_in.owner || !repository || !m_in.repository
        || !isSameKpiRepository(*repository, *m_in.repository))
        return false;
    return canView(m_live.loadedSummary());
}

bool KpiEditorState::mayWrite() const
{
    if (!owned())
        return false;
    // For targets and rules the right to view is also the right to write. A reconciliation can be
    // viewed by scope alone, so writing also needs the opener's canResolve and the live "resolve"
    // capability.
    if (m_in.kind != KpiConfigKind::reconcile)
        return true;
    const std::optional<json::object> summary = m_live.loadedSummary();
    return m_in.canResolve && summary && kpiGranted(kpiCapabilities(*summary), "resolve");
}

// Tells the confirmation dialog which of three cases holds. A summary being loaded again gives
// Verifying, so the dialog can wait for it instead of reporting the right as gone.
KpiEditorState::Right KpiEditorState::confirmRight() const
{
    if (!m_active || m_lost)
        return Right::Gone;
    if (m_in.branchRules)
        return m_in.branchRules->allowed && m_in.branchRules->allowed(nullptr) ? Right::Held : Right::Gone;
    const std::optional<KpiRewardRepository> repository = m_live.repository();
    if (m_live.owner() != m_in.owner || !repository || !m_in.repository
        || !isSameKpiRepository(*repository, *m_in.repository))
        return Right::Gone;
    const rt::AsyncValue<json::object> summary = m_live.summary();
    if (summary.isLoading())
        return Right::Verifying;
    if (!summary.hasData())
        return Right::Gone;
    const json::object &data = summary.value();
    if (kpiScope(data) != std::optional<QString>(m_in.scope))
        return Right::Gone;
    // submitNow() asks no confirmation for targets, so "manage" is here the right needed for
    // rules.
    const char *right = m_in.kind == KpiConfigKind::reconcile ? "resolve" : "manage";
    return kpiGranted(kpiCapabilities(data), right) ? Right::Held : Right::Gone;
}

// Passes the owner on only if it has a branch id. Otherwise the repository calls get no branch
// owner.
std::optional<KpiOwner> KpiEditorState::branchOwner() const
{
    if (m_in.owner && m_in.owner->branchId)
        return m_in.owner;
    return std::nullopt;
}

void KpiEditorState::chooseType(int index)
{
    if (m_busy || !creating() || index < 0 || index > 1)
        return;
    m_type = index == 1 ? QStringLiteral("department") : QStringLiteral("employee");
    // Employee and department ids come from different lists, so an id chosen under one type must
    // not be kept for the other.
    m_target.reset();
    m_targetField.setUp(index == 1 ? QStringLiteral("Phòng ban") : QStringLiteral("Nhân viên"),
                        kpiOptions(m_in.options.if_contains(index == 1 ? "departments" : "employees")), m_target, true,
                        [this](std::optional<qint64> id) { m_target = id; });
    emit changed();
}

// Only the mode changes. The flat amount and the tiers both keep their input, and body() sends
// just the part that belongs to the mode.
void KpiEditorState::chooseMode(int index)
{
    if (m_busy || index < 0 || index > 1)
        return;
    m_mode = index == 1 ? QStringLiteral("tiered") : QStringLiteral("flat");
    emit changed();
}

void KpiEditorState::setRuleEnabled(bool enabled)
{
    if (m_busy)
        return;
    m_enabled = enabled;
    emit changed();
}

void KpiEditorState::pickStarts(const QString &day)
{
    // Ten characters is the length of an ISO day such as 2025-03-01. Text in that form sorts like
    // the dates, which body() relies on when it compares start and end.
    if (m_busy || !owned() || day.size() != 10)
        return;
    m_starts = day;
    emit changed();
}

void KpiEditorState::pickEnds(const QString &day)
{
    if (m_busy || !owned() || day.size() != 10)
        return;
    m_ends = day;
    emit changed();
}

void KpiEditorState::chooseAction(int index)
{
    if (m_busy || index < 0 || index >= m_actions.size())
        return;
    // The index refers to the same order as actionLabels(), which is built from m_actions.
    m_action = m_actions.at(index);
    emit changed();
}

// Needs an item with a valid id and a repository, as both are dereferenced directly. The
// constructor checks the id and owned() before starting it.
QCoro::Task<> KpiEditorState::loadDetail(QPointer<KpiEditorState> self)
{
    const json::object item = self->m_in.item.value_or(json::object{});
    const QString id = QString::number(*kpiId(item.if_contains("id")));
    // A copy held by the coroutine, so the call does not depend on the editor staying alive.
    const KpiRewardRepository repository = *self->m_in.repository;
    try {
        const json::object answer = co_await repository.reconcileDetail(id, self->branchOwner());
        if (!self)
            co_return;
        // The record is the answer's item with every other member of the answer laid over it.
        json::object record = kpiMap(answer.if_contains("item"));
        // For example, an item with status "pending" and a status "resolved" beside it give a
        // record with status "resolved".
        for (const auto &member : answer)
            record[member.key()] = member.value();
        self->setUpReconcile(record);
        self->m_detail = Detail::DetailReady;
    } catch (...) {
        if (!self)
            co_return;
        self->m_detail = Detail::DetailMissing;
    }
    emit self->changed();
}

// Fills the reconciliation part from the loaded record. Status, start date and reward come from
// the record first and from the item the editor was opened with if the record lacks them.
void KpiEditorState::setUpReconcile(const json::object &record)
{
    m_record = record;
    const json::object item = m_in.item.value_or(json::object{});
    KpiOptions matches;
    for (const json::object &match : kpiRows(record.if_contains("matches"))) {
        const std::optional<qint64> id = kpiId(match.if_contains("assignment_id"));
        // A match without an id is left out, because the id is what a resolve sends as
        // assignment_id.
        if (!id)
            continue;
        QString label = kpiLabel(match.if_contains("worker_name"), QStringLiteral("Phân công #%1").arg(*id));
        const json::value *status = match.if_contains("assignment_status");
        if (status && status->is_string())
            label += QStringLiteral(" · ") + jsonTextForm(*status);
        matches.append({*id, label});
    }
    const QString status = record.contains("status") ? textOf(record, "status") : textOf(item, "status");
    // Without the right to write there are no actions, which also hides the reason field and
    // leaves the record for viewing only.
    m_actions = mayWrite() ? kpiReconcileActions(status, !matches.isEmpty()) : QStringList();
    // An earlier choice is kept while it is still offered. Otherwise the first action is taken, so
    // a non-empty list has a selected entry.
    if (!m_actions.isEmpty() && !m_actions.contains(m_action))
        m_action = m_actions.first();
    QString start = optionalText(record, "start_date").value_or(optionalText(item, "start_date").value_or(QStringLiteral("—")));
    m_statusLine = kpiReconcileStatusLabel(status) + QStringLiteral(" · ") + start;
    const json::value *reward = record.if_contains("reward_vnd");
    // A null reward falls back to the item just like a missing one. If both lack it, the line
    // stays empty instead of showing a zero.
    if (!reward || reward->is_null())
        reward = item.if_contains("reward_vnd");
    m_rewardLine = reward && !reward->is_null() ? QStringLiteral("Thưởng ") + kpiVnd(reward) : QString();
    m_assignmentField.setUp(QStringLiteral("Phân công"), matches, m_assignment, true,
                            [this](std::optional<qint64> id) { m_assignment = id; });
}

// Builds the request for a target or a rule, while that of a reconciliation is put together in
// submitNow(). Only an incomplete rule gives nullopt, with m_errorText set, so the target branch
// can dereference the result.
std::optional<json::object> KpiEditorState::body()
{
    json::object body;
    if (m_in.kind == KpiConfigKind::targets) {
        body["month"] = jsonText(m_in.month);
        body["target_type"] = jsonText(m_type);
        body["target_id"] = idValue(m_target);
        body["target_count"] = kpiNumberOf(m_amount.text());
        return body;
    }
    // The days are compared as text. The same day for start and end passes, while 2025-03-02 to
    // 2025-03-01 is refused. Tiered mode with no tiers is caught here because the loop in
    // validateFields() has nothing to check then.
    if (!m_company || !m_starts || !m_ends || *m_ends < *m_starts || (m_mode == u"tiered" && m_tiers.count() == 0)) {
        m_errorText = QStringLiteral("Kiểm tra công ty, thời gian hiệu lực và các mức thưởng.");
        emit changed();
        return std::nullopt;
    }
    body["company_id"] = *m_company;
    body["site_id"] = idValue(m_site);
    body["department_id"] = idValue(m_department);
    body["starts_on"] = jsonText(*m_starts);
    body["ends_on"] = jsonText(*m_ends);
    body["mode"] = jsonText(m_mode);
    body["enabled"] = m_enabled;
    if (m_mode == u"tiered") {
        json::array tiers;
        for (const auto &tier : m_tiers.tiers())
            tiers.push_back(json::object{{"min_count", kpiNumberOf(tier.minCount->text())},
                                         {"amount_vnd", kpiNumberOf(tier.amount->text())}});
        body["tiers"] = std::move(tiers);
    } else {
        body["amount_vnd"] = kpiNumberOf(m_amount.text());
    }
    // Only a change to an existing rule carries its id, version and reason. The version goes back
    // as it was received, or as null if the item had none.
    if (m_in.item) {
        const json::object &item = *m_in.item;
        body["rule_id"] = idValue(kpiId(item.if_contains("id")));
        const json::value *version = item.if_contains("version");
        body["version"] = version ? *version : json::value(nullptr);
        body["reason"] = jsonText(m_reason.text().trimmed());
    }
    return body;
}

bool KpiEditorState::validateFields()
{
    bool valid = true;
    // The argument is evaluated before the call, so each field is validated and can show its own
    // message even after an earlier one failed. Writing valid && field.validate() would stop at
    // the first failure.
    const auto check = [&valid](bool ok) { valid = ok && valid; };
    switch (m_in.kind) {
    case KpiConfigKind::targets:
        check(m_targetField.validate());
        check(m_amount.validate());
        break;
    case KpiConfigKind::rules:
        check(m_companyField.validate());
        check(m_departmentField.validate());
        if (m_mode == u"tiered") {
            for (const auto &tier : m_tiers.tiers()) {
                check(tier.minCount->validate());
                check(tier.amount->validate());
            }
        } else {
            check(m_amount.validate());
        }
        if (m_in.item)
            check(m_reason.validate());
        break;
    case KpiConfigKind::reconcile:
        // Only the field that the chosen action sends is checked. An empty assignment must not
        // block an adjust, for example.
        if (action() == u"resolve")
            check(m_assignmentField.validate());
        if (action() == u"adjust")
            check(m_amount.validate());
        check(m_reason.validate());
        break;
    }
    return valid;
}

void KpiEditorState::submit()
{
    // The fields are validated last, so no messages appear on an editor that is busy or may not
    // write.
    if (m_busy || !mayWrite() || !validateFields())
        return;
    submitNow(this);
}

// Passes on the task of the branch callback or of the repository without awaiting it, so the
// caller can wrap either one in guardWrite().
QCoro::Task<json::object> KpiEditorState::saveRule(json::object body, bool preview) const
{
    if (m_in.branchRules)
        return m_in.branchRules->save(std::move(body), preview);
    return m_in.repository->saveRule(std::move(body), preview);
}

// Writes according to the kind: targets at once, rules after a preview and a confirmation,
// reconciliations after a confirmation. The sheet closes only when saved is true, so a refused
// preview or a declined dialog leaves it open with its input.
QCoro::Task<> KpiEditorState::submitNow(QPointer<KpiEditorState> self)
{
    // Set before the first suspension, so a second submit() finds the editor busy and returns.
    self->m_busy = true;
    self->m_errorText.clear();
    emit self->changed();
    // Copied up front: the reason shown in the confirmation is then exactly the one sent, and the
    // kind can still be read in the catch block.
    const QString reason = self->m_reason.text().trimmed();
    const KpiConfigKind kind = self->m_in.kind;
    bool saved = false;
    try {
        if (kind == KpiConfigKind::targets) {
            const json::object body = *self->body();
            const KpiRewardRepository repository = *self->m_in.repository;
            co_await widgets::guardWrite(repository.saveTarget(body, self->branchOwner()));
            saved = true;
        } else if (kind == KpiConfigKind::rules) {
            const std::optional<json::object> body = self->body();
            if (body) {
                // The same body is sent twice, first with preview true and after the confirmation
                // with false. What is saved is therefore what was previewed, even if a field
                // changes in between.
                const json::object preview = co_await widgets::guardWrite(self->saveRule(*body, true));
                if (self && self->mayWrite()) {
                    const json::value *valid = preview.if_contains("valid");
                    // Only a real true lets the rule go on. A missing or non-boolean value stops
                    // here with a message, and nothing is saved.
                    if (!valid || !valid->is_bool() || !valid->get_bool()) {
                        self->m_errorText = QStringLiteral("ERP chưa xác nhận chính sách hợp lệ.");
                    } else {
                        const json::object rule = kpiMap(preview.if_contains("rule"));
                        const json::value *mode = rule.if_contains("mode");
                        const QString modeText = mode ? jsonTextForm(*mode) : self->m_mode;
                        QString text;
                        if (modeText == u"tiered") {
                            const json::value *tiers = rule.if_contains("tiers");
                            const json::value *sent = body->if_contains("tiers");
                            // The text prefers the rule in the answer and falls back to the body
                            // that was sent. With three tiers sent and no tiers array in the
                            // answer, it still reads 3 tiers.
                            const json::value *counted = tiers && tiers->is_array() ? tiers : sent;
                            text = QString::number(counted && counted->is_array() ? counted->get_array().size() : 0)
                                   + QStringLiteral(" bậc thưởng");
                        } else {
                            const json::value *amount = rule.if_contains("amount_vnd");
                            text = kpiVnd(amount ? amount : body->if_contains("amount_vnd")) + QStringLiteral(" mỗi lượt");
                        }
                        text += QStringLiteral(" · ") + optionalText(rule, "starts_on").value_or(self->m_starts.value_or(QString()))
                                + QStringLiteral(" đến ") + optionalText(rule, "ends_on").value_or(self->m_ends.value_or(QString()));
                        const bool confirmed = co_await confirm(self, QStringLiteral("Xem trước chính sách"), text);
                        // The dialog may stay open for long, so the editor's life and its right
                        // are tested again just before the real write.
                        if (confirmed && self && self->mayWrite()) {
                            co_await widgets::guardWrite(self->saveRule(*body, false));
                            saved = true;
                        }
                    }
                }
            }
        } else {
            const json::object item = self->m_in.item.value_or(json::object{});
            const json::value *recordId = self->m_record.if_contains("id");
            // Id and version come from the loaded record if it has them, as that was fetched after
            // the list row the editor was opened with.
            const std::optional<qint64> id = kpiId(recordId ? recordId : item.if_contains("id"));
            const json::value *recordVersion = self->m_record.if_contains("version");
            const json::value *version = recordVersion ? recordVersion : item.if_contains("version");
            const QString action = self->action();
            if (id && version && !action.isEmpty() && (action != u"resolve" || self->m_assignment)) {
                json::object body{{"action", jsonText(action)}, {"version", *version}, {"reason", jsonText(reason)}};
                // Each extra value is added only for the action that uses it, so an assignment or
                // amount left from another choice is not sent.
                if (action == u"resolve")
                    body["assignment_id"] = *self->m_assignment;
                if (action == u"adjust")
                    body["reward_vnd"] = kpiNumberOf(self->m_amount.text());
                const bool confirmed = co_await confirm(self, QStringLiteral("Xác nhận đối soát"), QStringLiteral("Lý do: ") + reason);
                if (confirmed && self && self->mayWrite()) {
                    const KpiRewardRepository repository = *self->m_in.repository;
                    co_await widgets::guardWrite(repository.reconcileConversion(QString::number(*id), body, self->branchOwner()));
                    saved = true;
                }
            }
        }
        if (saved && self && self->m_active && self->owned()) {
            const bool branch = self->m_in.branchRules.has_value();
            // Read before finished() is sent, because its handlers or the closing of the route may
            // destroy the editor, and release() clears m_handle.
            QPointer<rt::ContainerHandle> handle = self->m_handle;
            emit self->finished(true);
            // The true is the result of the sheet, which showKpiEditor() awaits and hands to its
            // caller.
            if (self && self->m_navigator)
                self->m_navigator->remove(self->m_route, true);
            // The saved change can alter the summary, so the provider is made to compute it again.
            // Branch rules do not rest on that summary and leave it alone.
            if (!branch && handle)
                handle->container().invalidate(kpiRewardSummaryProvider);
        }
    } catch (...) {
        // The failure text is shown only while the right still holds. Testing self first matters,
        // as the editor can be gone when the exception arrives.
        if (self && self->owned())
            self->m_errorText = kpiEditorFailureText(kind, std::current_exception());
    }
    if (self && self->m_active) {
        self->m_busy = false;
        emit self->changed();
    }
}

// Shows a yes or no dialog and returns true only for an explicit true, given while the right is
// still Held. A missing navigator or a dismissed dialog counts as no.
QCoro::Task<bool> KpiEditorState::confirm(QPointer<KpiEditorState> self, QString title, QString text)
{
    // Uses the navigator that holds the sheet if setRoute() stored one, and otherwise looks it up
    // from the editor.
    QPointer<rt::Navigator> navigator = self->m_navigator ? self->m_navigator.data() : rt::Navigator::of(self);
    if (!navigator)
        co_return false;
    auto *dialog = new KpiConfirmState(self, std::move(title), std::move(text));
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    // The QML engine owns the dialog state and may delete it during the wait, so it is reached
    // afterwards only through this QPointer.
    QPointer<KpiConfirmState> held(dialog);
    rt::Route route = rt::Route::page(QUrl(viewBase + QStringLiteral("KpiConfirmDialog.qml")),
                                      {{QStringLiteral("confirmation"), QVariant::fromValue<QObject *>(dialog)}},
                                      QStringLiteral("kpi/confirm"));
    const QVariant answer = co_await navigator->showDialog(std::move(route));
    const bool allowed = held && held->allowed();
    co_return allowed && answer.typeId() == QMetaType::Bool && answer.toBool();
}

KpiConfirmState::KpiConfirmState(KpiEditorState *editor, QString title, QString text, QObject *parent)
    : QObject(parent), m_editor(editor), m_title(std::move(title)), m_text(std::move(text))
{
    // Passes the editor's changes on, so an open dialog reads its title and allowed state again as
    // soon as the right changes.
    connect(editor, &KpiEditorState::changed, this, &KpiConfirmState::changed);
}

QString KpiConfirmState::title() const
{
    // A vanished editor is treated like a lost right, so the dialog then shows that the session or
    // right has changed.
    const KpiEditorState::Right right = m_editor ? m_editor->confirmRight() : KpiEditorState::Right::Gone;
    if (right == KpiEditorState::Right::Held)
        return m_title;
    return right == KpiEditorState::Right::Verifying ? QStringLiteral("Đang xác minh quyền xử lý")
                                                     : QStringLiteral("Phiên hoặc quyền xử lý đã thay đổi");
}

bool KpiConfirmState::allowed() const
{
    return m_editor && m_editor->confirmRight() == KpiEditorState::Right::Held;
}

// Opens the editor as a bottom sheet and returns true only if it closed with a boolean true. A
// swipe away, another kind of result or a missing navigator gives false.
QCoro::Task<bool> showKpiEditor(QObject *opener, rt::ContainerHandle *handle, KpiEditorInputs inputs)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(opener);
    if (!navigator)
        co_return false;
    auto *editor = new KpiEditorState(handle, std::move(inputs));
    // The editor is created without a parent, so the QML engine is made responsible for deleting
    // it.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(viewBase + QStringLiteral("KpiEditorSheet.qml")),
                                      {{QStringLiteral("editor"), QVariant::fromValue<QObject *>(editor)}},
                                      QStringLiteral("kpi/editor"));
    // Has to come before the sheet is shown, since the route is moved into that call and its id is
    // needed to close the sheet after a save.
    editor->setRoute(navigator, route.id);
    rt::SheetOptions options;
    options.heightFraction = 0.84;
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), options);
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// Opens the rule editor for a branch. No owner or repository is set, because the callbacks in
// branchRules supply both the check of the right and the save.
QCoro::Task<bool> openBranchRewardEditor(QObject *opener, rt::ContainerHandle *handle, KpiBranchRules branchRules,
                                         json::object options, std::optional<json::object> item)
{
    KpiEditorInputs inputs;
    inputs.kind = KpiConfigKind::rules;
    inputs.branchRules = std::move(branchRules);
    // With this scope the constructor does not choose a department in advance, as it does that
    // only for "team".
    inputs.scope = QStringLiteral("branch");
    inputs.options = std::move(options);
    inputs.item = std::move(item);
    const bool saved = co_await showKpiEditor(opener, handle, std::move(inputs));
    co_return saved;
}

} // namespace vudar
