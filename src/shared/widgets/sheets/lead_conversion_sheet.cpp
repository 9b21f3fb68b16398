/*
 * Drives a sheet that reads a lead's conversion through the opener's repository, takes the card
 * number, company, start date and reason, and writes them back. Provider changes arrive through
 * build(), which compares the live session, capabilities, scope and repository with the request,
 * then locks the sheet or has the typed fields wiped. load() and save() hand over to coroutines
 * that check after their await whether the sheet still exists and may act. The getters, checks and
 * write work from m_shown, so a context must be adopted before saving, and setRoute() must run
 * before the sheet is shown.
 */
#include "shared/widgets/sheets/lead_conversion_sheet.h"
#include "shared/widgets/frame/route_lifetime.h"

#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/kpi_reward_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/utils/kpi_reason.h"
#include "core/utils/vietnam_time.h"
#include "runtime/after_next_frame.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace vudar::widgets {

namespace {

const QString kOtherConversation =
    QStringLiteral("ERP liên kết bước Thành công với hội thoại khác. Mở hồ sơ từ danh sách Lead để tiếp tục.");

std::optional<LeadConversionBranchScope> repositoryScope(const std::optional<BranchCrmScope> &scope)
{
    if (!scope)
        return std::nullopt;
    return LeadConversionBranchScope{scope->branchId, scope->generation, scope->principal};
}

// Rethrows the stored exception to sort it by type. An ApiFailure without a status counts as 0
// and, like a 500 or a foreign exception type, ends at the general text on the last line.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        switch (failure.statusCode().value_or(0)) {
        case 409:
            return QStringLiteral("Hồ sơ đã thay đổi. Kiểm tra lại dữ liệu mới trước khi lưu.");
        case 422:
            return QStringLiteral("ERP từ chối thông tin đã nhập. Kiểm tra CCCD, ngày vào làm và công ty.");
        case 401:
        case 403:
        case 404:
            return QStringLiteral("Phiên hoặc quyền xử lý hồ sơ đã thay đổi.");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("Chưa thể lưu chuyển đổi. Vui lòng thử lại.");
}

} // namespace

QVariant CompanyOptionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LeadCompanyOption &c = m_rows.at(index.row());
    if (role == IdRole)
        return c.id;
    if (role == NameRole || role == Qt::DisplayRole)
        return c.name;
    return {};
}

void CompanyOptionModel::setRows(QList<LeadCompanyOption> rows)
{
    // The reset makes attached views drop the rows they hold. The selection lives in m_companyId,
    // not in the model, so it is not touched here.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

LeadConversionSheetState::LeadConversionSheetState(rt::ProviderContainer *container, LeadConversionRequest request,
                                                   QObject *parent)
    : QObject(parent), m_container(container), m_request(std::move(request)), m_companies(new CompanyOptionModel(this)),
      m_cccd(new FormField(this)), m_reason(new FormField(this))
{
    // The validator asks hasRecord() at each run, so an empty number turns from wrong to
    // acceptable once a context with a record is adopted.
    m_cccd->setValidator([this](const QString &text) { return checkCccd(text, hasRecord()); });
    m_reason->setValidator([](const QString &text) { return validateKpiReason(text); });
    if (m_container) {
        m_watcher = std::make_unique<rt::ProviderWatcher>(*m_container, [this](rt::ProviderWatcher &w) { build(w); });
        m_watcher->start();
    }
    if (owned()) {
        load();
    } else {
        // Without ownership nothing is read: an empty context stands in for the loaded one, so
        // status() does not stay at "loading".
        m_loading = false;
        m_context = LeadConversionContext{};
        adopt(*m_context);
    }
}

LeadConversionSheetState::~LeadConversionSheetState()
{
    // The watcher goes first, so that no rebuild can run build() on an object being destroyed.
    m_watcher.reset();
    // The number typed goes before the inputs do.
    m_cccd->clear();
    m_reason->clear();
}

std::optional<QString> LeadConversionSheetState::checkCccd(const QString &text, bool hasRecord)
{
    // \A and \z bind the whole text, where $ would also accept a trailing line break.
    // "123456789012" passes; "12345678901", with 11 digits, does not.
    static const QRegularExpression twelve(QStringLiteral("\\A[0-9]{12}\\z"));
    // With a record, empty means keeping the stored number; saveNow() then sends none.
    if (text.isEmpty() && hasRecord)
        return std::nullopt;
    if (!twelve.match(text).hasMatch())
        return QStringLiteral("CCCD phải có đúng 12 chữ số.");
    return std::nullopt;
}

QDate LeadConversionSheetState::firstSelectableDay()
{
    return QDate(1900, 1, 1);
}

QDate LeadConversionSheetState::lastSelectableDay(const QDate &today)
{
    // For a today anywhere in 2030 this gives the last day of 2040.
    return QDate(today.year() + 10, 12, 31);
}

void LeadConversionSheetState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
    // QML owns this object and may keep it until garbage collection, so the typed text is wiped
    // when the route goes and not left for the destructor.
    onRouteGone(this, m_navigator, route, [this] {
        m_watcher.reset();
        m_cccd->clear();
        m_reason->clear();
    });
}

