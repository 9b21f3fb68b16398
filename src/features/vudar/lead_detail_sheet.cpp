/*
 * Runs the detail sheet of one lead: what it shows, and the stage change, conversion, chat and
 * assignment started from it. The sheet belongs to the login, read scope and repository it was
 * opened with. A watcher keeps the displayed state current and records when that ownership is
 * lost, while the actions check it again with ownsDetail before they start and after their waits.
 * Saving and busy flags keep actions from overlapping, and the coroutines hold a guarded pointer
 * because the sheet can go away while they wait.
 */
#include "features/vudar/lead_detail_sheet.h"

#include "core/network/api_failure.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/connectivity.h"
#include "core/providers/display_clock.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "features/vudar/lead_content_view.h"
#include "features/vudar/vudar_screen_state.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"
#include "shared/widgets/frame/route_lifetime.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>

namespace vudar::leads {

namespace json = boost::json;

namespace {

const QString kMessengerUnverified = QStringLiteral("Không xác minh được hội thoại Messenger của Lead.");

// Absent capabilities give the narrower scope. ownsDetail tests for their absence separately, so
// this fallback does not grant it anything.
QString readScopeOf(const std::optional<MobileCapabilities> &capabilities)
{
    return capabilities && capabilities->viewWorkspace ? QStringLiteral("workspace") : QStringLiteral("assigned");
}

// A failure from the sending on: the server may have applied it.
struct SentUnconfirmed {
    std::exception_ptr cause;
};

} // namespace

// The facts depend on the lead alone and are filled once here; the history shows relative times
// and is filled by build. The watcher starts last, because build needs the models and the scope.
LeadDetailSheetState::LeadDetailSheetState(VudarScreenState *screen, Lead lead, DetailReadScope scope,
                                           LeadRepository repository, bool verified, QObject *parent)
    : QObject(parent), m_screen(screen), m_lead(std::move(lead)), m_scope(std::move(scope)),
      m_repository(std::move(repository)), m_verified(verified), m_phone(leadIdentityPhone(m_lead)),
      m_history(new TextPairModel(this)), m_facts(new TextPairModel(this))
{
    m_navigator = rt::Navigator::of(screen);
    m_facts->setRows(leadFactRows(*m_lead));
    if (rt::ProviderContainer *c = container()) {
        m_watcher = std::make_unique<rt::ProviderWatcher>(*c, [this](rt::ProviderWatcher &w) { build(w); });
        m_watcher->start();
    }
}

// Until the route is known, shown and top answer no. When the route goes, the watcher is dropped,
// so a sheet that has left the screen is no longer rebuilt.
void LeadDetailSheetState::setRoute(rt::RouteId route)
{
    m_route = route;
    widgets::onRouteGone(this, m_navigator, route, [this] { m_watcher.reset(); });
}

LeadDetailSheetState::~LeadDetailSheetState()
{
    // The watcher's callback uses this object, so it goes before the other members are destroyed.
    m_watcher.reset();
}

// Null when the screen is gone or has no container. Callers have to test it unless ownsDetail has
// just said yes.
rt::ProviderContainer *LeadDetailSheetState::container() const
{
    return m_screen && m_screen->container() ? &m_screen->container()->container() : nullptr;
}

rt::Navigator *LeadDetailSheetState::navigator() const
{
    return m_navigator;
}

bool LeadDetailSheetState::shown() const
{
    return m_navigator && m_route && m_navigator->contains(*m_route);
}

bool LeadDetailSheetState::top() const
{
    return m_navigator && m_route && m_navigator->isCurrent(*m_route);
}

void LeadDetailSheetState::snack(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(m_screen.data()))
        bars->showText(text);
}

