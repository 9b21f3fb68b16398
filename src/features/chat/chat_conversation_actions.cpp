// The chat's actions on the conversation itself: the customer's details, the call, Lead 360, the
// state, priority and stage, the assignment, the lead's creation and the recording of a success.
// Each result lands only in the screen, principal and repository that asked for it.

#include "features/chat/chat_screen_state.h"

#include "core/network/api_failure.h"
#include "core/platform/external_browser.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/navigator.h"
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/sheets/choice_sheet.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"
#include "shared/widgets/write_guard.h"

#include <QRegularExpression>

#include <span>

namespace vudar::chat {

namespace json = boost::json;

namespace {

// A value as the repository knows it and its label. Labels are read as UTF-8 because of their
// Vietnamese letters, while the values are plain ASCII.
struct Named {
    const char *value;
    const char *label;
};

// Only the states a person may choose. "unassigned" and "recalled" have labels in stateLabelOf()
// but are left out here, so the sheet does not offer them.
const Named kStates[] = {{"assigned", "Đã phân công"},
                         {"processing", "Đang xử lý"},
                         {"waiting_customer", "Chờ khách phản hồi"},
                         {"completed", "Đã hoàn thành"}};
// Shorter than the labels of priorityLabelOf(), since the sheet's title already says that this is
// the priority.
const Named kPriorities[] = {{"low", "Thấp"}, {"normal", "Bình thường"}, {"high", "Cao"}, {"urgent", "Khẩn cấp"}};

QString failureText(const std::exception_ptr &error)
{
    return rt::errorMessage(error);
}

bool isSuccessStage(const InboxFilterItem &option)
{
    // Either sign is enough: the stage key of a converted lead, or the label itself, compared
    // without outer spaces and case, so " Thành Công " matches as well.
    const std::optional<LeadStage> stage = LeadStage::fromKey(option.stageKey.value_or(QString()));
    return stage == LeadStage::converted || option.label.trimmed().toLower() == QStringLiteral("thành công");
}

} // namespace

QString ChatScreenState::stateLabelOf(const QString &state)
{
    if (state == u"unassigned")
        return QStringLiteral("Chưa phân công");
    if (state == u"recalled")
        return QStringLiteral("Chờ phân phối lại");
    for (const Named &s : kStates) {
        if (state == QLatin1String(s.value))
            return QString::fromUtf8(s.label);
    }
    // An unknown state is shown as it came, not as an empty label.
    return state;
}

QString ChatScreenState::priorityLabelOf(const QString &priority)
{
    if (priority == u"low")
        return QStringLiteral("Ưu tiên thấp");
    if (priority == u"normal")
        return QStringLiteral("Bình thường");
    if (priority == u"high")
        return QStringLiteral("Ưu tiên cao");
    if (priority == u"urgent")
        return QStringLiteral("Khẩn cấp");
    return priority;
}

QColor ChatScreenState::hexColor(const QString &text)
{
    // The answer for text that is not a colour.
    static const QColor slate = QColor::fromRgba(0xFF64748B);
    // Checked before the conversion because toUInt() returns 0 for text it cannot read: "zzzzzz"
    // has the right length and would become black.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9A-Fa-f]+\\z"));
    QString rest = text;
    // Only the first '#' is taken out; a second one fails the pattern below.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    rest = rest.trimmed();
    // Only six or eight digits make a colour: "abc" would otherwise be an invisible dot.
    if (!hex.match(rest).hasMatch() || (rest.size() != 6 && rest.size() != 8))
        return slate;
    // Eight digits are read as alpha, red, green, blue: "#64748B" gives an opaque colour,
    // "8064748B" the same one at about half opacity. fromRgb() ignores the alpha byte, which six
    // digits leave at 0, so the two lengths need different calls.
    const QRgb value = QRgb(rest.toUInt(nullptr, 16));
    return rest.size() == 6 ? QColor::fromRgb(value) : QColor::fromRgba(value);
}

// One to 15 digits with no leading zero, so an empty text, "0" and "007" are refused. The anchors
// cover the whole text and do not let a trailing line break through.
bool ChatScreenState::isContactId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{0,14}\\z"));
    return pattern.match(id).hasMatch();
}

