/*
 * Keeps the state behind one CRM record's detail screen: it loads the record with its message
 * history and carries out replies, stage changes, reassignment, conversion, attachments and
 * contact links. Setters fix the record and scope before the start; rebuild() then compares the
 * live scope and rights with them and closes the state for good once they no longer match. User
 * actions run as coroutines that hold the state by QPointer and check it again after waiting.
 * Flags such as m_loading, m_sending and m_assigning keep conflicting actions apart, while show()
 * and load() replace what is displayed.
 */
#include "features/inbox/crm/branch_crm_detail_state.h"

#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/branch_crm/branch_crm_providers.h"
#include "core/branch_crm/branch_crm_variant.h"
#include "core/platform/attachment_opener.h"
#include "core/platform/external_browser.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/display_clock.h"
#include "core/providers/session_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/chat/chat_file_picker.h"
#include "features/chat/chat_screen_state.h"
#include "features/chat/quick_reply_sheet.h"
#include "features/vudar/lead_facts.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"
#include "shared/widgets/write_guard.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace vudar::inbox {

namespace {

// An ApiFailure is copied whole, so its status code survives; any other exception keeps just its
// message.
ApiFailure failureOf(const rt::Exception &error)
{
    if (const auto *failure = dynamic_cast<const ApiFailure *>(&error))
        return *failure;
    return ApiFailure(error.message());
}

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

BranchCrmDetailState::BranchCrmDetailState(QObject *parent) : ScreenState(parent)
{
    // The lead view is refreshed from here alone, so a change to the detail, the clock, the inbox
    // right or m_contacting reaches it only when changed() is emitted afterwards.
    connect(this, &BranchCrmDetailState::changed, this, [this] {
        m_leadView.show(isLead() ? m_detail->lead : std::nullopt, m_now, conversationShown(), current() && !m_contacting);
    });
}

BranchCrmDetailState::~BranchCrmDetailState()
{
    // A running download holds its own copy of the token, so cancelling here reaches it even
    // though this object is going away.
    if (m_download)
        m_download->cancel();
}

QVariantMap BranchCrmDetailState::scopeMap() const
{
    return m_scope ? branchCrmScopeToVariant(*m_scope) : QVariantMap();
}

void BranchCrmDetailState::setScopeMap(const QVariantMap &scope)
{
    // Scope, section, record and expected lead are fixed once starting() has set m_started; later
    // calls are ignored, so running requests and the displayed detail keep referring to the same
    // record.
    if (!m_started)
        m_scope = branchCrmScopeFromVariant(scope);
}

void BranchCrmDetailState::setSection(const QString &section)
{
    // An unknown section name falls back to the inbox section.
    if (!m_started)
        m_section = branchCrmSectionFromName(section).value_or(BranchCrmSection::inbox);
}

void BranchCrmDetailState::setRecordId(const QString &id)
{
    if (!m_started)
        m_recordId = id;
}

void BranchCrmDetailState::setExpectedLeadId(const QString &id)
{
    // An empty id means that no particular lead is expected, which also frees current() from
    // needing the inbox right.
    if (!m_started)
        m_expectedLeadId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// The order of the tests decides: closed wins over an error, and an error over loading. After a
// failed load both m_error is set and m_detail is empty, and that must read as "error", not
// "loading".
QString BranchCrmDetailState::status() const
{
    if (!current())
        return QStringLiteral("closed");
    if (m_error)
        return QStringLiteral("error");
    if (!m_detail)
        return QStringLiteral("loading");
    return QStringLiteral("ready");
}

// The gate for nearly every action and for answers that arrive late. The live scope must equal the
// one the screen was opened with, and a screen opened for an expected lead also needs the inbox
// right. It can turn false during any co_await, so coroutines ask again after each wait.
bool BranchCrmDetailState::current() const
{
    return watching() && !m_closed && m_scope && m_liveScope == m_scope && (!m_expectedLeadId || m_inboxRight);
}

QString BranchCrmDetailState::leadPhone() const
{
    return isLead() ? (*m_detail->lead)->phone.value_or(QString()) : QString();
}

QString BranchCrmDetailState::leadStage() const
{
    if (!isLead())
        return QString();
    // The first star opens the optional, the second the lead it holds; isLead() above guards both.
    const LeadData &lead = **m_detail->lead;
    // The stage name that came with the lead wins; the label of the known stage is used when that
    // name is missing or empty.
    if (lead.stageName && !lead.stageName->isEmpty())
        return *lead.stageName;
    return lead.stage ? lead.stage->label() : QString();
}

bool BranchCrmDetailState::conversationShown() const
{
    // m_inboxRight is worked out in rebuild() only when an expected lead id was given.
    return isLead() && m_inboxRight && (*m_detail->lead)->conversationId.has_value();
}

bool BranchCrmDetailState::conversionAllowed() const
{
    // Stricter than conversionShown(): the button can be visible while this refuses, for example
    // during an assignment or when the lead has no stageConversationId. conversionNow() relies on
    // that last test when it dereferences the id.
    return current() && !m_assigning && !m_savingStage && stageScopeHeld() && isLead() && m_detail->canOpenConversion
           && (*m_detail->lead)->stageConversationId;
}

bool BranchCrmDetailState::conversionShown() const
{
    // With a stage edit present the separate button stays hidden, because stageChoices() then
    // offers the conversion as one of its entries.
    return !m_savingStage && m_detail && !m_detail->stage && m_detail->canOpenConversion && stageScopeHeld() && isLead();
}

QString BranchCrmDetailState::conversionLabel() const
{
    return isLead() && (*m_detail->lead)->stage == LeadStage::converted ? QStringLiteral("Thông tin chuyển đổi")
                                                                         : QStringLiteral("Chuyển đổi Lead");
}

void BranchCrmDetailState::openConversion()
{
    conversionNow(QPointer<BranchCrmDetailState>(this));
}

// Opens the conversion sheet and returns true when the conversion was completed and the screen is
// still current. It is reached from the button and from stageNow(), so it checks its conditions
// itself.
QCoro::Task<bool> BranchCrmDetailState::conversionNow(QPointer<BranchCrmDetailState> self)
{
    if (!self || !self->conversionAllowed() || !self->container())
        co_return false;
    // Lead and scope are copied before the wait, since show() may replace or clear m_detail while
    // the sheet is open.
    const Lead lead = *self->m_detail->lead;
    const BranchCrmScope scope = *self->m_scope;
    rt::ProviderContainer &c = self->container()->container();
    widgets::LeadConversionRequest request;
    request.contactId = lead->id;
    request.repository = c.read(leadRepositoryProvider);
    request.principal = scope.principal;
    request.generation = scope.generation;
    request.requiresWorkspaceScope = false;
    request.conversationId = QString::number(*lead->stageConversationId);
    request.branchScope = scope;
    const bool done = co_await widgets::showLeadConversionSheet(rt::Navigator::of(self.data()), &c, std::move(request));
    if (!self || !done || !self->current())
        co_return false;
    emit self->recordChanged();
    // Started but not awaited: the caller gets its result without waiting for the reload.
    load(self, std::nullopt);
    co_return true;
}

bool BranchCrmDetailState::stageScopeHeld() const
{
    return m_scope && m_stageScope == m_scope;
}

bool BranchCrmDetailState::assignmentScopeHeld() const
{
    return m_scope && m_assignmentScope == m_scope;
}

// A detail without a reply window refuses replies. Callers pass clockNow() instead of the last
// displayed time, so a window that closed since the last clock tick is noticed.
bool BranchCrmDetailState::allowsReply(const QDateTime &now) const
{
    if (!m_detail || !m_detail->replyWindow)
        return false;
    const MessengerWindowState state = m_detail->replyWindow->stateAt(now);
    return state == MessengerWindowState::open || state == MessengerWindowState::expiring;
}

void BranchCrmDetailState::setDraft(const QString &draft)
{
    // The field takes at most 4,000 characters, as a person counts them.
    QString kept = draft;
    // size() counts UTF-16 units, and a perceived character takes at least one, so a short enough
    // size() proves the draft fits and spares the slower walk. A draft of 4,100 units may still
    // fit if it holds many emoji or combining marks.
    if (draft.size() > maxDraftCharacters && perceivedLength(draft) > maxDraftCharacters) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, draft);
        // The cut falls on a grapheme boundary, so an emoji or an accented letter built from
        // several units is kept whole or dropped whole.
        qsizetype end = 0;
        for (int count = 0; count < maxDraftCharacters; ++count)
            end = finder.toNextBoundary();
        kept = draft.left(end);
    }
    if (kept == m_draft) {
        // The field may hold more than was kept. With a full draft of 4,000 characters and one
        // more typed, kept equals m_draft, yet the signal is still needed to bring the field back
        // to the stored text.
        if (kept != draft)
            emit draftChanged();
        return;
    }
    m_draft = kept;
    emit draftChanged();
}

