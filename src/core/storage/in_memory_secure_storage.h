#pragma once

#include "core/storage/secure_storage.h"

#include <QMap>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace vudar {

// Secure storage held in memory, for tests of the storage's callers. Switches stand for the ways
// a real keychain behaves: deferred (every operation answers on a later turn of the event loop,
// as a real one always does), locked (every operation fails at once) and stalled (operations
// wait, unanswered, until released). Operations are journalled as "read KEY", "write KEY" and
// "remove KEY" when they start, never with values.
class InMemorySecureStorage final : public SecureStorage {
public:
    InMemorySecureStorage() = default;
    explicit InMemorySecureStorage(QMap<QString, QString> entries) : m_entries(std::move(entries)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Direct access, bypassing the switches and the journal.
    std::optional<QString> value(const QString &key) const;
    void setValue(const QString &key, const QString &value) { m_entries.insert(key, value); }
    void removeValue(const QString &key) { m_entries.remove(key); }
    const QMap<QString, QString> &entries() const { return m_entries; }

    // Locked: every operation started from now on fails with SecureStorageError.
    void setLocked(bool locked) { m_locked = locked; }
    // Deferred: every operation started from now on answers from a later turn of the event loop.
    void setDeferred(bool deferred) { m_deferred = deferred; }
    // Stalled: every operation started from now on waits before it touches the entries, until it
    // is released. Clearing the switch does not release operations already waiting.
    void setStalled(bool stalled) { m_stalled = stalled; }
    // Stalls only the operations whose journal entry the rule picks (it sees each entry once, as
    // the operation starts); an empty rule picks none.
    void setStallRule(std::function<bool(const QString &entry)> rule) { m_stallRule = std::move(rule); }
    qsizetype waitingCount() const { return qsizetype(m_waiting.size()); }
    // Lets the oldest waiting operation go on (from the event loop, not inside this call).
    // Answers false when nothing was waiting.
    bool releaseOne();
    void releaseAll();

    const QStringList &journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

private:
    struct Gate;
    struct NextTurn;
    QCoro::Task<> enter(QString operation, QString key);

    QMap<QString, QString> m_entries;
    QStringList m_journal;
    bool m_locked = false;
    bool m_stalled = false;
    bool m_deferred = false;
    std::function<bool(const QString &)> m_stallRule;
    std::deque<std::coroutine_handle<>> m_waiting;
    // Released operations resume only while this storage exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vudar