// Runs again whenever a watched provider changes. The clock is one of them, which keeps the
// relative times in the history moving.
void LeadDetailSheetState::build(rt::ProviderWatcher &w)
{
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    const std::optional<QString> principal = w.watch(activePrincipalProvider);
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const LeadRepository repository = w.watch(leadRepositoryProvider);
    m_now = w.watch(displayClockProvider);
    // Losing the detail is final: signing back in as the same principal does not revive a sheet
    // opened before. The generation counts only if the scope recorded one, and the workspace right
    // only if the lead was read in the workspace scope.
    if (!m_lost) {
        const bool lost = principal != m_scope.principal
                          || (m_scope.generation && (!session || session->credentialGeneration() != *m_scope.generation))
                          || !capabilities || !repository.isSameAs(m_repository)
                          || (m_scope.readScope == u"workspace" && !capabilities->viewWorkspace);
        m_lost = lost;
    }
    // Has three states: allowed, denied and not stated. The tests against false let "not stated"
    // pass, so the inbox buttons disappear only on an explicit denial.
    m_viewInbox = capabilities ? capabilities->viewInbox : std::nullopt;
    m_manageAssignments = capabilities && capabilities->manageAssignments;
    m_updateVudar = capabilities && capabilities->updateVudar;
    // Without a session the user counts as a director, which hides the assignment button.
    m_branchDirector = !session || session->user().isBranchDirector();

    m_history->setRows(leadHistoryRows(*m_lead, m_now));
    emit changed();
}

// Reads the providers at this moment instead of trusting the fields that build stored. It is also
// stricter than build about the scope: a sheet opened as "assigned" fails here once the user may
// view the workspace, because the scope would now be "workspace".
bool LeadDetailSheetState::ownsDetail() const
{
    rt::ProviderContainer *c = container();
    if (m_lost || !c)
        return false;
    const std::optional<MobileCapabilities> capabilities = c->read(settledCapabilitiesProvider);
    if (c->read(activePrincipalProvider) != m_scope.principal || !capabilities
        || readScopeOf(capabilities) != m_scope.readScope)
        return false;
    if (m_scope.generation) {
        const AuthSessionPtr session = c->read(currentSessionProvider);
        if (!session || session->credentialGeneration() != *m_scope.generation)
            return false;
    }
    return c->read(leadRepositoryProvider).isSameAs(m_repository);
}

QString LeadDetailSheetState::phoneText() const
{
    if (!m_phone)
        return QStringLiteral("Chưa có SĐT");
    // The reveal flag is not enough by itself. If canRevealPhone turns false, the number is masked
    // again although the flag is still up.
    return m_phoneVisible && canRevealPhone() ? *m_phone : maskedLeadPhone(*m_phone);
}

bool LeadDetailSheetState::conversationShown() const
{
    return canRevealPhone() && m_lead->conversationId && m_viewInbox != false;
}

QString LeadDetailSheetState::ownerText() const
{
    return leadOwnerText(*m_lead);
}

QStringList LeadDetailSheetState::stageLabels() const
{
    QStringList out;
    for (const LeadStage &s : LeadStage::values())
        out << s.label();
    return out;
}

int LeadDetailSheetState::stageIndex() const
{
    // No stage gives -1. pickStage takes its index from LeadStage::values(), so the two agree as
    // long as the stage ids follow that order.
    return m_lead->stage ? int(m_lead->stage->id()) : -1;
}

bool LeadDetailSheetState::stageEnabled() const
{
    return !m_saving && m_verified && m_lead->canUpdateStage && m_updateVudar;
}

bool LeadDetailSheetState::assignShown() const
{
    return canRevealPhone() && m_lead->conversationId && !m_branchDirector && m_manageAssignments && m_viewInbox != false;
}

void LeadDetailSheetState::close()
{
    if (m_navigator && m_route)
        m_navigator->remove(*m_route);
}

void LeadDetailSheetState::togglePhone()
{
    if (!phoneRevealable())
        return;
    m_phoneVisible = !m_phoneVisible;
    emit changed();
}

void LeadDetailSheetState::contact(const QString &action)
{
    const std::optional<LeadContactAction> kind = contactActionNamed(action);
    // The button may be pressed just as the login changes, so ownership is checked at the press
    // and not only when the button is shown.
    if (!kind || !contactShown() || !m_screen || !ownsDetail())
        return;
    m_screen->openContactAction(m_lead, m_scope, *kind, m_route);
}

void LeadDetailSheetState::pickStage(int index)
{
    const QList<LeadStage> stages = LeadStage::values();
    // Choosing the stage the lead already has sends nothing.
    if (m_saving || index < 0 || index >= stages.size() || m_lead->stage == stages.at(index) || !ownsDetail())
        return;
    // The right to update is read afresh, as it may have been withdrawn since the last build. The
    // container is not null here, because ownsDetail has just succeeded.
    const std::optional<MobileCapabilities> capabilities = container()->read(settledCapabilitiesProvider);
    if (!capabilities || !capabilities->updateVudar)
        return;
    changeStage(stages.at(index));
}

