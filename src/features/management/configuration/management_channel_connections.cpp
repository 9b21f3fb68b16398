/*
 * Reads the state of the two channels for an administrator and turns it into the texts of one
 * panel. The provider body checks the session, asks for the access catalogue and then for the
 * status. The state object's rebuild() watches that provider and picks one Body from its loading,
 * error or value, with the label function wording the status codes. A session that loses the right
 * to view closes the panel for good, and refresh() invalidates the provider to run the two
 * requests again.
 */
#include "features/management/configuration/management_channel_connections.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "features/management/management_screen_state.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace {

// Both refusals in managementChannelStatus() throw this. Code 403 is among those that rebuild()
// shows as Body::Denied, without error details.
ApiFailure unavailable()
{
    return ApiFailure(QStringLiteral("Kết nối kênh không khả dụng."), 403);
}

QString when(const QDateTime &time)
{
    return VietnamTime::format(time, QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

// A status outside the table, the empty string included, reads "Chưa xác định". rebuild() relies
// on that when there is no personal channel and passes an empty text.
QString managementChannelStatusLabel(const QString &status)
{
    static const QHash<QString, QString> words{
        {QStringLiteral("connected"), QStringLiteral("Đã kết nối")},
        {QStringLiteral("verified"), QStringLiteral("Đã xác minh")},
        {QStringLiteral("active"), QStringLiteral("Đang hoạt động")},
        {QStringLiteral("pending"), QStringLiteral("Đang chờ xác minh")},
        {QStringLiteral("disabled"), QStringLiteral("Đã tạm dừng")},
        {QStringLiteral("suspended"), QStringLiteral("Đã tạm dừng")},
        {QStringLiteral("expired"), QStringLiteral("Đã hết hạn")},
        {QStringLiteral("unverified"), QStringLiteral("Chưa xác minh")},
        {QStringLiteral("disconnected"), QStringLiteral("Mất kết nối")},
        {QStringLiteral("offline"), QStringLiteral("Mất kết nối")},
        {QStringLiteral("unconfigured"), QStringLiteral("Chưa cấu hình")},
        {QStringLiteral("not_configured"), QStringLiteral("Chưa cấu hình")},
        {QStringLiteral("error"), QStringLiteral("Kênh đang gặp lỗi")},
    };
    return words.value(status, QStringLiteral("Chưa xác định"));
}

QCoro::Task<ManagementChannelConnections> build::managementChannelStatus(rt::Ref ref, ManagementSessionKey key)
{
    const AuthSessionPtr current = ref.watch(currentSessionProvider);
    // The value is not used; watching it makes a moved revision run both requests again.
    ref.watch(managementAccessRevisionProvider);
    // Read, not watched: a connectivity change alone does not run the requests again. rebuild()
    // watches connectivity itself and leaves this provider unwatched while offline.
    const bool offline = knownOffline(ref.read(connectivityProvider));
    if (offline || !canViewChannelConnections(key.session, current))
        throw unavailable();
    const ErpManagementApiPtr api = ref.read(managementApiProvider);
    rt::CancelToken cancel;
    // The callback keeps its own copy of the token, so disposal during either await cancels the
    // request in flight.
    ref.onDispose([cancel] { cancel.cancel(); });
    const ManagementAccessCatalog catalog = co_await api->catalogAccess(key.session, cancel);
    // Disposed or run again meanwhile: this answer is no one's.
    if (cancel.isCancelled() || !catalog.channelConnections)
        throw unavailable();
    co_return co_await api->channelConnections(key.session, cancel);
}

void ManagementChannelConnectionsState::setSession(const QVariant &session)
{
    const AuthSessionPtr value = session.value<AuthSessionPtr>();
    // The session is fixed once watching has begun, because the provider key in rebuild() and
    // refresh() is made from it.
    if (watching() || value == m_session)
        return;
    m_session = value;
    emit inputsChanged();
}

void ManagementChannelConnectionsState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // Nothing here sets m_closed back to false, so a matching session that returns later does not
    // reopen the panel.
    if (!canViewChannelConnections(m_session, current))
        m_closed = true;
    const bool online = !knownOffline(w.watch(connectivityProvider));
    m_refreshShown = false;
    m_error = QVariant();
    if (m_closed) {
        m_body = Body::SessionChanged;
    } else if (!online) {
        m_body = Body::Offline;
    } else {
        const rt::AsyncValue<ManagementChannelConnections> status
            = w.watch(managementChannelStatusProvider(ManagementSessionKey{m_session}));
        if (status.isLoading()) {
            m_body = Body::Loading;
        } else if (status.hasError()) {
            m_refreshShown = true;
            const widgets::PanelError error = widgets::PanelError::from(status.error());
            // A status code counts only when the error came from the API; other errors leave it
            // empty and end as Failed, with a retry.
            const std::optional<int> code = error.apiFailure ? error.statusCode : std::nullopt;
            if (code == 401 || code == 403 || code == 404) {
                m_body = Body::Denied;
            } else {
                m_body = Body::Failed;
                m_error = error.toVariant();
            }
        } else {
            m_refreshShown = true;
            m_body = Body::Status;
            const ManagementChannelConnections &c = status.value();
            m_checked = QStringLiteral("Đã kiểm tra lúc ") + when(c.checkedAt);
            QStringList lines;
            if (!c.oa) {
                lines.push_back(QStringLiteral("Chưa cấu hình"));
            } else {
                lines.push_back(managementChannelStatusLabel(c.oa->status));
                if (!c.oa->name.isEmpty())
                    lines.push_back(c.oa->name);
                if (c.oa->verifiedAt)
                    lines.push_back(QStringLiteral("Xác minh lúc ") + when(*c.oa->verifiedAt));
            }
            m_oa = lines.join(u'\n');
            // The connected flag wins over the status word: connected with status "error" still
            // reads "Đã kết nối".
            m_personal = c.personal && c.personal->connected ? QStringLiteral("Đã kết nối")
                                                             : managementChannelStatusLabel(c.personal ? c.personal->status : QString());
        }
    }
    emit changed();
}

void ManagementChannelConnectionsState::refresh()
{
    if (rt::ProviderContainer *c = providers(); c && !m_closed)
        c->invalidate(managementChannelStatusProvider(ManagementSessionKey{m_session}));
}

} // namespace vudar