bool ChatScreenState::convertShown() const
{
    const ConversationData &c = *conversation();
    // hasPhone counts even when no number is held here; convertToCandidate() has a wording for
    // that case.
    return !c.isRecruitmentLead() && (c.hasPhone || !c.customerPhone.value_or(QString()).isEmpty());
}

void ChatScreenState::showUpdateError(const QString &text)
{
    if (!m_closed)
        showSnack(QStringLiteral("Chưa cập nhật được: ") + text);
}

// Dispatches by name, and an unknown name does nothing. The coroutines are started without waiting
// for them, so a second action can begin while an earlier sheet is still open; that is why each of
// them checks the screen again after its waits.
void ChatScreenState::runChatAction(const QString &action)
{
    if (m_closed || !container())
        return;
    QPointer<ChatScreenState> self(this);
    if (action == u"customer")
        showCustomerInfo(self);
    else if (action == u"lead")
        showLead360(self);
    else if (action == u"state")
        pickAndUpdate(self, false);
    else if (action == u"priority")
        pickAndUpdate(self, true);
    else if (action == u"convert")
        convertToCandidate(self);
    else if (action == u"search")
        setSearching(!m_searching);
    else if (action == u"sync")
        sync();
}

void ChatScreenState::call()
{
    const QString phone = conversation()->customerPhone.value_or(QString());
    if (phone.isEmpty() || !container())
        return;
    // Put together from parts, so the phone text is taken as a path and not parsed as a whole
    // address.
    QUrl link;
    link.setScheme(QStringLiteral("tel"));
    link.setPath(phone);
    const ExternalUrlOpener opener = container()->container().read(externalUrlOpenerProvider);
    if (!opener(link))
        showSnack(QStringLiteral("Thiết bị không hỗ trợ gọi điện."));
}

QCoro::Task<> ChatScreenState::showCustomerInfo(QPointer<ChatScreenState> self)
{
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    if (!navigator)
        co_return;
    // The reference is used only before the wait. The route gets its values up front, so the open
    // sheet keeps them even if the conversation is replaced meanwhile.
    const ConversationData &c = *self->conversation();
    // The page name, then the source name, then a general word. An empty name counts as a missing
    // one.
    const QString subtitle = !c.pageName.value_or(QString()).isEmpty() ? *c.pageName
                             : !c.sourceName.value_or(QString()).isEmpty() ? *c.sourceName
                                                                        : QStringLiteral("Hội thoại");
    const QString sla = c.slaDueAt ? VietnamTime::format(*c.slaDueAt, QStringLiteral("HH:mm dd/MM")) : QString();
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/ChatCustomerSheet.qml")),
                                      {{QStringLiteral("chat"), QVariant::fromValue(self.data())},
                                       {QStringLiteral("name"), c.customerName},
                                       {QStringLiteral("avatarUrl"), c.customerAvatarUrl.value_or(QString())},
                                       {QStringLiteral("subtitle"), subtitle},
                                       {QStringLiteral("assignment"), c.assignmentLabel()},
                                       {QStringLiteral("phone"), c.customerPhone.value_or(QString())},
                                       {QStringLiteral("priority"), priorityLabelOf(c.priority)},
                                       {QStringLiteral("sla"), sla}});
    co_await navigator->showModalBottomSheet(std::move(route));
}

// Serves two sheets: the flag selects the table, the title, the icon and the field that is sent.
QCoro::Task<> ChatScreenState::pickAndUpdate(QPointer<ChatScreenState> self, bool priority)
{
    const ConversationData &c = *self->conversation();
    // A copy, because it is compared again after the sheet has closed, when the screen may hold a
    // newer conversation.
    const QString current = priority ? c.priority : c.assignmentState;
    QList<widgets::Choice> choices;
    for (const Named &n : priority ? std::span<const Named>(kPriorities) : std::span<const Named>(kStates))
        choices.append({QString::fromLatin1(n.value), QString::fromUtf8(n.label), current == QLatin1String(n.value), {}});
    const QString title = priority ? QStringLiteral("Mức độ ưu tiên") : QStringLiteral("Trạng thái hội thoại");
    const QString icon = priority ? QStringLiteral("flag") : QStringLiteral("refresh");
    const std::optional<QString> chosen = co_await widgets::chooseInSheet(rt::Navigator::of(self.data()), title, choices, icon);
    // Nothing is sent when the sheet gives no choice or when the value that already applied is
    // picked again.
    if (!self || self->m_closed || !chosen || *chosen == current)
        co_return;
    // One field is filled and the others stay empty. The lock version goes with a stage change, so
    // it is 0 here.
    if (priority)
        co_await updateConversationNow(self, std::nullopt, chosen, std::nullopt, 0);
    else
        co_await updateConversationNow(self, chosen, std::nullopt, std::nullopt, 0);
}

