/*
 * Runs the quick reply picker and its editor: it loads replies for a search text, lets one be
 * used, marked, deleted or edited, and completes showQuickReplySheet() with the text of the used
 * reply. Two sources feed the same paths: a QuickReplyScope whose callbacks do the work, or the
 * inbox repository together with a conversation. Write actions capture the session and repository,
 * await, then ask owns() again, since the sign-in may have changed meanwhile. The coroutines hold
 * a QPointer to their object because it can be destroyed while they wait. A successful preference
 * change, deletion or edit ends in load(), which refetches the rows instead of patching them.
 */
#include "features/chat/quick_reply_sheet.h"
#include "shared/widgets/frame/route_lifetime.h"

#include "core/network/api_failure.h"
#include "core/providers/active_principal.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/repositories/repository_providers.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace vudar::chat {

namespace {

constexpr std::chrono::milliseconds kSearchDebounce{250};

const QUrl kSheetUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/QuickReplySheet.qml"));
const QUrl kEditorUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/QuickReplyEditor.qml"));

} // namespace

// Hides shortcuts of the generated form. "page-" followed by 24 lowercase hex digits gives an
// empty string, while "page-hello" is shown as it stands, because \A and \z make the pattern cover
// the whole text.
QString displayShortcut(const QuickReply &reply)
{
    static const QRegularExpression generated(QStringLiteral("\\A(?:personal|page)-[0-9a-f]{24}\\z"));
    const QString shortcut = reply.shortcut.trimmed();
    if (shortcut.isEmpty() || generated.match(shortcut).hasMatch())
        return {};
    return shortcut;
}

QString visibilityLabel(const QString &scope)
{
    if (scope == u"personal")
        return QStringLiteral("Cá nhân");
    if (scope == u"page")
        return QStringLiteral("Theo Fanpage");
    // "shared" lands here, and so does a scope value this code does not know.
    return QStringLiteral("Dùng chung");
}

QVariant QuickReplyListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid and out-of-range indexes, so at() below gets an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QuickReply &r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case TitleRole:
    case Qt::DisplayRole:
        return r.title;
    // A title of " hello" gives "H"; a blank title gives "/", so the avatar is not empty.
    case LetterRole: {
        const QString title = r.title.trimmed();
        return title.isEmpty() ? QStringLiteral("/") : title.left(1).toUpper();
    }
    // Two lines of text. Shortcut "hi", scope "personal", no group and creator "An" give "/hi • Cá
    // nhân • Chung • An", then the body on the next line. Without a visible shortcut the first
    // part is left out.
    case SubtitleRole: {
        QStringList parts;
        const QString shortcut = displayShortcut(r);
        if (!shortcut.isEmpty())
            parts << u'/' + shortcut;
        parts << visibilityLabel(r.visibilityScope) << r.groupName.value_or(QStringLiteral("Chung"));
        return parts.join(QStringLiteral(" • ")) + QStringLiteral(" • ") + r.creatorName + u'\n' + r.body;
    }
    case FavoriteRole:
        return r.isFavorite;
    case PinnedRole:
        return r.isPinned;
    // Rights are worked out when the view asks, through the callback given to setRows(); its
    // second argument is false for editing and true for deleting. With no callback set, both roles
    // are false.
    case CanEditRole:
        return m_mayChange && m_mayChange(r, false);
    case CanDeleteRole:
        return m_mayChange && m_mayChange(r, true);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickReplyListModel::roleNames() const
{
    return {{IdRole, "replyId"},        {TitleRole, "title"},   {LetterRole, "letter"},     {SubtitleRole, "subtitle"},
            {FavoriteRole, "favorite"}, {PinnedRole, "pinned"}, {CanEditRole, "canEdit"}, {CanDeleteRole, "canDelete"}};
}

// Takes the rows by value, so build() can hand the model its own rows back. The callback is
// replaced inside the same reset, which makes views read the edit and delete rights again even
// when the rows are unchanged.
void QuickReplyListModel::setRows(QList<QuickReply> rows, std::function<bool(const QuickReply &, bool)> mayChange)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_mayChange = std::move(mayChange);
    endResetModel();
}