qsizetype BranchCrmDetailState::perceivedLength(const QString &text)
{
    // Counts grapheme clusters by stepping over boundaries until -1. An "e" followed by a
    // combining accent has size 2 but counts as 1; empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Appends a template to the draft, or leaves the draft untouched and returns false. Unlike
// setDraft(), it refuses text that is too long instead of cutting it, so a template is never
// inserted in part.
bool BranchCrmDetailState::insertTemplateText(const QString &text)
{
    if (!current() || text.trimmed().isEmpty())
        return false;
    QString base = m_draft;
    // Trailing white space goes first, so that exactly one blank line separates the two parts:
    // "Hello \n" and "Price" become "Hello", an empty line, "Price".
    while (!base.isEmpty() && base.back().isSpace())
        base.chop(1);
    const QString next = base.isEmpty() ? text : base + QStringLiteral("\n\n") + text;
    // The separator counts too: 3,990 characters of draft and 9 of template make 4,001 and are
    // refused.
    if (perceivedLength(next) > maxDraftCharacters) {
        m_replyError = QStringLiteral("Bản nháp cùng mẫu trả lời vượt quá 4.000 ký tự.");
        emit changed();
        return false;
    }
    m_draft = next;
    emit draftChanged();
    return true;
}

QDateTime BranchCrmDetailState::clockNow() const
{
    // Before starting() has supplied a clock, the system time in UTC stands in.
    return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

void BranchCrmDetailState::starting(rt::ProviderContainer &c)
{
    m_started = true;
    m_clock = c.read(displayClockSourceProvider);
    // A picker that was set beforehand is kept.
    if (!m_filePicker)
        m_filePicker = c.read(chat::chatFilePickerProvider);
    // Both scopes are read here so that the first rebuild() compares against real values and does
    // not raise the generations without a change.
    m_stageScope = c.read(branchStageScopeProvider);
    m_assignmentScope = c.read(branchAssignmentScopeProvider);
}

void BranchCrmDetailState::started()
{
    // Without a scope or with a malformed record id the state closes, and the load below then
    // returns at once because current() is false.
    if (!m_scope || !BranchCrmApi::isRecordId(m_recordId))
        close();
    load(QPointer<BranchCrmDetailState>(this), std::nullopt);
}

void BranchCrmDetailState::containerGone()
{
    if (m_download)
        m_download->cancel();
}

// Takes in each change of the watched providers. A changed scope or a lost inbox right closes the
// screen, whereas a changed stage or assignment right only raises its generation and so
// invalidates the dialogs opened under the old one.
void BranchCrmDetailState::rebuild(rt::ProviderWatcher &w)
{
    m_liveScope = w.watch(branchCrmScopeProvider);
    if (m_liveScope != m_scope)
        close();
    const std::optional<BranchCrmScope> stage = w.watch(branchStageScopeProvider);
    if (stage != m_stageScope) {
        m_stageScope = stage;
        // Comparing scopes alone would miss a right that was withdrawn and given back. Going from
        // a scope to none and back again raises the generation by 2, so an edit begun before the
        // withdrawal still fails canEditStage().
        ++m_stageGeneration;
    }
    const std::optional<BranchCrmScope> assignment = w.watch(branchAssignmentScopeProvider);
    if (assignment != m_assignmentScope) {
        m_assignmentScope = assignment;
        ++m_assignmentGeneration;
    }
    if (m_expectedLeadId) {
        const std::optional<MobileCapabilities> capabilities = w.watch(settledCapabilitiesProvider);
        // Capabilities that have not settled count as no right, so a screen opened for an expected
        // lead closes in that case as well.
        m_inboxRight = capabilities && capabilities->branchCrmBranchId && capabilities->viewInbox.value_or(false);
        if (!m_inboxRight)
            close();
    }
    m_now = w.watch(displayClockProvider);
    // The message model needs the new time before changed() makes the view read again.
    m_messages.setNow(m_now);
    emit changed();
}

// Ends the screen's use for good: nothing here sets m_closed back. Repeated calls do nothing.
void BranchCrmDetailState::close()
{
    if (m_closed)
        return;
    // Set before anything is emitted, so that handlers of the signals below already find current()
    // false.
    m_closed = true;
    show(std::nullopt);
    if (m_download)
        m_download->cancel();
    m_pending.reset();
    m_replyError.clear();
    m_replyFile.reset();
    setDraft(QString());
    emit changed();
}

// The one place that replaces m_detail, which keeps the message model, the photo list and
// m_shownDetail in step with it. Passing nullopt empties all of them.
void BranchCrmDetailState::show(std::optional<BranchCrmDetail> detail)
{
    m_detail = std::move(detail);
    // Counts every replacement, even one by equal data; contactNow() compares the number to tell
    // whether the detail behind its button is still displayed.
    ++m_shownDetail;
    m_messages.setMessages(m_detail ? m_detail->history.items : QList<ChatMessage>());
    m_photos.clear();
    if (m_detail) {
        // Maps a media path to its index in m_photos, so a picture that occurs repeatedly appears
        // once, at its first position and with its latest data. Paths a, b, a give two photos,
        // with a at index 0 described by the third attachment.
        QHash<QString, qsizetype> place;
        for (const ChatMessage &message : m_detail->history.items) {
            for (const ChatAttachment &attachment : BranchCrmMessagesModel::branchAttachments(message)) {
                if (attachment.media() != MessageMedia::image)
                    continue;
                const QVariantMap photo{{QStringLiteral("path"), attachment.mediaUrl},
                                        {QStringLiteral("mimeType"), attachment.mimeType.value_or(QString())},
                                        {QStringLiteral("staged"), false}};
                if (const auto at = place.constFind(attachment.mediaUrl); at != place.cend()) {
                    m_photos[*at] = photo;
                    continue;
                }
                place.insert(attachment.mediaUrl, m_photos.size());
                m_photos.append(photo);
            }
        }
    }
    emit changed();
}

std::shared_ptr<const BranchCrmApi> BranchCrmDetailState::api() const
{
    // Null without a container; the coroutines fetch it after current() has held.
    return container() ? container()->container().read(branchCrmApiProvider) : nullptr;
}

void BranchCrmDetailState::snack(const QString &text)
{
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->showText(text);
}

void BranchCrmDetailState::retry()
{
    load(QPointer<BranchCrmDetailState>(this), std::nullopt);
}

// The cursor comes from the history on display; without one there is no older page and nothing
// happens.
void BranchCrmDetailState::loadOlder()
{
    if (m_detail && m_detail->history.next)
        load(QPointer<BranchCrmDetailState>(this), m_detail->history.next);
}

// Without a cursor it clears the screen and reads the whole record; with one it adds an older page
// to the history. A call made while another load or a stage save is running is dropped, not
// queued. The parameters are taken by value because the coroutine outlives its caller's arguments.
QCoro::Task<> BranchCrmDetailState::load(QPointer<BranchCrmDetailState> self, std::optional<QString> cursor)
{
    if (!self || !self->current() || self->m_loading || self->m_savingStage)
        co_return;
    // An older page needs a shown history to be merged into.
    if (cursor && !self->m_detail)
        co_return;
    self->m_loading = true;
    self->m_error.reset();
    if (!cursor)
        self->show(std::nullopt);
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    // Copied so that the request keeps its scope across the wait, whatever happens to this object.
    const BranchCrmScope scope = *self->m_scope;
    try {
        if (cursor) {
            const BranchCrmHistory older = co_await api->older(scope, self->m_recordId, *cursor);
            // The screen may have been destroyed or closed during the wait, and m_detail with it;
            // this must come before the dereference below.
            if (!self || !self->current())
                co_return;
            // The older page first, then what is shown; each id once, at its first place, with the value that came last.
            BranchCrmDetail merged = *self->m_detail;
            QList<ChatMessage> items = older.items;
            // Index of each id in items. With older messages 1, 2 and shown messages 2', 3 the
            // result is 1, 2', 3.
            QHash<QString, qsizetype> at;
            for (qsizetype i = 0; i < items.size(); ++i)
                at.insert(items[i]->id, i);
            for (const ChatMessage &message : self->m_detail->history.items) {
                if (const auto found = at.constFind(message->id); found != at.constEnd()) {
                    items[*found] = message;
                } else {
                    at.insert(message->id, items.size());
                    items.append(message);
                }
            }
            merged.history.items = std::move(items);
            merged.history.next = older.next;
            self->show(std::move(merged));
        } else {
            BranchCrmDetail detail = co_await api->detail(scope, self->m_section, self->m_recordId, self->m_expectedLeadId);
            if (self && self->current())
                self->show(std::move(detail));
        }
    } catch (const rt::Exception &error) {
        if (self && self->current()) {
            // A failure drops the detail even when just an older page was asked for. m_error is
            // set after show(), and the changed() further down then reports it.
            self->show(std::nullopt);
            self->m_error = failureOf(error);
        }
    }
    if (self && self->current()) {
        self->m_loading = false;
        emit self->changed();
    } else if (self) {
        self->m_loading = false;
    }
}

void BranchCrmDetailState::sendReply()
{
    sendNow(QPointer<BranchCrmDetailState>(this));
}

// Sends either the chosen file or the trimmed draft, never both: with a file chosen the text is
// empty and the draft stays in the field.
QCoro::Task<> BranchCrmDetailState::sendNow(QPointer<BranchCrmDetailState> self)
{
    const QDateTime now = self->clockNow();
    const QString text = self->m_replyFile ? QString() : self->m_draft.trimmed();
    if (!self->current() || self->m_sending || self->m_picking || (text.isEmpty() && !self->m_replyFile)
        || !self->allowsReply(now))
        co_return;
    // The same reply sent again carries the same id, so that the server can recognise the repeat.
    if (!self->m_pending || self->m_pending->text != text || self->m_pending->file != self->m_replyFile)
        self->m_pending = PendingSend{text, self->m_replyFile, newClientId()};
    // Copied because close(), or choosing or removing a file, can reset m_pending while the
    // request runs.
    const PendingSend pending = *self->m_pending;
    // Set before the first wait, so a second press finds it and returns.
    self->m_sending = true;
    self->m_replyError.clear();
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    bool sent = false;
    QString failure;
    try {
        co_await widgets::guardWrite(
            api->sendReply(*self->m_scope, self->m_recordId, pending.text, pending.clientMessageId, pending.file),
            BranchCrmApi::scopeFailure());
        sent = true;
    } catch (const rt::Exception &error) {
        failure = failureOf(error).message();
    }
    if (!self)
        co_return;
    if (!self->current()) {
        self->m_sending = false;
        emit self->changed();
        co_return;
    }
    if (sent) {
        // Reset only on success: after a failure m_pending stays, and an unchanged retry reuses
        // its id.
        self->m_pending.reset();
        if (!pending.file) {
            // Text typed while the reply was on its way stays.
            if (self->m_draft.trimmed() == pending.text)
                self->setDraft(QString());
        } else {
            self->m_replyFile.reset();
        }
        self->m_sending = false;
        co_await load(self, std::nullopt);
    } else {
        self->m_replyError = failure;
    }
    if (self) {
        self->m_sending = false;
        emit self->changed();
    }
}

QVariantMap BranchCrmDetailState::composerActions() const
{
    return {{QStringLiteral("canAttach"), true}, {QStringLiteral("quickReplies"), quickReplies()}};
}

void BranchCrmDetailState::runComposerAction(const QString &action)
{
    // The menu may have stayed open while the window closed or the screen stopped being current.
    if (!current() || m_sending || m_picking || !allowsReply(clockNow()))
        return;
    if (action == u"quickReply") {
        if (quickReplies())
            insertQuickReplyNow(QPointer<BranchCrmDetailState>(this));
    } else if (action == u"image" || action == u"video" || action == u"file") {
        // Picking covers these three kinds; any other action name is ignored.
        pickNow(QPointer<BranchCrmDetailState>(this), chat::ChatScreenState::extensionsFor(action));
    }
}

// Takes a file as the next reply. A refused file leaves an earlier choice in place and only sets
// the error text.
bool BranchCrmDetailState::chooseReplyFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing path or a directory gets size 0, so the range test below refuses it together with
    // empty files.
    const qint64 size = info.exists() && info.isFile() ? info.size() : 0;
    if (path.isEmpty() || size < 1 || size > BranchCrmApi::maxAttachmentBytes) {
        m_replyError = QStringLiteral("Hãy chọn tệp hợp lệ, tối đa 25 MB.");
        emit changed();
        return false;
    }
    m_replyFile = BranchReplyFile{info.fileName(), info.absoluteFilePath(), size};
    // A new file is a new reply.
    m_pending.reset();
    emit changed();
    return true;
}

QCoro::Task<> BranchCrmDetailState::pickNow(QPointer<BranchCrmDetailState> self, QStringList extensions)
{
    if (!self->current() || self->m_sending || self->m_picking || !self->m_filePicker)
        co_return;
    // Shared with the quick reply sheet: while it is set, sending, picking and opening that sheet
    // are refused.
    self->m_picking = true;
    self->m_replyError.clear();
    emit self->changed();
    try {
        const QStringList picked = co_await self->m_filePicker(self.data(), extensions);
        // The reply window can close while the picker is open; the choice is then dropped without
        // a message. Of several picked files the first is taken.
        if (self && self->current() && self->allowsReply(self->clockNow()) && !picked.isEmpty())
            self->chooseReplyFile(picked.first());
    } catch (const rt::Exception &error) {
        if (self && self->current())
            self->m_replyError = error.message();
    }
    if (self) {
        self->m_picking = false;
        emit self->changed();
    }
}

void BranchCrmDetailState::removeReplyFile()
{
    m_replyFile.reset();
    // Choosing the same file again afterwards counts as a new reply with a new id.
    m_pending.reset();
    emit changed();
}

QVariantList BranchCrmDetailState::stageChoices() const
{
    QVariantList choices;
    if (!m_detail || !m_detail->stage)
        return choices;
    for (const auto &[stage, label] : m_detail->stage->choices)
        choices.append(QVariantMap{{QStringLiteral("key"), stage.key()}, {QStringLiteral("label"), label}});
    // Offered next to the choices that came with the detail, but handled by stageNow() as a
    // conversion instead of a stage update.
    if (m_detail->canOpenConversion)
        choices.append(QVariantMap{{QStringLiteral("key"), LeadStage::converted.key()}, {QStringLiteral("label"), QStringLiteral("Thành công")}});
    return choices;
}

// True only while the right is the one the edit began under and the detail still carries the same
// stage edit. A reload that brings a different stage, or is still running with no detail, makes it
// false.
bool BranchCrmDetailState::canEditStage(int generation, const BranchStageEdit &edit) const
{
    return current() && generation == m_stageGeneration && stageScopeHeld() && m_detail && m_detail->stage == edit;
}

void BranchCrmDetailState::chooseStage()
{
    if (m_detail && m_detail->stage)
        stageNow(QPointer<BranchCrmDetailState>(this), *m_detail->stage);
}

// Asks for a new stage in a dialog and saves it. The edit is taken by value, so it still describes
// what the user saw if m_detail is replaced meanwhile.
QCoro::Task<> BranchCrmDetailState::stageNow(QPointer<BranchCrmDetailState> self, BranchStageEdit edit)
{
    const int generation = self->m_stageGeneration;
    if (self->m_stageDialogOpen || self->m_assigning || self->m_loading || self->m_savingStage
        || !self->canEditStage(generation, edit))
        co_return;
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    // Held until the coroutine ends, which bars a second stage dialog and an assignment from
    // starting alongside.
    self->m_stageDialogOpen = true;
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchStageDialog.qml")),
                                       {{QStringLiteral("detail"), QVariant::fromValue(self.data())},
                                        {QStringLiteral("generation"), generation}});
    const QVariant chosen = co_await navigator->showDialog(std::move(dialog));
    if (!self)
        co_return;
    const std::optional<LeadStage> stage = LeadStage::fromKey(chosen.toString());
    if (!stage || !self->canEditStage(generation, edit)) {
        self->m_stageDialogOpen = false;
        co_return;
    }
    if (*stage == LeadStage::converted) {
        // The success stage is never sent: it is the conversion into a candidate.
        co_await conversionNow(self);
        if (self)
            self->m_stageDialogOpen = false;
        co_return;
    }
    // Blocks load() as well, so no reload can replace the detail while the answer is awaited.
    self->m_savingStage = true;
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and the reload below needs one.
    std::optional<ApiFailure> refused;
    try {
        BranchCrmDetail updated = co_await widgets::guardWrite(
            api->updateStage(*self->m_scope, self->m_recordId, edit, *stage), BranchCrmApi::scopeFailure());
        // A change of the stage right meanwhile leaves the old detail: the answer is dropped.
        if (self && self->canEditStage(generation, edit)) {
            self->show(std::move(updated));
            self->snack(QStringLiteral("Đã chuyển giai đoạn Lead."));
            emit self->recordChanged();
        }
    } catch (const ApiFailure &failure) {
        refused = failure;
    }
    if (self)
        self->m_savingStage = false;
    if (refused && self && self->current()) {
        // 409 means the stage was changed elsewhere, so the message announces the reload; other
        // refusals show their own text. Both reload.
        self->snack(refused->statusCode() == 409 ? QStringLiteral("Giai đoạn Lead đã thay đổi. Đang tải lại dữ liệu ERP.")
                                                 : refused->message());
        emit self->changed();
        self->m_stageDialogOpen = false;
        co_await load(self, std::nullopt);
    }
    if (self) {
        self->m_savingStage = false;
        self->m_stageDialogOpen = false;
        emit self->changed();
    }
}