// The converted stage goes through the conversion sheet, and every other stage is written
// directly. Success reloads the leads and closes the sheet; a failed write leaves it open with the
// error.
QCoro::Task<> LeadDetailSheetState::changeStage(LeadStage stage)
{
    QPointer<LeadDetailSheetState> self(this);
    m_saving = true;
    emit changed();
    if (stage == LeadStage::converted) {
        const bool converted = co_await openConversion();
        // The guarded pointer is tested first, since the calls after it use members. The sheet
        // closes itself only while it is on top, so it does not pull a page away from under
        // another one.
        if (self && converted && shown() && top() && ownsDetail()) {
            container()->invalidate(vudarProvider);
            close();
        }
    } else {
        try {
            co_await widgets::guardWrite(m_repository.updateStage(m_lead, stage));
            if (self && shown() && top() && ownsDetail()) {
                container()->invalidate(vudarProvider);
                close();
            }
        } catch (...) {
            if (self && shown() && top())
                snack(rt::errorMessage(std::current_exception()));
        }
    }
    // After close the route is gone and this ends the coroutine, so the rest applies to a sheet
    // that stays open.
    if (!self || !shown())
        co_return;
    m_saving = false;
    // After a failed or cancelled change stageIndex is the same as before, so this counter is what
    // tells a reader that the choice was settled.
    ++m_stageFieldVersion;
    emit changed();
}

void LeadDetailSheetState::convert()
{
    if (m_saving || !ownsDetail())
        return;
    convertNow();
}

// Conversion from its own button, holding the same saving flag as a stage change so that the two
// cannot run together.
QCoro::Task<> LeadDetailSheetState::convertNow()
{
    QPointer<LeadDetailSheetState> self(this);
    m_saving = true;
    emit changed();
    const bool converted = co_await openConversion();
    if (!self)
        co_return;
    if (converted && shown() && top() && ownsDetail())
        close();
    m_saving = false;
    emit changed();
}

// Answers false both when the user cancels and when the login no longer fits the sheet, so callers
// simply stay open. The request carries the principal, generation and scope, which ties the
// conversion to this login.
QCoro::Task<bool> LeadDetailSheetState::openConversion()
{
    rt::ProviderContainer *c = container();
    const AuthSessionPtr session = c ? c->read(currentSessionProvider) : AuthSessionPtr();
    if (!session || !ownsDetail() || session->principalNamespace() != m_scope.principal)
        co_return false;
    widgets::LeadConversionRequest request;
    request.contactId = m_lead->id;
    request.repository = m_repository;
    request.principal = m_scope.principal;
    request.generation = session->credentialGeneration();
    request.requiresWorkspaceScope = m_scope.readScope == u"workspace";
    const bool done = co_await widgets::showLeadConversionSheet(m_navigator, c, std::move(request));
    co_return done;
}

// Reads the lead and then its conversation from the server, and accepts the pair only if each
// points to the other. Nothing is returned when the caller's conditions ended during a wait, which
// callers treat as a quiet stop; a link that does not hold throws.
QCoro::Task<std::optional<Conversation>> LeadDetailSheetState::verifyMessenger(InboxRepository inbox,
                                                                              std::function<bool()> canContinue,
                                                                              std::optional<QString> expectedId)
{
    QPointer<LeadDetailSheetState> self(this);
    const QString leadId = m_lead->id;
    const Lead fresh = co_await m_repository.detail(leadId, m_scope.readScope);
    if (!self || !canContinue())
        co_return std::nullopt;
    if (fresh->id == leadId && fresh->conversationId) {
        const QString conversationId = *fresh->conversationId;
        // The assignment passes the id it started with, so a lead that moved from conversation c1
        // to c2 meanwhile is refused. Opening the chat passes none and accepts the current link.
        if (expectedId && *expectedId != conversationId)
            throw ApiFailure(kMessengerUnverified);
        const Conversation conversation = co_await inbox.conversation(conversationId);
        if (!self || !canContinue())
            co_return std::nullopt;
        // The conversation must also name this lead as its contact and be a direct Messenger one,
        // otherwise the lead would open or change somebody else's thread.
        if (conversation->id == conversationId && conversation->contactId == leadId && conversation->isDirectMessenger())
            co_return conversation;
    }
    throw ApiFailure(kMessengerUnverified);
}