// Returns a copy, so a coroutine can keep the reply across a reload that replaces the rows.
std::optional<QuickReply> QuickReplyListModel::reply(const QString &id) const
{
    for (const QuickReply &r : m_rows) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

QuickReplySheetState::QuickReplySheetState(rt::ProviderContainer *container, std::optional<Conversation> conversation,
                                           QString initialQuery, std::optional<QuickReplyScope> scope, QObject *parent)
    : QObject(parent), m_container(container), m_conversation(std::move(conversation)),
      m_initialQuery(std::move(initialQuery)), m_search(m_initialQuery), m_scope(std::move(scope)),
      m_model(new QuickReplyListModel(this))
{
    // Must be read before the watcher starts: build() compares the current principal with this one
    // and locks the sheet when they differ.
    m_openedPrincipal = m_container->read(activePrincipalProvider);
    m_clock = m_container->read(displayClockSourceProvider);
    m_watcher = std::make_unique<rt::ProviderWatcher>(*m_container, [this](rt::ProviderWatcher &w) { build(w); });
    m_watcher->start();
    load();
}

// Stops the timer and the watcher first, so neither calls into a sheet that is being torn down.
QuickReplySheetState::~QuickReplySheetState()
{
    m_debounce.cancel();
    m_watcher.reset();
}

void QuickReplySheetState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
    // The sheet is owned by the QML engine and may live on until garbage collection, so the
    // pending search and the watcher are stopped as soon as the route is gone.
    widgets::onRouteGone(this, m_navigator, route, [this] {
        m_debounce.cancel();
        m_watcher.reset();
    });
}

void QuickReplySheetState::build(rt::ProviderWatcher &w)
{
    const std::optional<QString> principal = w.watch(activePrincipalProvider);
    const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
    m_sendMessages = capabilities && capabilities->sendMessages;
    // A scope without a watchAllowed callback counts as allowed.
    bool allowed = true;
    if (m_scope && m_scope->watchAllowed)
        allowed = m_scope->watchAllowed(w);
    // The lock is one-way: if the first principal comes back, or the scope is allowed again, the
    // sheet stays locked.
    if (principal != m_openedPrincipal || !allowed)
        m_locked = true;
    // The rows' rights follow the capabilities.
    m_model->setRows(m_model->rows(), [this](const QuickReply &r, bool remove) { return mayChange(r, remove); });
    emit changed();
}

bool QuickReplySheetState::addEnabled() const
{
    // In a scope, having a save callback is what permits adding; otherwise the right to send
    // messages does.
    return m_scope ? bool(m_scope->save) : m_sendMessages;
}

AuthSessionPtr QuickReplySheetState::currentSession() const
{
    return m_container->read(currentSessionProvider);
}

// Empty for a scoped sheet. Callers may dereference the result just on the paths where m_scope is
// not set.
std::optional<InboxRepository> QuickReplySheetState::currentRepository() const
{
    if (m_scope)
        return std::nullopt;
    return m_container->read(inboxRepositoryProvider);
}

// Tells whether a session and repository captured earlier are still the current ones. The
// credential generation counts too: the same principal going from generation 3 to 4 fails the
// check. A scoped sheet has no repository to compare, so the session alone decides.
bool QuickReplySheetState::owns(const AuthSessionPtr &session, const std::optional<InboxRepository> &repository) const
{
    if (m_locked || !session)
        return false;
    const AuthSessionPtr now = currentSession();
    if (!now || now->principalNamespace() != session->principalNamespace()
        || now->credentialGeneration() != session->credentialGeneration())
        return false;
    if (m_scope)
        return true;
    return repository && m_container->read(inboxRepositoryProvider).isSameAs(*repository);
}

// Combines the flags on the reply with the rights of the moment. In a scope, the matching callback
// must exist as well. Outside one, sending messages is required first, then a personal reply is
// left to its creator, and a shared or page reply needs the workspace right. An unknown visibility
// scope is refused.
bool QuickReplySheetState::mayChange(const QuickReply &reply, bool remove) const
{
    if (m_scope) {
        if (!scopeAllowed())
            return false;
        return remove ? bool(m_scope->remove) && reply.canDelete : bool(m_scope->save) && reply.canEdit;
    }
    const std::optional<MobileCapabilities> capabilities = m_container->read(settledCapabilitiesProvider);
    if (!capabilities || !capabilities->sendMessages || !(remove ? reply.canDelete : reply.canEdit))
        return false;
    if (reply.visibilityScope == u"personal") {
        const AuthSessionPtr session = currentSession();
        return session && session->user().id == reply.createdBy;
    }
    return capabilities->viewWorkspace && (reply.visibilityScope == u"shared" || reply.visibilityScope == u"page");
}

