// Quick replies in the composer: the sheet from the menu or from a "/" word typed at the end of
// the draft, and the reply put into the draft.

#include "features/chat/chat_screen_state.h"
#include "features/chat/quick_reply_sheet.h"

#include "runtime/navigator.h"

#include <QRegularExpression>

namespace vudar::chat {

// In "Hello /gia" the command starts at the slash, index 6, not at the space before it. "a/b"
// holds no command, and neither does "/gia " with its trailing space.
std::optional<ChatScreenState::QuickReplyCommand> ChatScreenState::quickReplyCommand(const QString &text)
{
    // At the very end of the text: "$" would also match before a final line break.
    static const QRegularExpression command(QStringLiteral("(^|\\s)(/[a-zA-Z0-9_-]*)\\z"));
    const QRegularExpressionMatch match = command.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QuickReplyCommand{text, match.capturedStart(2)};
}

QString ChatScreenState::withQuickReply(const QString &current, const std::optional<QuickReplyCommand> &command,
                                        const QString &reply)
{
    // The position holds only for the text it was found in; once the draft has changed, the reply
    // is added and nothing is cut.
    if (command && current == command->draftText)
        return current.left(command->start) + reply;
    if (!current.trimmed().isEmpty())
        return current + QStringLiteral("\n\n") + reply;
    return reply;
}

QCoro::Task<> ChatScreenState::composerChanged(QPointer<ChatScreenState> self, QString text)
{
    co_await persistDraft(self, text);
    // The user may have typed on while the draft was being saved; only the latest text may open
    // the sheet.
    if (!self || self->m_closed || self->m_composerText != text || self->m_quickRepliesOpen)
        co_return;
    const std::optional<QuickReplyCommand> command = quickReplyCommand(text);
    if (!command)
        co_return;
    // "/gia" opens the sheet with "gia", and "/" alone with an empty query.
    co_await showQuickReplies(self, command, text.mid(command->start + 1));
}

QCoro::Task<> ChatScreenState::showQuickReplies(QPointer<ChatScreenState> self, std::optional<QuickReplyCommand> command,
                                                QString initialQuery)
{
    // Capabilities that are not known yet don't hold the sheet back; only a known refusal of
    // sending does.
    if (!self || self->m_closed || self->m_quickRepliesOpen || (self->m_capabilities && !self->m_capabilities->sendMessages)
        || !self->container())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    if (!navigator)
        co_return;
    const std::optional<QString> principal = self->m_principal;
    self->m_quickRepliesOpen = true;
    const std::optional<QString> reply =
        co_await showQuickReplySheet(navigator, &self->container()->container(), self->conversation(), initialQuery);
    if (!self)
        co_return;
    // Cleared before the checks below, or a dismissed sheet would keep later ones from opening.
    self->m_quickRepliesOpen = false;
    if (!reply || reply->trimmed().isEmpty() || self->m_closed || self->m_principal != principal)
        co_return;
    // Works on the composer as it is now, which may differ from the text the sheet was opened
    // with.
    const QString next = withQuickReply(self->m_composerText, command, *reply);
    self->m_draftEdited = true;
    self->setComposer(next);
    emit self->stateChanged();
    co_await persistDraft(self, next);
}

} // namespace vudar::chat
