#pragma once

#include "runtime/errors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vudar {

// A failure of the credential storage itself (locked, absent, refused). The message names the
// operation and the key, never a stored value.
class SecureStorageError : public rt::Exception {
public:
    using Exception::Exception;
};

// The platform's secret store, as text entries by key. Every operation may fail with
// SecureStorageError; a missing entry is not a failure.
class SecureStorage {
public:
    SecureStorage() = default;
    SecureStorage(const SecureStorage &) = delete;
    SecureStorage &operator=(const SecureStorage &) = delete;
    virtual ~SecureStorage() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an entry that does not exist succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The process's credential storage, filled in by the platform plugin at start-up. nullptr
    // unregisters it.
    static void setPlatform(std::shared_ptr<SecureStorage> storage);
    // A handle that forwards each operation to the storage registered at that moment; with
    // nothing registered every operation fails, so nothing is ever kept outside a secret store.
    static std::shared_ptr<SecureStorage> platform();
};

} // namespace vudar