void QuickReplySheetState::search(const QString &text)
{
    // Stored at once, before the delay, so a load started for another reason already uses the
    // newest text.
    m_search = text;
    QPointer<QuickReplySheetState> self(this);
    m_debounce = m_clock->singleShot(kSearchDebounce, [self] {
        if (self)
            self->load();
    });
}

// May be called while another load is running. The new generation number makes the older one drop
// its answer, and the present rows stay visible until new ones arrive.
void QuickReplySheetState::load()
{
    if (m_locked || !scopeAllowed())
        return;
    ++m_loadGeneration;
    m_loading = true;
    m_error = {};
    emit changed();
    loadNow(m_loadGeneration, m_container->read(activePrincipalProvider), m_search);
}

// The principal and the text are passed by value because they must keep the values of the start
// across the await.
QCoro::Task<> QuickReplySheetState::loadNow(quint64 generation, std::optional<QString> principal, QString text)
{
    QPointer<QuickReplySheetState> self(this);
    QList<QuickReply> replies;
    std::exception_ptr failure;
    try {
        if (m_scope) {
            replies = co_await m_scope->load(text);
        } else {
            const InboxRepository repository = m_container->read(inboxRepositoryProvider);
            std::optional<QString> channel = (*m_conversation)->channelId;
            // An empty channel id is treated like a missing one.
            if (channel && channel->isEmpty())
                channel.reset();
            replies = co_await repository.quickReplies(channel, text);
        }
    } catch (...) {
        // Kept rather than handled here, so that a failure goes through the same staleness check
        // as a result.
        failure = std::current_exception();
    }
    // If load 2 starts while load 1 is waiting, the late answer of load 1 is dropped, error
    // included. It also leaves m_loading alone, since load 2 is responsible for it. The test of
    // self comes first because the others read members.
    if (!self || !scopeAllowed() || generation != m_loadGeneration || m_container->read(activePrincipalProvider) != principal)
        co_return;
    // On a failure the old rows are kept and the error is set beside them.
    if (failure)
        m_error = widgets::PanelError::from(failure).toVariant();
    else
        m_model->setRows(std::move(replies), [this](const QuickReply &r, bool remove) { return mayChange(r, remove); });
    m_loading = false;
    emit changed();
}

// Tries the snack bars of the navigator, then those found from the sheet itself; with neither, the
// text is dropped.
void QuickReplySheetState::snack(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(m_navigator.data()))
        bars->showText(text);
    else if (rt::SnackBars *own = rt::SnackBars::of(this))
        own->showText(text);
}

void QuickReplySheetState::use(const QString &id)
{
    const std::optional<QuickReply> reply = m_model->reply(id);
    // Ignores a second tap while the first use is still waiting, which would otherwise count as
    // another use.
    if (!reply || m_using || !scopeAllowed())
        return;
    useNow(*reply);
}

// A QCoro task runs at once up to its first suspension, so m_using is already set when use()
// returns.
QCoro::Task<> QuickReplySheetState::useNow(QuickReply reply)
{
    QPointer<QuickReplySheetState> self(this);
    const AuthSessionPtr session = currentSession();
    const std::optional<InboxRepository> repository = currentRepository();
    if (!owns(session, repository))
        co_return;
    m_using = true;
    try {
        QString text;
        if (m_scope)
            text = co_await widgets::guardWrite(m_scope->use(reply));
        else
            text = co_await widgets::guardWrite(repository->useQuickReply((*m_conversation)->id, reply.id));
        // Closes the route with the text as its result, which showQuickReplySheet() hands to its
        // caller. If the session or the scope's permission changed during the wait, the text is
        // not delivered.
        if (self && owns(session, repository) && scopeAllowed() && m_navigator && m_route)
            m_navigator->remove(*m_route, text);
    } catch (...) {
        if (self)
            snack(rt::errorMessage(std::current_exception()));
    }
    // Reset after a failure too, so the user can try again.
    if (self)
        m_using = false;
}