bool BranchCrmDetailState::canEditAssignment(int generation) const
{
    return current() && generation == m_assignmentGeneration && assignmentScopeHeld();
}

void BranchCrmDetailState::chooseAssignment()
{
    assignmentNow(QPointer<BranchCrmDetailState>(this));
}

// Performs the write for the open assignment dialog, and so demands that assignmentNow() is
// running with its m_assigning mark. It reports through exceptions: a scope failure is thrown even
// after a completed write if the right changed during it.
QCoro::Task<> BranchCrmDetailState::submitAssignment(std::optional<qint64> assignee, QString reason, QString clientRequestId)
{
    QPointer<BranchCrmDetailState> self(this);
    const int generation = m_assignmentDialogGeneration;
    if (!m_assigning || !canEditAssignment(generation) || !m_detail)
        throw BranchCrmApi::scopeFailure();
    // Set before the request, so that assignmentNow() reloads after the dialog even when the write
    // failed or its outcome is unknown.
    m_assignmentChanged = true;
    const std::shared_ptr<const BranchCrmApi> api = this->api();
    const BranchCrmScope scope = *m_scope;
    const QString leadId = m_recordId;
    co_await widgets::guardWrite(
        api->assign(scope, leadId, m_dialogAssignment, std::move(reason), std::move(clientRequestId), assignee),
        BranchCrmApi::scopeFailure());
    if (!self || !self->canEditAssignment(generation))
        throw BranchCrmApi::scopeFailure();
}