// Turning inactive makes both ownership checks fail, so the rebuild locks the sheet through
// m_revoked; a later true does not unlock it.
void LeadConversionSheetState::setActive(bool active)
{
    m_active = active;
    if (m_watcher)
        m_watcher->rebuild();
}

bool LeadConversionSheetState::attached() const
{
    // Before it is shown the sheet counts as attached; once closed it never is again.
    return !m_route || (m_navigator && m_navigator->contains(*m_route));
}

// Nothing is cached: each call compares the live values with the request, so callers ask again
// after a wait. The same principal under another credential generation no longer owns the sheet.
bool LeadConversionSheetState::owned() const
{
    if (!attached() || !m_active || m_revoked || !m_container)
        return false;
    const AuthSessionPtr session = m_container->read(currentSessionProvider);
    if (!session || session->principalNamespace() != m_request.principal
        || session->credentialGeneration() != m_request.generation)
        return false;
    const std::optional<MobileCapabilities> capabilities = m_container->read(settledCapabilitiesProvider);
    if (!capabilities)
        return false;
    if (m_request.requiresWorkspaceScope && !capabilities->viewWorkspace)
        return false;
    if (m_request.branchScope) {
        if (m_container->read(branchCrmScopeProvider) != m_request.branchScope)
            return false;
        // The role code is compared trimmed and in lower case, so " Branch_Director " counts.
        // Holding updateVudar fails this test even when the stage right is there.
        const bool stageRight = capabilities->roleCode.value_or(QString()).trimmed().toLower() == u"branch_director"
                                && capabilities->branchCrmUpdateLeadStage && !capabilities->updateVudar;
        if (!stageRight)
            return false;
    }
    return m_request.repository && m_container->read(leadRepositoryProvider).isSameAs(*m_request.repository);
}

bool LeadConversionSheetState::maySave() const
{
    if (!owned())
        return false;
    // owned() has already required the stage right for a branch request, and it refuses holders of
    // updateVudar, so that right must not be asked for here.
    if (m_request.branchScope)
        return true;
    const std::optional<MobileCapabilities> capabilities = m_container->read(settledCapabilitiesProvider);
    return capabilities && capabilities->updateVudar;
}

void LeadConversionSheetState::build(rt::ProviderWatcher &w)
{
    // owned() merely reads these providers; the watches are what bring build() back when one of
    // them changes.
    w.watch(currentSessionProvider);
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    w.watch(leadRepositoryProvider);
    if (m_request.branchScope)
        w.watch(branchCrmScopeProvider);
    // Capabilities that could not be read again leave the sheet unable to save, not locked: the
    // right to save may come back with them.
    const bool lost = !m_revoked && !owned() && (capabilities || !ownedWithoutCapabilities());
    // With capabilities missing but the session unchanged, ownedWithoutCapabilities() holds, lost
    // is false and the next branch merely schedules the wipe. With capabilities present and the
    // session changed, lost is true and m_revoked is set, which no method sets back.
    if (lost) {
        m_revoked = true;
        scheduleClearing();
    } else if (!maySave()) {
        scheduleClearing();
    }
    emit changed();
}

// Mirrors owned() without the capability checks. A new condition on session, scope or repository
// belongs in both, or build() would misjudge what was lost.
bool LeadConversionSheetState::ownedWithoutCapabilities() const
{
    if (!attached() || !m_active || m_revoked || !m_container)
        return false;
    const AuthSessionPtr session = m_container->read(currentSessionProvider);
    if (!session || session->principalNamespace() != m_request.principal
        || session->credentialGeneration() != m_request.generation)
        return false;
    if (m_request.branchScope && m_container->read(branchCrmScopeProvider) != m_request.branchScope)
        return false;
    return m_request.repository && m_container->read(leadRepositoryProvider).isSameAs(*m_request.repository);
}

