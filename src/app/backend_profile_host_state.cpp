#include "app/backend_profile_host_state.h"

#include "app/application_container.h"
#include "app/startup_log.h"
#include "runtime/app_lifecycle.h"
#include "runtime/provider.h"
#include "runtime/timeout.h"

#include <QPointer>
#include <QQmlEngine>

namespace vudar::app {

BackendProfileHostState::BackendProfileHostState(QObject *parent) : QObject(parent) {}

BackendProfileHostState::~BackendProfileHostState() = default;

void BackendProfileHostState::setStorageTimeoutMs(int ms)
{
    if (ms == storageTimeoutMs() || ms <= 0)
        return;
    m_storageTimeout = std::chrono::milliseconds(ms);
    emit storageTimeoutMsChanged();
}

void BackendProfileHostState::componentComplete()
{
    start();
}

void BackendProfileHostState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_lifecycle = rt::AppLifecycle::instance().listen([this](rt::AppLifecycleState state) {
        // A resume is ignored while a restore runs; the button exists only in the failed state.
        if (state == rt::AppLifecycleState::resumed && m_status == Status::Failed)
            retryRestore();
    });
    // Only the selected-profile entry is used through this store.
    m_preferences.emplace(SecureStorage::platform(), BackendProfile::zoviri);
    restoreSelection(this, *m_preferences, m_storageTimeout);
}

void BackendProfileHostState::retryRestore()
{
    if (m_status != Status::Failed || !m_preferences)
        return;
    setStatus(Status::Restoring);
    restoreSelection(this, *m_preferences, m_storageTimeout);
}

QCoro::Task<> BackendProfileHostState::restoreSelection(QPointer<BackendProfileHostState> self,
                                                        SecureTokenStore preferences,
                                                        std::chrono::milliseconds limit)
{
    try {
        const auto selected = co_await rt::withTimeout(preferences.selectedProfile(), limit);
        if (!self)
            co_return;
        // This build always works with the company profile; a zoviri session stays stored.
        if (selected != BackendProfile::company) {
            co_await rt::withTimeout(preferences.selectProfile(BackendProfile::company), limit);
            if (!self)
                co_return;
        }
        self->becomeReady();
    } catch (...) {
        // Time limit, locked or absent storage, an unreadable session: nothing is deleted. The
        // reason is the failure's own text (storage errors name the entry, never its value).
        if (self) {
            qCWarning(lcStartup).noquote() << "The backend profile could not be restored:"
                                           << rt::errorMessage(std::current_exception());
            self->setStatus(Status::Failed);
        }
    }
}

void BackendProfileHostState::becomeReady()
{
    if (!m_container) {
        m_container = makeApplicationContainer();
        m_containerHandle = std::make_unique<rt::ContainerHandle>(*container());
        QQmlEngine::setObjectOwnership(m_containerHandle.get(), QQmlEngine::CppOwnership);
    }
    setStatus(Status::Ready);
}

void BackendProfileHostState::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace vudar::app