void QuickReplySheetState::toggleFavorite(const QString &id)
{
    // Favorites and pins go through the repository, so a scoped sheet ignores them.
    if (const std::optional<QuickReply> reply = m_model->reply(id); reply && !m_scope)
        preferenceNow(*reply, false);
}

void QuickReplySheetState::togglePin(const QString &id)
{
    if (const std::optional<QuickReply> reply = m_model->reply(id); reply && !m_scope)
        preferenceNow(*reply, true);
}

QCoro::Task<> QuickReplySheetState::preferenceNow(QuickReply reply, bool pin)
{
    QPointer<QuickReplySheetState> self(this);
    const AuthSessionPtr session = currentSession();
    const std::optional<InboxRepository> repository = currentRepository();
    if (!owns(session, repository))
        co_return;
    try {
        // Just the toggled preference is sent; the other is empty. For a reply that is neither
        // favorite nor pinned, tapping the star sends favorite = true and no pinned value.
        const std::optional<bool> favorite = pin ? std::nullopt : std::optional(!reply.isFavorite);
        const std::optional<bool> pinned = pin ? std::optional(!reply.isPinned) : std::nullopt;
        co_await widgets::guardWrite(repository->setQuickReplyPreference(reply, favorite, pinned));
        if (self && owns(session, repository))
            load();
    } catch (...) {
        if (self)
            snack(rt::errorMessage(std::current_exception()));
    }
}

void QuickReplySheetState::remove(const QString &id)
{
    const std::optional<QuickReply> reply = m_model->reply(id);
    if (!reply || m_deleting || !mayChange(*reply, true))
        return;
    removeNow(*reply);
}

QCoro::Task<> QuickReplySheetState::removeNow(QuickReply reply)
{
    QPointer<QuickReplySheetState> self(this);
    // Captured before the question is shown, so a change of session while the dialog is open makes
    // owns() fail afterwards.
    const AuthSessionPtr session = currentSession();
    const std::optional<InboxRepository> repository = currentRepository();
    if (!m_navigator)
        co_return;
    const QString text = reply.visibilityScope == u"personal"
                             ? QStringLiteral("Xóa mẫu cá nhân “") + reply.title + QStringLiteral("”?")
                             : QStringLiteral("Xóa mẫu dùng chung “") + reply.title + QStringLiteral("”?");
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                       {{QStringLiteral("title"), QStringLiteral("Xóa mẫu trả lời?")},
                                        {QStringLiteral("text"), text},
                                        {QStringLiteral("acceptText"), QStringLiteral("Xóa")},
                                        {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                                        {QStringLiteral("destructive"), true}});
    const QVariant answer = co_await m_navigator->showDialog(std::move(dialog));
    // A dismissed dialog does not answer true and so counts as a refusal. The rights are checked
    // again because they may have changed while it was open, and m_deleting because it is set only
    // after the confirmation, so a second dialog could have been confirmed first.
    if (!self || answer != QVariant(true) || !owns(session, repository) || !mayChange(reply, true) || m_deleting)
        co_return;
    m_deleting = true;
    try {
        if (m_scope)
            co_await widgets::guardWrite(m_scope->remove(reply));
        else
            co_await widgets::guardWrite(repository->deleteQuickReply(reply.id));
        if (self && owns(session, repository))
            load();
    } catch (...) {
        if (self)
            snack(rt::errorMessage(std::current_exception()));
    }
    if (self)
        m_deleting = false;
}

void QuickReplySheetState::edit(const QString &id)
{
    std::optional<QuickReply> reply;
    // An empty id opens the editor for a new reply; an id no longer in the list does nothing.
    if (!id.isEmpty()) {
        reply = m_model->reply(id);
        if (!reply)
            return;
    }
    editNow(std::move(reply));
}