// Puts the wipe off until after the next frame instead of changing the fields inside a provider
// rebuild. The flag folds several rebuilds into one callback.
void LeadConversionSheetState::scheduleClearing()
{
    if (m_clearingScheduled || (m_cccd->isEmpty() && m_reason->isEmpty()))
        return;
    m_clearingScheduled = true;
    QPointer<LeadConversionSheetState> self(this);
    rt::afterNextFrame(nullptr, this, [self] {
        if (!self)
            return;
        self->m_clearingScheduled = false;
        // Asked again because the right may have come back meanwhile, in which case the input
        // stays.
        if (!self->maySave())
            self->clearInputs();
    });
}

void LeadConversionSheetState::clearInputs()
{
    m_cccd->clear();
    m_reason->clear();
}

bool LeadConversionSheetState::matchesConversation(const LeadConversionContext &context) const
{
    // A request without a conversation accepts any context. Otherwise the numeric id is compared
    // as text: 42 matches "42" but not "042", and a context without an id does not match.
    if (!m_request.conversationId)
        return true;
    return context.stageConversationId && QString::number(*context.stageConversationId) == *m_request.conversationId;
}

QString LeadConversionSheetState::status() const
{
    // The order matters: a revoked sheet reports that even while a read is under way, and the
    // context is looked at only once it is known to exist.
    if (m_revoked)
        return QStringLiteral("revoked");
    if (m_loading)
        return QStringLiteral("loading");
    if (m_loadFailed || !m_shown)
        return QStringLiteral("error");
    if (!matchesConversation(*m_shown))
        return QStringLiteral("mismatch");
    return QStringLiteral("form");
}

bool LeadConversionSheetState::editable() const
{
    if (!m_shown || !maySave())
        return false;
    const LeadConversionContext &c = *m_shown;
    // An existing record needs canEdit and a version, a first recording needs canConvert. Both
    // also need the stage's conversation id and lock version.
    const bool allowed = c.conversion ? c.canEdit && c.conversion->conversionVersion.has_value() : c.canConvert;
    return allowed && c.stageConversationId && c.stageLockVersion;
}

QString LeadConversionSheetState::recordStatus() const
{
    if (!hasRecord())
        return {};
    const QString status = m_shown->conversion->status;
    if (status == u"verified")
        return QStringLiteral("Đã xác minh");
    if (status == u"ambiguous")
        return QStringLiteral("Cần đối soát");
    if (status == u"duplicate")
        return QStringLiteral("Trùng chuyển đổi");
    if (status == u"cancelled")
        return QStringLiteral("Đã hủy");
    // A status not listed above reads the same as a pending one.
    return QStringLiteral("Chờ đối soát");
}

QString LeadConversionSheetState::cccdHint() const
{
    return hasRecord() ? QStringLiteral("Để trống để giữ CCCD đã lưu") : QStringLiteral("Nhập 12 chữ số");
}

int LeadConversionSheetState::companyIndex() const
{
    const QList<LeadCompanyOption> &rows = m_companies->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (m_companyId == rows.at(i).id)
            return i;
    }
    // No row carries the selected id, which is also the case when nothing is selected.
    return -1;
}

QString LeadConversionSheetState::companyLine() const
{
    QString name;
    // The selected row wins, then the record's company, then the default's name. An empty name at
    // any of these steps ends as "Chưa xác định".
    if (const int i = companyIndex(); i >= 0)
        name = m_companies->rows().at(i).name;
    else if (m_shown && m_shown->conversion && m_shown->conversion->companyName)
        name = *m_shown->conversion->companyName;
    else if (m_shown && m_shown->defaultCompanyName)
        name = *m_shown->defaultCompanyName;
    if (name.isEmpty())
        name = QStringLiteral("Chưa xác định");
    return QStringLiteral("Công ty / nhà máy: ") + name;
}

QString LeadConversionSheetState::startDateText() const
{
    if (editable())
        return m_startDate ? QStringLiteral("Ngày vào làm: ") + *m_startDate : QStringLiteral("Chọn ngày vào làm");
    return QStringLiteral("Ngày vào làm: ") + m_startDate.value_or(QStringLiteral("Chưa xác định"));
}

QString LeadConversionSheetState::saveText() const
{
    if (m_saving)
        return QStringLiteral("Đang lưu…");
    return hasRecord() ? QStringLiteral("Lưu điều chỉnh") : QStringLiteral("Ghi nhận thành công");
}