// Reads the current assignment, shows the dialog and reloads if a write was attempted. It applies
// to the vudar section alone.
QCoro::Task<> BranchCrmDetailState::assignmentNow(QPointer<BranchCrmDetailState> self)
{
    const int generation = self->m_assignmentGeneration;
    if (self->m_assigning || self->m_stageDialogOpen || self->m_loading || self->m_savingStage
        || self->m_section != BranchCrmSection::vudar || !self->canEditAssignment(generation))
        co_return;
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self);
    if (!navigator)
        co_return;
    self->m_assigning = true;
    self->m_assignmentChanged = false;
    // submitAssignment() checks against this stored generation, so a dialog opened under an
    // earlier right cannot write under a later one.
    self->m_assignmentDialogGeneration = generation;
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    try {
        // Read under the assigning mark: whatever it fails with must end that mark too.
        const BranchLeadAssignment assignment
            = co_await widgets::guardWrite(api->assignment(*self->m_scope, self->m_recordId), BranchCrmApi::scopeFailure());
        if (!self)
            co_return;
        if (!self->canEditAssignment(generation)) {
            self->m_assigning = false;
            emit self->changed();
            co_return;
        }
        // Kept for submitAssignment(), which sends along the assignment as it was when the dialog
        // opened.
        self->m_dialogAssignment = assignment;
        QVariantList candidates;
        for (const auto &[id, name] : assignment.candidates) {
            // The present assignee is left out: with 7 assigned, candidates 5, 7 and 9 become 5
            // and 9. With nobody assigned, all are listed.
            if (id != assignment.assignee)
                candidates.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
        }
        rt::Route dialog = rt::Route::page(
            QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchAssignmentDialog.qml")),
            {{QStringLiteral("detail"), QVariant::fromValue(self.data())},
             {QStringLiteral("generation"), generation},
             {QStringLiteral("currentAssignee"), assignment.assignee ? QVariant(*assignment.assignee) : QVariant()},
             {QStringLiteral("candidates"), candidates}});
        rt::DialogOptions options;
        options.dismissible = false;
        const QVariant confirmed = co_await navigator->showDialog(std::move(dialog), options);
        if (!self)
            co_return;
        if (!self->current()) {
            self->m_assigning = false;
            emit self->changed();
            co_return;
        }
        if (confirmed.toBool() && self->canEditAssignment(generation))
            self->snack(QStringLiteral("Đã cập nhật người phụ trách Lead."));
        if (self->m_assignmentChanged) {
            emit self->recordChanged();
            self->m_assigning = false;
            co_await load(self, std::nullopt);
        }
    } catch (const ApiFailure &failure) {
        if (self && self->canEditAssignment(generation))
            self->snack(failure.message());
    }
    if (self) {
        self->m_assigning = false;
        emit self->changed();
    }
}

