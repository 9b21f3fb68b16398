/*
 * Derives what the branch picker and the single-message view show from watched providers. Setters
 * and selections store an input and ask for a rebuild, which reads the providers again, replaces
 * the derived members and emits stateChanged for the QML getters. The inputs outlive a rebuild
 * while the chosen room and the shown message are worked out anew each time, so both disappear as
 * soon as their conditions fail. Retrying only invalidates a provider, and the new result comes
 * back through the watch.
 */
#include "features/internal/branch/branch_views_state.h"

#include "core/providers/connectivity.h"
#include "core/providers/auth_controller.h"
#include "core/providers/session_providers.h"
#include "core/utils/vietnam_time.h"
#include "features/internal/branch/branch_room_state.h"
#include "shared/widgets/panels/panels.h"

#include <QJSValue>

namespace vudar::internal {

QVariant InternalBranchesModel::data(const QModelIndex &index, int role) const
{
    // A valid index cannot have a negative row, so only the upper bound needs its own test.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const InternalBranch &b = m_rows.at(index.row());
    return role == BranchIdRole ? QVariant(b.id) : role == NameRole ? QVariant(b.name) : QVariant();
}

void InternalBranchesModel::setRows(const QList<InternalBranch> &rows)
{
    // The picker passes its rows on each rebuild, also when only the selection changed. Skipping
    // an equal list spares the view a reset, which would discard its delegates.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

// --- the picker ---

BranchAdminState::~BranchAdminState()
{
    // Ends the watches while the members that rebuild() writes still exist. The base class is
    // destroyed after them, which would be too late.
    watcher().reset();
}

void BranchAdminState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    rebuildNow();
    emit stateChanged();
}

void BranchAdminState::rebuild(rt::ProviderWatcher &w)
{
    // m_list is not cleared here, so m_watched decides whether it may be read. m_selection is left
    // alone too, so the chosen room can return once its conditions hold again.
    m_watched = false;
    m_room.reset();
    m_identity.reset();
    if (m_active) {
        m_identity = w.watch(branchAdminIdentityProvider);
        m_online = !knownOffline(w.watch(connectivityProvider));
        // The list is keyed by identity, so another identity watches another list. While there is
        // no identity or the device is known to be offline, no list is watched and the rows below
        // are emptied.
        if (m_identity && m_online) {
            m_watched = true;
            m_list = w.watch(adminBranchesProvider(*m_identity));
        }
    }
    if (m_watched && m_list.hasData()) {
        m_model->setRows(*m_list.valueOrNull());
        // A selection counts only under the identity it was made with. If branch 7 was chosen
        // under generation g1 and the identity moves to g2, m_room stays unset and the picker
        // shows, although the selection is still stored. A branch that has left the list has the
        // same effect.
        if (m_selection && m_selection->identity == *m_identity)
            for (const InternalBranch &b : *m_list.valueOrNull())
                if (b.id == m_selection->branchId)
                    m_room = b;
    } else {
        m_model->setRows({});
    }
    emit stateChanged();
}

QVariant BranchAdminState::failure() const
{
    // An error that is being refetched is not reported, so the failure panel goes away while a
    // retry runs.
    return m_watched && m_list.hasError() && !m_list.isLoading() ? widgets::PanelError::from(m_list.error()).toVariant() : QVariant();
}

QVariant BranchAdminState::roomScope() const
{
    if (!m_room || !m_identity)
        return {};
    return QVariant::fromValue(BranchRoomScope{m_identity->actorId, true, m_room->id, m_identity->generation, m_identity->principal});
}

QString BranchAdminState::roomKey() const
{
    if (!m_room || !m_identity)
        return {};
    // Principal p, generation g and branch 7 give "p|g|7". Choosing the same branch under a new
    // generation gives a different key.
    return m_identity->principal + u'|' + m_identity->generation + u'|' + QString::number(m_room->id);
}

void BranchAdminState::select(int row)
{
    if (!container() || !m_watched || !m_list.hasData() || row < 0 || row >= m_list.valueOrNull()->size())
        return;
    rt::ProviderContainer &c = container()->container();
    // Reads the identity again because the listed rows belong to m_identity. If it changed since
    // the last build, the tapped row may not be open to the new one, so the tap is dropped.
    const std::optional<BranchRoomIdentity> fresh = c.read(branchAdminIdentityProvider);
    if (!fresh || fresh != m_identity || knownOffline(c.read(connectivityProvider)))
        return;
    // Stores the branch id and not the row, since a refreshed list may order its branches
    // differently. The rebuild then looks the id up and sets m_room.
    m_selection = Selection{m_list.valueOrNull()->at(row).id, *fresh};
    rebuildNow();
}

void BranchAdminState::clearSelection()
{
    m_selection.reset();
    rebuildNow();
}

void BranchAdminState::retry()
{
    if (container() && m_identity)
        container()->container().invalidate(adminBranchesProvider(*m_identity));
}

// --- the message detail ---

BranchMessageDetailState::~BranchMessageDetailState()
{
    watcher().reset();
}

void BranchMessageDetailState::setSessionValue(const QVariant &value)
{
    m_session = value.value<AuthSessionPtr>();
    rebuildNow();
}

void BranchMessageDetailState::setTargetValue(const QVariant &value)
{
    // QML can hand a JavaScript object over as a QJSValue. Converting it first lets the map test
    // below accept it like a plain QVariantMap.
    const QVariant plain = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    m_targetValue = plain;
    // Both ids are cleared first, so a target that is not a map cannot leave the previous message
    // selected.
    m_branchId.reset();
    m_messageId.clear();
    if (plain.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = plain.toMap();
        bool ok = false;
        // A missing key or text such as "abc" leaves ok false, and 0 fails the range test, so each
        // leaves the branch unset. The text "12" is accepted as 12.
        const qint64 branch = map.value(QStringLiteral("branchId")).toLongLong(&ok);
        if (ok && branch > 0)
            m_branchId = branch;
        m_messageId = map.value(QStringLiteral("messageId")).toString();
    }
    rebuildNow();
}

BranchMessageKey BranchMessageDetailState::key() const
{
    // An unset branch becomes 0 in the key, but rebuild() requires m_branchId before it watches
    // the message, so that key is not fetched.
    return BranchMessageKey{m_branchId.value_or(0), branchMessageId(m_messageId), m_session};
}

void BranchMessageDetailState::rebuild(rt::ProviderWatcher &w)
{
    const BranchMessageKey k = key();
    // All three providers are watched before any condition is tested. Inside the && chain a failed
    // test would skip the later watches, and a change in them would no longer trigger a rebuild.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const std::optional<BranchRoomScope> scope = w.watch(branchRoomScopeProvider(BranchScopeRequest{}));
    const bool offline = knownOffline(w.watch(connectivityProvider));
    const bool shown = m_branchId && k.messageId >= 1 && !offline && scope && scope->branchId == *m_branchId
        && ownsBranchMessage(k, current);
    m_message.reset();
    if (!shown) {
        m_mode = offline ? QStringLiteral("offline") : QStringLiteral("unavailable");
    } else {
        m_state = w.watch(branchMessageProvider(k));
        // An error that is loading again falls through to loaded or loading, so a retry leaves the
        // failed mode at once.
        if (m_state.hasError() && !m_state.isLoading())
            m_mode = QStringLiteral("failed");
        else if (m_state.hasData()) {
            m_mode = QStringLiteral("loaded");
            m_message = *m_state.valueOrNull();
        } else
            m_mode = QStringLiteral("loading");
    }
    emit stateChanged();
}

QVariant BranchMessageDetailState::failure() const
{
    return m_mode == u"failed" ? widgets::PanelError::from(m_state.error()).toVariant() : QVariant();
}

QString BranchMessageDetailState::sentAt() const
{
    return m_message && m_message->createdAt ? VietnamTime::format(*m_message->createdAt, QStringLiteral("dd/MM/yyyy HH:mm"))
                                             : QString();
}

QString BranchMessageDetailState::body() const
{
    if (!m_message)
        return {};
    // Tested before the text, so a recalled message shows the notice even if its text is still
    // present.
    if (m_message->recalled)
        return QStringLiteral("Tin nhắn đã thu hồi.");
    return m_message->text.isEmpty() ? QStringLiteral("Tin nhắn đính kèm.") : m_message->text;
}

void BranchMessageDetailState::retry()
{
    // Uses the same key() as rebuild(), so the provider invalidated is the one being watched. In
    // other modes there is no failed fetch to repeat.
    if (container() && m_mode == u"failed")
        container()->container().invalidate(branchMessageProvider(key()));
}

} // namespace vudar::internal