void LeadConversionSheetState::adopt(const LeadConversionContext &context)
{
    m_shown = context;
    m_companies->setRows(context.companies);
    // The default outranks the recorded company: with default 7 and recorded 3 the selection
    // becomes 7. With neither it is unset, and an earlier choice by the user is lost as well.
    m_companyId = context.defaultCompanyId ? context.defaultCompanyId
                  : context.conversion    ? context.conversion->companyId
                                          : std::nullopt;
    m_startDate = context.startDate ? context.startDate : context.conversion ? context.conversion->startDate : std::nullopt;
}

// The caller must know that the request holds a repository, since loadNow() dereferences it;
// owned() guarantees that.
void LeadConversionSheetState::load()
{
    m_shown.reset();
    m_context.reset();
    m_loading = true;
    m_loadFailed = false;
    // Raising the generation first makes an earlier read that is still under way stale.
    loadNow(++m_loadGeneration);
    emit changed();
}

QCoro::Task<> LeadConversionSheetState::loadNow(quint64 generation)
{
    QPointer<LeadConversionSheetState> self(this);
    std::optional<LeadConversionContext> context;
    try {
        LeadConversionContext read =
            co_await m_request.repository->conversionContext(m_request.contactId, repositoryScope(m_request.branchScope));
        context = std::move(read);
    } catch (...) {
    }
    // If load() ran twice, the reads carry 1 and 2, and the answer to 1 is dropped whichever comes
    // first. self is tested before the members, which are gone if the object is.
    if (!self || generation != m_loadGeneration || !attached())
        co_return;
    m_loading = false;
    // A thrown error left context empty, so failure needs no flag of its own.
    m_loadFailed = !context;
    if (context) {
        m_context = context;
        adopt(*context);
    }
    emit changed();
}

void LeadConversionSheetState::reload()
{
    // Refused during a save, as it would wipe the fields and replace the context under the write.
    // The conflict path in saveNow() therefore calls load() directly.
    if (!owned() || m_saving)
        return;
    clearInputs();
    m_error.clear();
    load();
}

void LeadConversionSheetState::chooseCompany(int index)
{
    // The index comes from QML and is checked against the current rows, which a reload may have
    // replaced.
    if (m_saving || !editable() || index < 0 || index >= m_companies->rowCount())
        return;
    m_companyId = m_companies->rows().at(index).id;
    m_companyError.clear();
    emit changed();
}

QDate LeadConversionSheetState::today() const
{
    // The day is Vietnam's, not the device's: at 18:00 UTC it is already 01:00 of the next day
    // there.
    return VietnamTime::wallClock(m_container->read(displayClockSourceProvider)->now().toUTC()).date();
}

QString LeadConversionSheetState::firstDay() const
{
    return firstSelectableDay().toString(QStringLiteral("yyyy-MM-dd"));
}

QString LeadConversionSheetState::lastDay() const
{
    return lastSelectableDay(today()).toString(QStringLiteral("yyyy-MM-dd"));
}

QString LeadConversionSheetState::pickerDay() const
{
    const QDate day = m_startDate ? QDate::fromString(*m_startDate, QStringLiteral("yyyy-MM-dd")) : QDate();
    const QDate now = today();
    // A missing, unreadable or out-of-range date opens the picker on today, so that it starts
    // within its own bounds.
    if (!day.isValid() || day < firstSelectableDay() || day > lastSelectableDay(now))
        return now.toString(QStringLiteral("yyyy-MM-dd"));
    return *m_startDate;
}

void LeadConversionSheetState::pickDay(const QString &day)
{
    if (m_saving || !editable())
        return;
    const QDate picked = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!picked.isValid() || picked < firstSelectableDay() || picked > lastSelectableDay(today()))
        return;
    // The bounds and editable() are checked above because setPickedDate() itself asks only for
    // ownership and a valid date.
    setPickedDate(picked);
}

void LeadConversionSheetState::setPickedDate(const QDate &day)
{
    if (!owned() || !day.isValid())
        return;
    m_startDate = day.toString(QStringLiteral("yyyy-MM-dd"));
    emit changed();
}

