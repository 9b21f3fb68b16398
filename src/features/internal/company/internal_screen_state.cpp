/*
 * Recomputes, from the watched session and capabilities, whether the room shows, which text
 * explains a locked one and which key names it, then signals the view once all three are set.
 */
#include "features/internal/company/internal_screen_state.h"

#include "core/internal/internal_access.h"
#include "core/providers/auth_controller.h"
#include "core/providers/capabilities_providers.h"

namespace vudar::internal {

void InternalScreenState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = sessionOf(w.watch(authControllerProvider));
    const bool allowed = companyRoomAllowed(w.watch(settledCapabilitiesProvider));
    const bool company = session && session->backendProfile() == BackendProfile::company && session->user().workspaceId == u"1";
    m_showRoom = company && allowed;
    // When both conditions fail, the missing permission is the one explained.
    m_lockText = !allowed ? QStringLiteral("Tài khoản chưa được cấp quyền vào phòng Nội bộ.")
                          : QStringLiteral("Đăng nhập REZ Eroru Group để vào phòng Nội bộ.");
    QString key;
    if (m_showRoom) {
        // If reading any part throws, the key stays empty and the room closes; an allowed account
        // then sees the sign-in text.
        try {
            key = session->principalNamespace() + u'|' + session->credentialGeneration() + u'|' + session->deviceId() + u'|'
                  + session->user().role.name();
        } catch (...) {
            m_showRoom = false;
        }
    }
    m_roomKey = key;
    emit changed();
}

} // namespace vudar::internal