QCoro::Task<> QuickReplySheetState::editNow(std::optional<QuickReply> reply)
{
    QPointer<QuickReplySheetState> self(this);
    const AuthSessionPtr session = currentSession();
    const std::optional<InboxRepository> repository = currentRepository();
    const std::optional<MobileCapabilities> capabilities = m_container->read(settledCapabilitiesProvider);
    const bool maySave = m_scope ? scopeAllowed() && bool(m_scope->save) : capabilities && capabilities->sendMessages;
    if (!owns(session, repository) || !maySave || (reply && !mayChange(*reply, false)) || !m_navigator)
        co_return;
    // The editor gets the session and repository of this moment and later compares them through
    // owns(), so a save cannot run under a session that replaced this one.
    QPointer<QuickReplyEditorState> editor = new QuickReplyEditorState(this, reply, session, repository, capabilities);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(kEditorUrl, {{QStringLiteral("editor"), QVariant::fromValue(editor.data())}});
    // The route id is taken before the route is moved into showDialog(); the editor needs it to
    // close its own dialog.
    editor->setRoute(route.id, m_navigator);
    const QVariant answer = co_await m_navigator->showDialog(std::move(route));
    // Saving closes the editor with true and cancelling with false, so a cancelled edit causes no
    // reload.
    if (self && answer == QVariant(true) && owns(session, repository))
        load();
}

QuickReplyEditorState::QuickReplyEditorState(QuickReplySheetState *sheet, std::optional<QuickReply> reply,
                                             AuthSessionPtr session, std::optional<InboxRepository> repository,
                                             std::optional<MobileCapabilities> capabilities, QObject *parent)
    : QObject(parent), m_sheet(sheet), m_reply(std::move(reply)), m_session(std::move(session)),
      m_repository(std::move(repository)), m_capabilities(std::move(capabilities)),
      m_title(new widgets::FormField(this)), m_body(new widgets::FormField(this)),
      m_shortcut(new widgets::FormField(this)), m_group(new widgets::FormField(this))
{
    m_group->setText(QStringLiteral("Chung"));
    if (m_reply) {
        m_title->setText(m_reply->title);
        m_body->setText(m_reply->body);
        // A generated shortcut appears as an empty field; saveNow() puts the stored one back when
        // the field is left blank.
        m_shortcut->setText(displayShortcut(*m_reply));
        m_group->setText(m_reply->groupName.value_or(QStringLiteral("Chung")));
        m_visibility = m_reply->visibilityScope;
    }
}

void QuickReplyEditorState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
}

QString QuickReplyEditorState::title() const
{
    if (m_reply)
        return QStringLiteral("Sửa mẫu trả lời");
    return m_sheet && m_sheet->scoped() ? QStringLiteral("Thêm mẫu trả lời") : QStringLiteral("Thêm mẫu cá nhân");
}

// In a scope the choice is offered when creating. Outside one it is offered when editing a reply
// that is not personal, and needs the workspace right held when the editor opened.
bool QuickReplyEditorState::scopeShown() const
{
    if (!m_sheet)
        return false;
    if (m_sheet->scoped())
        return !m_reply;
    return m_reply && m_reply->visibilityScope != u"personal" && m_capabilities && m_capabilities->viewWorkspace;
}

QVariantList QuickReplyEditorState::scopeOptions() const
{
    const auto option = [](const char *value, bool enabled) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), visibilityLabel(QString::fromLatin1(value))},
                           {QStringLiteral("enabled"), enabled}};
    };
    if (m_sheet && m_sheet->scoped())
        return {option("personal", true), option("page", true)};
    // A page reply belongs to a channel, so that option is disabled when the conversation has no
    // channel id.
    const bool channel = m_sheet && m_sheet->conversation() && !(*m_sheet->conversation())->channelId.value_or(QString()).isEmpty();
    return {option("shared", true), option("page", channel)};
}

void QuickReplyEditorState::setVisibility(const QString &value)
{
    if (m_saving || value == m_visibility)
        return;
    // Accepts a value only if it is among the enabled options, so an unknown or disabled scope
    // leaves the choice as it was.
    for (const QVariant &o : scopeOptions()) {
        const QVariantMap map = o.toMap();
        if (map.value(QStringLiteral("value")).toString() == value && map.value(QStringLiteral("enabled")).toBool()) {
            m_visibility = value;
            emit changed();
            return;
        }
    }
}