// Photos go to the viewer, everything else is downloaded and opened. While one download runs,
// further requests are ignored, photos included.
void BranchCrmDetailState::openAttachment(const QString &path, const QString &mimeType, const QString &name)
{
    if (!current() || m_download || !BranchCrmApi::isAttachmentPath(path) || mimeType.isEmpty())
        return;
    ChatAttachment attachment;
    attachment.mediaUrl = path;
    attachment.mimeType = mimeType;
    attachment.originalName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (attachment.media() == MessageMedia::image) {
        // The viewer receives the whole photo list, so the tapped path has to be turned into its
        // index there; a path not found opens nothing.
        qsizetype start = -1;
        for (qsizetype row = 0; row < m_photos.size() && start < 0; ++row) {
            if (m_photos.at(row).toMap().value(QStringLiteral("path")).toString() == path)
                start = row;
        }
        rt::Navigator *navigator = rt::Navigator::of(this);
        if (navigator && start >= 0)
            navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchPhotoViewer.qml")),
                                            {{QStringLiteral("container"), QVariant::fromValue(container())},
                                             {QStringLiteral("scope"), scopeMap()},
                                             {QStringLiteral("photos"), m_photos},
                                             {QStringLiteral("startIndex"), int(start)}}));
        return;
    }
    openAttachmentNow(QPointer<BranchCrmDetailState>(this), std::move(attachment));
}