void ChatScreenState::changeStage()
{
    changeStageNow(QPointer<ChatScreenState>(this));
}

// Loads the stages, lets the user pick one, then either sends it or, for a success stage, opens
// the lead's conversion. There are waits in between for the network and for the user, and
// canUpdate() is asked after both.
QCoro::Task<> ChatScreenState::changeStageNow(QPointer<ChatScreenState> self)
{
    if (!self || self->m_closed || !self->container())
        co_return;
    rt::ProviderContainer *c = &self->container()->container();
    const std::optional<QString> principal = c->read(activePrincipalProvider);
    const InboxRepository repository = c->read(inboxRepositoryProvider);
    // True while the same open screen, account and repository are there and the stage may still be
    // changed. The order matters: self comes first, so that neither the screen nor the container
    // is touched once the screen is gone.
    const auto canUpdate = [self, c, principal, repository]() {
        return self && !self->m_closed && c->read(activePrincipalProvider) == principal
               && c->read(inboxRepositoryProvider).isSameAs(repository) && self->canChangeStage();
    };
    if (!canUpdate())
        co_return;
    InboxFilterOptions options;
    try {
        // Kept while it loads: nothing else may be watching it.
        rt::Subscription keep = c->listen(inboxFilterOptionsProvider, [](const auto &) {});
        options = co_await c->readFuture(inboxFilterOptionsProvider);
    } catch (...) {
        // A failure that belongs to a closed screen or another account is dropped without a
        // message.
        if (canUpdate())
            self->showUpdateError(failureText(std::current_exception()));
        co_return;
    }
    if (!canUpdate())
        co_return;
    // Held from before the sheet opens until the change is sent. The lock version thus belongs to
    // the stage the user saw, even if a refresh brings a newer conversation while the sheet is
    // open.
    const Conversation shown = self->conversation();
    const QString currentId = shown->inboxStageId.value_or(QString());
    QList<widgets::Choice> choices;
    for (const InboxFilterItem &option : options.stages)
        choices.append({option.id, option.label, option.id == currentId, hexColor(option.color.value_or(QStringLiteral("#64748B")))});
    const std::optional<QString> chosen =
        co_await widgets::chooseInSheet(rt::Navigator::of(self.data()), QStringLiteral("Giai đoạn xử lý"), choices);
    if (!chosen || *chosen == currentId || !canUpdate())
        co_return;
    const InboxFilterItem *option = nullptr;
    // Looks up the whole option, whose key and label are needed below. If an id occurs twice the
    // first one counts. The pointer stays valid because options lives in this coroutine and is not
    // changed.
    for (const InboxFilterItem &o : options.stages) {
        if (!option && o.id == *chosen)
            option = &o;
    }
    if (!option)
        co_return;
    // A success is not written as a plain stage change: it has to be recorded through the
    // conversion sheet.
    if (isSuccessStage(*option)) {
        co_await openSuccessfulLead(self, shown);
        co_return;
    }
    co_await updateConversationNow(self, std::nullopt, std::nullopt, chosen, shown->inboxStageLockVersion);
}