// Asks for the capabilities as they are now, not the copy kept from opening, so a right withdrawn
// while the user types is noticed.
bool QuickReplyEditorState::available() const
{
    if (!m_sheet || !m_sheet->owns(m_session, m_repository))
        return false;
    if (m_sheet->scoped()) {
        if (!m_sheet->scopeAllowed() || !m_sheet->scope()->save)
            return false;
    } else {
        const std::optional<MobileCapabilities> capabilities = m_sheet->container()->read(settledCapabilitiesProvider);
        if (!capabilities || !capabilities->sendMessages)
            return false;
    }
    return !m_reply || m_sheet->mayChange(*m_reply, false);
}

void QuickReplyEditorState::cancel()
{
    // While a save is waiting, its outcome decides whether the dialog closes.
    if (m_saving)
        return;
    if (m_navigator && m_route)
        m_navigator->remove(*m_route, false);
}

void QuickReplyEditorState::save()
{
    if (m_saving)
        return;
    if (!available()) {
        m_error = QStringLiteral("Phiên hoặc quyền quản lý mẫu đã thay đổi.");
        emit changed();
        return;
    }
    if (m_title->text().trimmed().isEmpty() || m_body->text().trimmed().isEmpty()) {
        m_error = QStringLiteral("Nhập tên và nội dung mẫu.");
        emit changed();
        return;
    }
    saveNow();
}

QCoro::Task<> QuickReplyEditorState::saveNow()
{
    QPointer<QuickReplyEditorState> self(this);
    m_saving = true;
    m_error.clear();
    emit changed();
    // The fields are read before the await, so typing during the save does not alter what is sent.
    const QString title = m_title->text().trimmed();
    const QString body = m_body->text().trimmed();
    const QString group = m_group->text().trimmed();
    const QString typed = m_shortcut->text().trimmed();
    // A typed shortcut wins. A blank field on an edit keeps the stored shortcut, which matters for
    // generated ones because the field shows them as blank; on a new reply it stays empty.
    const QString shortcut = !typed.isEmpty() ? typed : m_reply ? m_reply->shortcut : QString();
    try {
        if (m_sheet->scoped()) {
            // The values are given by position, so their order must follow the fields of
            // QuickReplyDraft. A blank group becomes no group here.
            QuickReplyDraft draft{body, group.isEmpty() ? std::nullopt : std::optional<QString>(group), m_reply,
                                  m_visibility, shortcut, title};
            co_await m_sheet->scope()->save(std::move(draft));
        } else {
            std::optional<QString> channel = (*m_sheet->conversation())->channelId;
            if (channel && channel->isEmpty())
                channel.reset();
            // A new reply is sent with an empty id and version 0, an existing one with the id and
            // version it had when the editor opened.
            const QString id = m_reply ? m_reply->id : QString();
            const qint64 version = m_reply ? m_reply->version : 0;
            co_await widgets::guardWrite(m_repository->saveQuickReply(body, channel, group, id, m_visibility, shortcut, title, version));
        }
        // Access is checked again after the write. If it was lost, the dialog is not closed from
        // here; the code below clears the saving state instead.
        if (self && available() && m_navigator && m_route) {
            m_saving = false;
            m_navigator->remove(*m_route, true);
            co_return;
        }
    } catch (...) {
        if (self)
            m_error = rt::errorMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> showQuickReplySheet(QPointer<rt::Navigator> navigator,
                                                        rt::ProviderContainer *container,
                                                        std::optional<Conversation> conversation, QString initialQuery,
                                                        std::optional<QuickReplyScope> scope)
{
    // The sheet needs a conversation or a scope: without a scope, loading and using a reply
    // dereference the conversation.
    if (!navigator || !container || (!conversation && !scope))
        co_return std::nullopt;
    QPointer<QuickReplySheetState> state =
        new QuickReplySheetState(container, std::move(conversation), std::move(initialQuery), std::move(scope));
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(kSheetUrl, {{QStringLiteral("sheet"), QVariant::fromValue(state.data())}});
    state->setRoute(route.id, navigator);
    rt::SheetOptions options;
    options.heightFraction = 0.82;
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), options);
    // A sheet closed without using a reply gives no string and so no value; an empty reply text is
    // still returned as a value.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace vudar::chat