void BranchCrmDetailState::openAttachmentOf(const QString &messageId, int index)
{
    if (!m_detail)
        return;
    for (const ChatMessage &message : m_detail->history.items) {
        if (message->id != messageId)
            continue;
        // The index refers to this list and not to the message's own attachments; show() collects
        // its photos from the same list.
        const QList<ChatAttachment> shown = BranchCrmMessagesModel::branchAttachments(message);
        if (index < 0 || index >= shown.size())
            return;
        const ChatAttachment &attachment = shown.at(index);
        openAttachment(attachment.mediaUrl, attachment.mimeType.value_or(QString()), attachment.originalName.value_or(QString()));
        return;
    }
}

QCoro::Task<> BranchCrmDetailState::openAttachmentNow(QPointer<BranchCrmDetailState> self, ChatAttachment attachment)
{
    // The copy in m_download shares its cancellation with this one, so close(), containerGone()
    // and the destructor can stop a download that uses the local token.
    const rt::CancelToken token;
    self->m_download = token;
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    const BranchCrmScope scope = *self->m_scope;
    // Asked before the read starts and also handed to the opener; it fails once the screen is
    // gone, no longer current or cancelled.
    const AttachmentOpener::Authorization authorized = [self, token] { return self && self->current() && !token.isCancelled(); };
    // Both arguments are ignored: the attachment and scope captured at the tap are the ones used.
    const AttachmentOpener::ScopedDownloader download = [api, scope, attachment, authorized, token](QString, SessionScope) {
        if (!authorized())
            throw BranchCrmApi::scopeFailure();
        return api->readAttachment(scope, attachment, token);
    };
    const AttachmentOpener opener = AttachmentOpener::fromApi(self->container()->container().read(apiClientProvider).get(),
                                                              download, authorized);
    try {
        // Always asked again: a right withdrawn since the last opening must be seen, not the cached copy.
        co_await opener.open(attachment.mimeType.value_or(QString()), attachment.originalName, attachment.mediaUrl,
                             true);
    } catch (const rt::Exception &error) {
        if (self && self->current())
            self->snack(QStringLiteral("Không thể mở tệp: ") + error.message());
    }
    if (self) {
        // Allows the next attachment to be opened, after success and failure alike.
        self->m_download.reset();
        emit self->changed();
    }
}