// Sends one change and puts the returned conversation on the screen. An empty optional is passed
// on for each field the caller does not want to change. Exceptions end here as a message, so
// callers need no handling of their own.
QCoro::Task<> ChatScreenState::updateConversationNow(QPointer<ChatScreenState> self, std::optional<QString> assignmentState,
                                                     std::optional<QString> priority, std::optional<QString> stageId,
                                                     qint64 stageLockVersion)
{
    if (!self || self->m_closed || !self->container())
        co_return;
    rt::ProviderContainer *c = &self->container()->container();
    const QString id = self->conversation()->id;
    const std::optional<QString> principal = c->read(activePrincipalProvider);
    const InboxRepository repository = c->read(inboxRepositoryProvider);
    // Also compares the conversation's id, as the answer replaces the whole conversation and must
    // not land on a different one.
    const auto ownsUpdate = [self, c, id, principal, repository]() {
        return self && !self->m_closed && self->conversation()->id == id && c->read(activePrincipalProvider) == principal
               && c->read(inboxRepositoryProvider).isSameAs(repository);
    };
    try {
        const Conversation updated =
            co_await widgets::guardWrite(repository.updateConversation(id, assignmentState, priority, stageId, stageLockVersion));
        if (!ownsUpdate())
            co_return;
        // A refresh begun before the change must not put the older conversation back.
        ++self->m_detailsGeneration;
        // The refresh that the new generation has just outdated no longer counts as running.
        self->m_detailsRefreshing = false;
        self->m_latestConversation = updated;
        emit self->conversationChanged();
        // The list holds its own copy of what has changed, so it has to be loaded again.
        c->invalidate(conversationsProvider);
    } catch (...) {
        if (ownsUpdate())
            self->showUpdateError(failureText(std::current_exception()));
    }
}

QCoro::Task<> ChatScreenState::openSuccessfulLead(QPointer<ChatScreenState> self, Conversation conversation)
{
    // Used without a check of self: the caller has just asked canUpdate(), and there is no wait in
    // between.
    rt::ProviderContainer *c = &self->container()->container();
    const AuthSessionPtr session = c->read(currentSessionProvider);
    if (!self->canChangeStage() || !session)
        co_return;
    // A missing id becomes an empty text, which isContactId() refuses, so the sheet is not opened
    // without a usable contact.
    const QString contactId = conversation->contactId.value_or(QString());
    if (!isContactId(contactId)) {
        self->showUpdateError(QStringLiteral("Chưa xác định được hồ sơ Lead của hội thoại. Mở Lead để ghi nhận Thành công."));
        co_return;
    }
    widgets::LeadConversionRequest request;
    request.contactId = contactId;
    request.repository = c->read(leadRepositoryProvider);
    // Principal and credential generation are taken from the session as it is now, so the request
    // names the sign-in under which it was opened.
    request.principal = session->principalNamespace();
    request.generation = session->credentialGeneration();
    // False as long as the capabilities are not known.
    request.requiresWorkspaceScope = self->m_capabilities && self->m_capabilities->viewWorkspace;
    request.conversationId = conversation->id;
    const bool done = co_await widgets::showLeadConversionSheet(rt::Navigator::of(self.data()), c, std::move(request));
    // The session read before the sheet is compared with the present principal: after a change of
    // account the result must not refresh the new user's screen.
    if (!done || !self || self->m_closed || c->read(activePrincipalProvider) != session->principalNamespace())
        co_return;
    c->invalidate(conversationsProvider);
    // The sheet only reports that it is done, so the new stage has to be fetched.
    co_await refreshConversationDetails(self, true);
}

QCoro::Task<> ChatScreenState::convertToCandidate(QPointer<ChatScreenState> self)
{
    const ConversationData &c = *self->conversation();
    const QString phone = c.customerPhone.value_or(QString());
    // The phone condition of convertShown() again, because the action can also arrive by name
    // through runChatAction().
    if (!c.hasPhone && phone.isEmpty()) {
        self->showUpdateError(QStringLiteral("Cần SĐT hợp lệ của khách trước khi tạo Lead."));
        co_return;
    }
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    if (!navigator)
        co_return;
    // With only hasPhone known, the question says that the number has been recognised instead of
    // showing it.
    const QString text = QStringLiteral("Tạo hoặc liên kết hồ sơ ứng viên cho ") + c.customerName + QStringLiteral(" bằng SĐT ")
                         + (phone.isEmpty() ? QStringLiteral("đã nhận diện") : phone) + u'.';
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                       {{QStringLiteral("title"), QStringLiteral("Tạo Lead tuyển dụng?")},
                                        {QStringLiteral("text"), text},
                                        {QStringLiteral("acceptText"), QStringLiteral("Tạo Lead")},
                                        {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                                        {QStringLiteral("rejectValue"), false}});
    const QVariant answer = co_await navigator->showDialog(std::move(dialog));
    // Only an explicit true goes on. The reject button's false and an empty answer both count as
    // no.
    if (answer != QVariant(true) || !self || self->m_closed)
        co_return;
    const QString id = self->conversation()->id;
    // A local copy, so that the write and the read after it use the same repository and neither
    // needs the screen to be alive.
    const InboxRepository repository = *self->m_repository;
    try {
        const json::object result = co_await widgets::guardWrite(repository.convertConversationToCandidate(id));
        // The conversion answers with a JSON object and not with a conversation, so the changed
        // one is read separately.
        const Conversation fresh = co_await repository.conversation(id);
        if (!self || self->m_closed)
            co_return;
        // As in updateConversationNow(): a refresh still on its way is outdated before the new
        // conversation is put in place.
        ++self->m_detailsGeneration;
        self->m_detailsRefreshing = false;
        self->m_latestConversation = fresh;
        emit self->conversationChanged();
        rt::ProviderContainer *container = &self->container()->container();
        container->invalidate(vudarProvider);
        container->invalidate(dashboardProvider);
        // The id may be absent or null. Both give an empty text and so the message without a
        // number.
        const json::value *application = result.if_contains("application_id");
        const QString applicationId = application && !application->is_null() ? jsonTextForm(*application) : QString();
        self->showSnack(applicationId.isEmpty() ? QStringLiteral("Đã tạo hoặc liên kết Lead tuyển dụng.")
                                                : QStringLiteral("Đã tạo hoặc liên kết Lead #") + applicationId + u'.');
    } catch (...) {
        if (self)
            self->showUpdateError(failureText(std::current_exception()));
    }
}