void LeadDetailSheetState::openMessenger()
{
    openMessengerNow();
}

QCoro::Task<> LeadDetailSheetState::openMessengerNow()
{
    QPointer<LeadDetailSheetState> self(this);
    rt::ProviderContainer *c = container();
    if (!c)
        co_return;
    const InboxRepository inbox = c->read(inboxRepositoryProvider);
    // Asked before the start, after each wait and before an error is shown. It holds the inbox
    // repository from the start, so a repository that was replaced meanwhile also ends the action.
    const std::function<bool()> canContinue = [self, inbox]() {
        if (!self || !self->m_screen || !self->m_screen->selected() || !self->top() || !self->ownsDetail())
            return false;
        rt::ProviderContainer *c = self->container();
        const std::optional<MobileCapabilities> capabilities = c->read(settledCapabilitiesProvider);
        if (capabilities && capabilities->viewInbox == false)
            return false;
        return c->read(inboxRepositoryProvider).isSameAs(inbox);
    };
    if (m_messengerBusy || m_saving || !canRevealPhone() || !m_lead->conversationId || !canContinue())
        co_return;
    // Set before the first wait, so a second tap finds it and returns. It stays up while the
    // pushed chat page is awaited.
    m_messengerBusy = true;
    try {
        const std::optional<Conversation> conversation = co_await verifyMessenger(inbox, canContinue, std::nullopt);
        if (self && conversation && shown() && canContinue()) {
            QVariantMap properties;
            properties.insert(QStringLiteral("container"), QVariant::fromValue(m_screen->container()));
            properties.insert(QStringLiteral("conversation"), QVariant::fromValue(*conversation));
            co_await m_navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatScreen.qml")),
                                                       std::move(properties),
                                                       QStringLiteral("chat/") + (*conversation)->id));
        }
    } catch (const ApiFailure &failure) {
        // An error is dropped once the user has moved on, because it would appear over an
        // unrelated page.
        if (self && self->m_screen && canContinue())
            snack(failure.message());
    } catch (...) {
        if (self && self->m_screen && canContinue())
            snack(QStringLiteral("Không mở được hội thoại Messenger. Vui lòng thử lại."));
    }
    if (self)
        m_messengerBusy = false;
}

void LeadDetailSheetState::assign()
{
    assignNow();
}