bool BranchCrmDetailState::templatesAllowed() const
{
    return current() && quickReplies() && allowsReply(clockNow());
}

// Opens the quick reply sheet with operations bound to this record and puts the chosen text into
// the draft; it does not send it.
QCoro::Task<> BranchCrmDetailState::insertQuickReplyNow(QPointer<BranchCrmDetailState> self)
{
    QPointer<rt::Navigator> navigator = rt::Navigator::of(self.data());
    if (!navigator || !self->templatesAllowed() || self->m_sending || self->m_picking)
        co_return;
    // The scope, the conversation and the client as they are when the sheet opens.
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    const BranchCrmScope scope = *self->m_scope;
    const QString conversation = self->m_recordId;
    const std::function<bool()> allowed = [self] { return self && self->templatesAllowed(); };
    chat::QuickReplyScope operations;
    operations.allowed = allowed;
    // The operations capture copies instead of this object, so they stay usable if the screen
    // disappears while the sheet is open.
    operations.load = [api, scope, conversation](QString search) {
        return api->replyTemplates(scope, conversation, std::move(search));
    };
    operations.use = [api, scope, conversation](QuickReply reply) {
        return api->useReplyTemplate(scope, conversation, std::move(reply));
    };
    // m_detail is present here because templatesAllowed() requires a reply window. Without the
    // manage right, remove and save stay unset.
    if (self->m_detail->manageQuickReplies) {
        operations.remove = [api, scope, conversation](QuickReply reply) {
            // One call serves both changes: a reply without a draft removes it, a draft without a
            // reply saves it.
            return api->manageReplyTemplate(scope, conversation, std::move(reply), std::nullopt);
        };
        operations.save = [api, scope, conversation](QuickReplyDraft draft) {
            return api->manageReplyTemplate(scope, conversation, std::nullopt, std::move(draft));
        };
    }
    // Watching the scope provider makes the sheet notice a changed scope by itself, while
    // allowed() adds the reply window and the screen's own state.
    operations.watchAllowed = [scope, allowed](rt::ProviderWatcher &w) {
        return w.watch(branchCrmScopeProvider) == std::optional(scope) && allowed();
    };
    self->m_picking = true;
    self->m_replyError.clear();
    emit self->changed();
    rt::ProviderContainer *container = &self->container()->container();
    std::optional<chat::QuickReplyScope> scoped(std::move(operations));
    const std::optional<Conversation> noConversation;
    const QString noQuery;
    const std::optional<QString> text =
        co_await chat::showQuickReplySheet(navigator, container, noConversation, noQuery, std::move(scoped));
    if (!self)
        co_return;
    self->m_picking = false;
    emit self->changed();
    // The window may have closed, or the scope gone, while the sheet was open.
    if (text && !text->trimmed().isEmpty() && allowed())
        self->insertTemplateText(*text);
}