void ChatScreenState::assignConversation()
{
    assignNow(QPointer<ChatScreenState>(this));
}

// Loads the employees, lets the user pick one, saves, then reads the conversation back to see
// whether the new assignee has arrived. The permission to assign is asked again after each wait
// through sameOwner().
QCoro::Task<> ChatScreenState::assignNow(QPointer<ChatScreenState> self)
{
    if (!self || self->m_closed || !self->container() || !self->canAssign())
        co_return;
    rt::ProviderContainer *c = &self->container()->container();
    const std::optional<QString> principal = c->read(activePrincipalProvider);
    const InboxRepository repository = c->read(inboxRepositoryProvider);
    // Fixed at the start, so the write goes to the conversation for which the employees were
    // listed.
    const QString id = self->conversation()->id;
    // A std::function because the picker receives the same check.
    const std::function<bool()> sameOwner = [self, c, principal, repository]() {
        return self && !self->m_closed && c->read(activePrincipalProvider) == principal
               && c->read(inboxRepositoryProvider).isSameAs(repository) && self->canAssign();
    };
    std::vector<json::object> employees;
    try {
        const bool workspace = self->m_capabilities && self->m_capabilities->viewWorkspace;
        std::optional<QString> forConversation;
        // Without the workspace view the request names the conversation; with it the id is left
        // out.
        if (!workspace)
            forConversation = id;
        employees = co_await repository.employees(forConversation);
    } catch (...) {
        if (sameOwner())
            self->showUpdateError(failureText(std::current_exception()));
        co_return;
    }
    if (!sameOwner())
        co_return;
    const std::optional<QString> chosen = co_await widgets::pickConversationAssignee(
        rt::Navigator::of(self.data()), c, self->conversation()->assignedUserId, employees, sameOwner);
    if (!chosen || !sameOwner())
        co_return;
    try {
        co_await widgets::guardWrite(repository.assign(id, *chosen));
        if (!sameOwner())
            co_return;
        c->invalidate(conversationsProvider);
        const bool refreshed = co_await refreshConversationDetails(self, true);
        if (!self || !sameOwner())
            co_return;
        // "0" means nobody in the request, while a conversation without an assignee holds no
        // value. Picking "0" is therefore compared with an empty optional, and "27" with "27".
        const std::optional<QString> target = *chosen == u"0" ? std::nullopt : chosen;
        // The assignment is already saved here. If the refresh fails or still shows someone else,
        // the message says that it was saved but the new assignee could not be loaded.
        const bool confirmed = refreshed && self->conversation()->assignedUserId == target;
        self->showSnack(confirmed ? QStringLiteral("Đã đồng bộ người phụ trách.")
                                  : QStringLiteral("Đã lưu phân công. Chưa tải được người phụ trách mới."));
    } catch (...) {
        if (sameOwner())
            self->showUpdateError(failureText(std::current_exception()));
    }
}

} // namespace vudar::chat