void LeadConversionSheetState::save()
{
    if (!maySave() || !m_shown || !matchesConversation(*m_shown) || m_saving || !editable())
        return;
    bool valid = m_cccd->validate();
    // companyChoice() is false when the context names a default company, which adopt() has then
    // already selected.
    if (companyChoice() && !m_companyId) {
        m_companyError = QStringLiteral("Chọn công ty hoặc nhà máy.");
        valid = false;
    } else {
        m_companyError.clear();
    }
    // validate() stands before && so that it runs even when valid is already false; otherwise the
    // reason's error would appear only after the other fields were corrected.
    if (hasRecord())
        valid = m_reason->validate() && valid;
    if (!valid) {
        emit changed();
        return;
    }
    // The company is set by now, by default or by choice, so in practice the start date is what
    // can be missing. saveNow() dereferences both.
    if (!m_companyId || !m_startDate) {
        m_error = QStringLiteral("Chọn công ty và ngày vào làm.");
        emit changed();
        return;
    }
    saveNow(*m_shown);
}

QCoro::Task<> LeadConversionSheetState::saveNow(LeadConversionContext shown)
{
    QPointer<LeadConversionSheetState> self(this);
    // Set before the await, so a second save() returns early while this one runs.
    m_saving = true;
    m_error.clear();
    emit changed();
    // The values sent are copied, so the reply is later compared with what was sent and not with
    // what the form holds by then.
    const qint64 companyId = *m_companyId;
    const QString startDate = *m_startDate;
    const std::optional<QString> cccd = m_cccd->isEmpty() ? std::nullopt : std::optional(m_cccd->text());
    // A reason goes along only when adjusting an existing record.
    const std::optional<QString> reason = shown.conversion ? std::optional(m_reason->text().trimmed()) : std::nullopt;
    // The coroutine keeps its own copy, which outlives the sheet if it is destroyed during the
    // write.
    const LeadRepository repository = *m_request.repository;
    try {
        const LeadConversionContext saved =
            co_await widgets::guardWrite(repository.saveConversion(m_request.contactId, repositoryScope(m_request.branchScope),
                                                                   cccd, companyId, shown, reason, startDate),
                                         ApiFailure(QStringLiteral("Chưa thể lưu chuyển đổi. Vui lòng thử lại.")));
        if (!self)
            co_return;
        if (attached() && maySave()) {
            // A reply without an error is not enough: it must hold a conversion for the same
            // conversation. A branch request must also get back the very company and start date it
            // sent; sending company 7 and reading back 3 is not confirmed.
            const bool confirmed =
                saved.conversion && matchesConversation(saved)
                && (!m_request.branchScope
                    || (saved.conversion->companyId == companyId && saved.conversion->startDate == startDate));
            if (confirmed) {
                m_cccd->clear();
                // Taken before the route is removed, since the removal may end this object's life;
                // no member is used afterwards.
                rt::ProviderContainer *container = m_container;
                if (m_navigator && m_route)
                    m_navigator->remove(*m_route, true);
                container->invalidate(vudarProvider);
                container->invalidate(dashboardProvider);
                container->invalidate(kpiRewardSummaryProvider);
                co_return;
            }
            m_error = QStringLiteral("ERP chưa xác nhận chuyển đổi. Tải lại hồ sơ để kiểm tra.");
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && owned()) {
            bool conflict = false;
            try {
                std::rethrow_exception(error);
            } catch (const ApiFailure &failure) {
                // An ApiFailure without a status does not equal 409, so it keeps the form as
                // typed.
                conflict = failure.statusCode() == 409;
            } catch (...) {
            }
            if (conflict) {
                // On a conflict the shown context is outdated, so the typed number and reason are
                // wiped and the record is read again. load() leaves m_error alone, so the message
                // below stays through the reload.
                clearInputs();
                load();
            }
            m_error = failureText(error);
        }
    }
    if (!self)
        co_return;
    if (attached() && m_active)
        m_saving = false;
    emit changed();
}

QCoro::Task<bool> showLeadConversionSheet(QPointer<rt::Navigator> navigator, rt::ProviderContainer *container,
                                          LeadConversionRequest request)
{
    // The repository is required up front because the sheet cannot own or load anything without
    // it.
    if (!navigator || !container || !request.repository)
        co_return false;
    QPointer<LeadConversionSheetState> state = new LeadConversionSheetState(container, std::move(request));
    // The state has no parent; the QML engine deletes it once nothing refers to it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/LeadConversionSheet.qml")),
                                      {{QStringLiteral("conversion"), QVariant::fromValue(state.data())}});
    // Must come before the route is moved into the navigator, as its id is read here.
    state->setRoute(route.id, navigator);
    rt::SheetOptions options;
    options.heightFraction = 0.82;
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), options);
    // A dismissed sheet yields no bool and so counts as false; the true comes from the route
    // removal in saveNow().
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace vudar::widgets