void BranchCrmDetailState::contact(const QString &kind)
{
    const std::optional<leads::LeadContactAction> action = leads::contactActionNamed(kind);
    if (!current() || m_contacting || !isLead() || !action)
        return;
    contactNow(QPointer<BranchCrmDetailState>(this), *action, leadPhone());
}

// Opens a contact link for the number the user saw on the button, after confirming it with a fresh
// read of the lead.
QCoro::Task<> BranchCrmDetailState::contactNow(QPointer<BranchCrmDetailState> self, leads::LeadContactAction action,
                                               QString phone)
{
    // Only from the topmost route, and only while it still shows the very detail the button was on.
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    if (!navigator || phone.isEmpty())
        co_return;
    const QPointer<rt::Navigator> routes(navigator);
    const rt::RouteId route = rt::Navigator::routeOf(self.data()).value_or(rt::kHomeRoute);
    const quint64 shown = self->m_shownDetail;
    // Captures self by reference, which holds because both live in this coroutine's frame. Any
    // show() in between, even a reload with the same data, makes it false.
    const auto stillCurrent = [&self, routes, route, shown] {
        return self && self->current() && self->m_shownDetail == shown && routes && routes->isCurrent(route);
    };
    if (!stillCurrent())
        co_return;
    self->m_contacting = true;
    emit self->changed();
    const std::shared_ptr<const BranchCrmApi> api = self->api();
    const ExternalUrlOpener opener = self->container()->container().read(externalUrlOpenerProvider);
    QString message;
    try {
        // The lead is read again, so that a number changed meanwhile is never dialled.
        const BranchCrmDetail fresh = co_await api->detail(*self->m_scope, BranchCrmSection::vudar, self->m_recordId);
        if (!stillCurrent()) {
            if (self) {
                self->m_contacting = false;
                emit self->changed();
            }
            co_return;
        }
        // The fresh detail serves the comparison only and is not displayed. A number that was
        // removed reads as empty and so counts as changed, since phone is not empty here.
        if (!fresh.lead)
            throw BranchCrmApi::scopeFailure();
        if ((*fresh.lead)->phone.value_or(QString()) != phone)
            message = QStringLiteral("SĐT đã thay đổi. Làm mới Lead rồi thử lại.");
        else if (!opener(leads::contactLink(action, phone)))
            message = QStringLiteral("Không mở được ") + leads::contactLabel(action).toLower() + u'.';
    } catch (const rt::Exception &) {
        message = QStringLiteral("Không mở được liên hệ. Vui lòng thử lại.");
    }
    if (!self)
        co_return;
    self->m_contacting = false;
    emit self->changed();
    // The outcome is reported only if the same detail is still on top; otherwise the message is
    // dropped.
    if (!message.isEmpty() && stillCurrent())
        self->snack(message);
}

void BranchCrmDetailState::openConversation()
{
    // conversationShown() guarantees the lead and its conversation id, and current() the scope,
    // all of which are dereferenced below.
    if (!conversationShown() || !current())
        return;
    openBranchCrmConversation(this, container(), *m_scope, *(*m_detail->lead)->conversationId, m_recordId);
}

} // namespace vudar::inbox
