/*
 * Collects a leaving day and a reason in a dialog and hands them back as one pair.
 * openResignationDialog() creates the state, starts it, shows its route and waits; confirm() packs
 * the pair into a map, and the coroutine reads date and reason out of the map the dialog answers
 * with. Meanwhile rebuild() watches the session and the access revision and erases the draft once
 * they no longer fit what the constructor stored. start() must come before any input, since
 * pickDate() and result() refuse everything until it has run.
 */
#include "features/management/management_resignation_dialog.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/utils/iso_day.h"
#include "core/utils/vietnam_time.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "runtime/navigator.h"
#include "shared/widgets/frame/route_lifetime.h"

#include <QQmlEngine>

namespace vudar {

ManagementResignationDialogState::ManagementResignationDialogState(rt::ContainerHandle *handle, AuthSessionPtr session,
                                                                   bool canScheduleAccountLock, QObject *parent)
    : ScreenState(parent), m_session(std::move(session)), m_notice(canScheduleAccountLock)
{
    setContainer(handle);
    m_reason = new widgets::FormField(this);
    m_reason->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return QStringLiteral("Hãy nhập lý do nghỉ việc.");
        return std::nullopt;
    });
    if (handle) {
        rt::ProviderContainer &c = handle->container();
        // Both counters are the baseline that rebuild() compares with to tell a harmless revision
        // move from one that costs the draft.
        m_revision = c.read(managementAccessRevisionProvider);
        m_invalidations = c.read(managementAccessRevisionProvider.notifier())->invalidations();
    }
}

ManagementResignationDialogState::~ManagementResignationDialogState()
{
    m_shown = false;
}

void ManagementResignationDialogState::start()
{
    if (!container())
        return;
    // Set before componentComplete(), because allowed() is false while this flag is down. The
    // object is made with new, not by QML, so completion is called by hand.
    m_shown = true;
    componentComplete();
}

void ManagementResignationDialogState::stop()
{
    m_shown = false;
    watcher().reset();
}

qint64 ManagementResignationDialogState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : m_revision;
}

bool ManagementResignationDialogState::allowedFor(const AuthSessionPtr &current, qint64 revision) const
{
    // The discarded flag comes first, so a lost draft stays refused even if the same owner
    // returns. The null tests must precede the dereferences.
    return !m_discarded && revision == m_revision && m_session && current && sameManagementOwner(*m_session, current.get())
        && m_session->user().role == current->user().role
        && m_session->user().companyRoleCode == current->user().companyRoleCode;
}

bool ManagementResignationDialogState::allowed() const
{
    return m_shown && providers() && allowedFor(providers()->read(currentSessionProvider), readRevision());
}

void ManagementResignationDialogState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    if (revision != m_revision && !m_discarded) {
        // A plain return to the window moves the revision too; that alone loses nothing typed.
        const qint64 invalidations = w.read(managementAccessRevisionProvider.notifier())->invalidations();
        // Example: the revision goes from 4 to 5. With the invalidation count unchanged, 5 becomes
        // the baseline and the draft stays; with a changed count the baseline stays 4,
        // allowedFor() fails and the draft is erased.
        if (invalidations == m_invalidations)
            m_revision = revision;
    }
    if (!m_discarded && !allowedFor(current, revision))
        discardDraft();
    emit changed();
}

void ManagementResignationDialogState::discardDraft()
{
    m_discarded = true;
    m_date.reset();
    m_dateError.clear();
    m_reason->clear();
}

QString ManagementResignationDialogState::dateText() const
{
    return m_date ? m_date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString ManagementResignationDialogState::dateStart() const
{
    const QDateTime now = container() ? container()->container().read(managementClockProvider)->now() : QDateTime::currentDateTimeUtc();
    // A day already chosen wins; otherwise the picker starts on the Vietnam calendar day, which
    // can be one ahead of the UTC date.
    const QDate day = m_date.value_or(VietnamTime::calendarDay(now).date());
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

void ManagementResignationDialogState::pickDate(const QString &day)
{
    // Zero-padded yyyy-MM-dd strings sort like the days themselves, so comparing text is enough
    // for the range; both end days are accepted.
    const std::optional<QDate> picked = isoDay(QStringView(day));
    // A day picked after the scope was lost is not kept.
    if (!picked || !allowed() || day < dateFrom() || day > dateTo())
        return;
    m_date = picked;
    m_dateError.clear();
    emit changed();
}

std::optional<ManagementResignation> ManagementResignationDialogState::result()
{
    if (!allowed())
        return std::nullopt;
    // Both fields are checked before returning, so one attempt shows both messages.
    m_dateError = m_date ? QString() : QStringLiteral("Hãy chọn ngày nghỉ việc.");
    const bool reasonOk = m_reason->validate();
    emit changed();
    if (!m_date || !reasonOk)
        return std::nullopt;
    return ManagementResignation{m_date->toString(QStringLiteral("yyyy-MM-dd")), m_reason->text().trimmed()};
}

QVariant ManagementResignationDialogState::confirm()
{
    const std::optional<ManagementResignation> r = result();
    if (!r)
        return {};
    return QVariantMap{{QStringLiteral("date"), r->date}, {QStringLiteral("reason"), r->reason}};
}

QCoro::Task<std::optional<ManagementResignation>> openResignationDialog(QObject *from, QPointer<rt::ContainerHandle> handle,
                                                                        AuthSessionPtr session, bool canScheduleAccountLock)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator || !handle)
        co_return std::nullopt;
    QPointer<ManagementResignationDialogState> dialog
        = new ManagementResignationDialogState(handle, std::move(session), canScheduleAccountLock);
    // The state has no parent and is left to the QML engine, which may delete it; hence the
    // QPointer and the test in the callback below.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    dialog->start();
    rt::Route route = rt::Route::page(managementViewUrl("ManagementResignationDialog.qml"),
                                      {{QStringLiteral("dialog"), QVariant::fromValue(dialog.data())}},
                                      QStringLiteral("management/resignation"));
    // Uses route.id, so it has to run before the route is moved into showDialog().
    widgets::onRouteGone(dialog, navigator, route.id, [dialog] {
        if (dialog)
            dialog->stop();
    });
    QPointer<rt::Navigator> guard(navigator);
    QVariant answer;
    try {
        answer = co_await guard->showDialog(std::move(route));
    } catch (...) {
    }
    // An invalid answer, as after a throw, converts to an empty map, so a missing "date" key means
    // no pair.
    const QVariantMap map = answer.toMap();
    if (!map.contains(QStringLiteral("date")))
        co_return std::nullopt;
    ManagementResignation result{map.value(QStringLiteral("date")).toString(), map.value(QStringLiteral("reason")).toString()};
    co_return result;
}

} // namespace vudar
