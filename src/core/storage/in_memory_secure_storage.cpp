/*
 * Keeps entries in memory and lets its user hold operations back: read, write and remove first
 * await enter, which logs the call, fails it when locked and may suspend it, and only then touch
 * the entries. Stalled calls wait in m_waiting until released.
 */
#include "core/storage/in_memory_secure_storage.h"

#include <QTimer>

namespace vudar {

struct InMemorySecureStorage::Gate {
    InMemorySecureStorage *storage;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { storage->m_waiting.push_back(handle); }
    void await_resume() const noexcept {}
};

// Resumes the operation from the event loop, as long as the storage exists.
struct InMemorySecureStorage::NextTurn {
    InMemorySecureStorage *storage;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The weak pointer expires with the storage; the handle is then left alone, since the
        // resumed body would use a destroyed object.
        QTimer::singleShot(0, [handle, alive = std::weak_ptr<bool>(storage->m_alive)] {
            if (alive.lock())
                handle.resume();
        });
    }
    void await_resume() const noexcept {}
};

QCoro::Task<> InMemorySecureStorage::enter(QString operation, QString key)
{
    const QString entry = operation + u' ' + key;
    m_journal << entry;
    if (m_locked)
        throw SecureStorageError(QStringLiteral("Secure storage is locked (%1 %2).").arg(operation, key));
    const bool stalled = m_stalled || (m_stallRule && m_stallRule(entry));
    if (stalled) {
        Gate gate{this};
        co_await gate;
    } else if (m_deferred) {
        NextTurn turn{this};
        co_await turn;
    }
    // The lock may have been set during the wait; checking again fails the call before it touches
    // an entry.
    if (m_locked)
        throw SecureStorageError(QStringLiteral("Secure storage is locked (%1 %2).").arg(operation, key));
}

bool InMemorySecureStorage::releaseOne()
{
    if (m_waiting.empty())
        return false;
    const auto handle = m_waiting.front();
    m_waiting.pop_front();
    // Oldest first, and only scheduled: the operation has not yet resumed when this returns. The
    // lambda copies the handle, so the temporary may go.
    NextTurn{this}.await_suspend(handle);
    return true;
}

void InMemorySecureStorage::releaseAll()
{
    // Ends because resumed operations run later from the event loop and cannot queue again
    // meanwhile.
    while (releaseOne()) {
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStorage::read(QString key)
{
    co_await enter(QStringLiteral("read"), key);
    co_return value(key);
}

QCoro::Task<> InMemorySecureStorage::write(QString key, QString value)
{
    co_await enter(QStringLiteral("write"), key);
    m_entries.insert(key, value);
}

QCoro::Task<> InMemorySecureStorage::remove(QString key)
{
    co_await enter(QStringLiteral("remove"), key);
    m_entries.remove(key);
}

std::optional<QString> InMemorySecureStorage::value(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

} // namespace vudar
