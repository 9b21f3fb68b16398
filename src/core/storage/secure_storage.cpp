/*
 * Gives the process one lasting handle to whatever credential storage is registered. The handle
 * looks the storage up anew for each operation, so it can be obtained before setPlatform is called
 * and follows later changes.
 */
#include "core/storage/secure_storage.h"

namespace vudar {

namespace {

// Created on first use, so it does not depend on the order in which other files' static objects
// are initialised.
std::shared_ptr<SecureStorage> &registered()
{
    static std::shared_ptr<SecureStorage> storage;
    return storage;
}

std::shared_ptr<SecureStorage> current()
{
    if (auto storage = registered())
        return storage;
    throw SecureStorageError(QStringLiteral("No secure credential storage is available."));
}

class PlatformSecureStorage final : public SecureStorage {
public:
    // The target is held for the whole operation, so a registration change meanwhile cannot
    // destroy it under a pending call.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // An exception from current() is thrown inside the coroutine, so the caller meets it when
        // awaiting the task.
        auto target = current();
        co_return co_await target->read(std::move(key));
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        auto target = current();
        co_await target->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override
    {
        auto target = current();
        co_await target->remove(std::move(key));
    }
};

} // namespace

void SecureStorage::setPlatform(std::shared_ptr<SecureStorage> storage)
{
    registered() = std::move(storage);
}

std::shared_ptr<SecureStorage> SecureStorage::platform()
{
    static const auto handle = std::make_shared<PlatformSecureStorage>();
    return handle;
}

} // namespace vudar