// Assigns the lead's conversation in steps: verify, list the employees, let the user choose,
// verify again, write, and verify the result. The repeated reads are there because the choice can
// take long and the assignment may change elsewhere in that time.
QCoro::Task<> LeadDetailSheetState::assignNow()
{
    QPointer<LeadDetailSheetState> self(this);
    rt::ProviderContainer *c = container();
    if (!c)
        co_return;
    const InboxRepository inbox = c->read(inboxRepositoryProvider);
    const AuthSessionPtr startSession = c->read(currentSessionProvider);
    const std::optional<QString> roleCode = startSession ? startSession->user().companyRoleCode : std::nullopt;
    const std::optional<UserRole> role = startSession ? std::optional(startSession->user().role) : std::nullopt;
    // The conditions that must hold from start to end: same detail, same role as at the start, not
    // a director, the right to assign, and the same inbox repository.
    const auto sameScope = [self, inbox, startSession, roleCode, role]() {
        if (!self || !self->m_screen || !self->m_screen->selected() || !self->ownsDetail() || !startSession)
            return false;
        rt::ProviderContainer *c = self->container();
        const AuthSessionPtr now = c->read(currentSessionProvider);
        if (!now || now->user().isBranchDirector() || now->user().companyRoleCode != roleCode || now->user().role != role)
            return false;
        const std::optional<MobileCapabilities> capabilities = c->read(settledCapabilitiesProvider);
        if (!capabilities || !capabilities->manageAssignments || capabilities->viewInbox == false)
            return false;
        const rt::AsyncValue<bool> connectivity = c->read(connectivityProvider);
        const bool *online = connectivity.valueOrNull();
        // Only a known offline state stops the action; an unknown one lets it go on.
        if (online && !*online)
            return false;
        return c->read(inboxRepositoryProvider).isSameAs(inbox);
    };
    // The picker gets the check without top, because the picker itself covers the sheet and would
    // fail a test for the topmost route. The steps around it use canContinue, which does ask for
    // it.
    const std::function<bool()> isCurrent = sameScope;
    const std::function<bool()> canContinue = [self, sameScope]() { return sameScope() && self->top(); };
    if (m_saving || m_messengerBusy || !canRevealPhone() || !m_lead->conversationId || !canContinue())
        co_return;
    const QString conversationId = *m_lead->conversationId;
    m_saving = true;
    emit changed();
    bool sent = false;
    // Does not ask for top, so it still works after close or when another page covers the sheet.
    const auto refreshLists = [self, sameScope]() {
        if (self && sameScope()) {
            self->container()->invalidate(vudarProvider);
            self->container()->invalidate(conversationsProvider);
        }
    };
    try {
        const std::optional<Conversation> seen = co_await verifyMessenger(inbox, canContinue, conversationId);
        if (!seen || !self || !canContinue()) {
            // This return leaves before the common end of the method, so it has to lower the
            // saving flag itself.
            if (self) {
                m_saving = false;
                emit changed();
            }
            co_return;
        }
        if (!(*seen)->assignmentConfirmed)
            throw ApiFailure(QStringLiteral("ERP chưa xác nhận người phụ trách hiện tại."));
        // The assignee the user saw; the check before the write compares against it.
        const std::optional<QString> current = (*seen)->assignedUserId;
        const std::vector<json::object> candidates = co_await inbox.employees(conversationId);
        std::optional<QString> choice;
        if (self && canContinue()) {
            choice = co_await widgets::pickConversationAssignee(m_navigator, c, current, candidates, isCurrent);
        }
        std::optional<QString> target;
        bool proceed = self && choice && canContinue();
        if (proceed) {
            // The choice "0" means nobody. With current "7", choosing "0" gives an empty target
            // and goes on, while choosing "7" again equals the current one and sends nothing. The
            // write below still sends the "0" itself.
            target = *choice == u"0" ? std::nullopt : choice;
            proceed = target != current;
        }
        std::optional<Conversation> again;
        if (proceed) {
            again = co_await verifyMessenger(inbox, canContinue, conversationId);
            proceed = self && again && canContinue();
        }
        // Somebody else may have assigned the lead while the picker was open. Without this
        // comparison the write would silently overrule them.
        if (proceed && (!(*again)->assignmentConfirmed || (*again)->assignedUserId != current))
            throw ApiFailure(QStringLiteral("Người phụ trách đã thay đổi. Hãy chọn lại."));
        if (proceed) {
            // Raised before the write starts, because a request that fails on its way may already
            // have been applied. From here on an error means "not confirmed" and no longer "not
            // done".
            sent = true;
            co_await widgets::guardWrite(inbox.assign(conversationId, *choice));
            if (!self)
                co_return;
            // The write went through but the user has left the sheet, so the lists are reloaded
            // without a message or a close.
            if (!canContinue()) {
                refreshLists();
            } else {
                const std::optional<Conversation> confirmed = co_await verifyMessenger(inbox, canContinue, conversationId);
                if (self && confirmed && canContinue()) {
                    // As `sent` is up, the handler below shows its own text about an unconfirmed
                    // assignment in place of this one.
                    if (!(*confirmed)->assignmentConfirmed || (*confirmed)->assignedUserId != target)
                        throw ApiFailure(QStringLiteral("ERP chưa xác nhận người phụ trách mới."));
                    snack(target ? QStringLiteral("Đã phân công Lead.") : QStringLiteral("Đã thu hồi Lead về hàng chờ."));
                    close();
                }
                // The assignment was written, so the lists reload even if its confirmation could
                // not be completed.
                refreshLists();
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && canContinue()) {
            if (sent) {
                snack(QStringLiteral("Chưa xác nhận được phân công. Danh sách đã được tải lại."));
            } else {
                // Thrown again only to sort it by type: an ApiFailure brings its own message, and
                // anything else gets a general one.
                try {
                    std::rethrow_exception(error);
                } catch (const ApiFailure &failure) {
                    snack(failure.message());
                } catch (...) {
                    snack(QStringLiteral("Chưa tải được người phụ trách. Vui lòng thử lại."));
                }
            }
        }
        // Outside the test above, since the lists may be out of date even when no message can be
        // shown.
        if (sent)
            refreshLists();
    }
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
}

} // namespace vudar::leads
