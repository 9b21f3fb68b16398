#include "core/storage/local_database_core.h"

#include <boost/json/parse.hpp>
#include <boost/json/serializer.hpp>

#include <algorithm>
#include <string>

namespace vudar {

namespace json = boost::json;

QCoro::Task<std::optional<json::object>> LocalDatabase::readHttpSnapshot(QString key)
{
    auto reading = runJob(m_core, [key = std::move(key)](SqliteConnection &connection) -> std::optional<std::string> {
        auto select = connection.statement("SELECT state_value FROM app_state WHERE state_key = ? LIMIT 1");
        select.bindText(1, key);
        if (!select.next())
            return std::nullopt;
        return std::string(select.utf8(0));
    });
    const std::optional<std::string> text = co_await reading;
    if (!text)
        co_return std::nullopt;
    // Parsed here, where the tree is used and freed: a tree built on the worker and freed on this
    // thread costs more than the parse itself.
    // An unreadable snapshot is as good as none: the caller fetches afresh.
    boost::system::error_code error;
    json::value value = json::parse(*text, error);
    if (error || !value.is_object())
        co_return std::nullopt;
    json::object snapshot = std::move(value.as_object());
    co_return snapshot;
}

namespace {

// The text of {"cached_at": now, "payload": ...} up to the payload.
std::string snapshotHead(const QString &now)
{
    return "{\"cached_at\":\"" + now.toStdString() + "\",\"payload\":";
}

} // namespace

QCoro::Task<> LocalDatabase::writeHttpSnapshot(QString key, const json::value &payload)
{
    // The text of {"cached_at": now, "payload": payload}, written out here rather than built as
    // an object: a page's payload is then neither copied nor held until the job runs.
    const QString now = this->now();
    std::string text = snapshotHead(now);
    // Serialised straight into the text, growing it as a page needs, instead of into a string of
    // its own that is then copied.
    json::serializer serializer;
    serializer.reset(&payload);
    std::size_t used = text.size();
    text.resize(std::max<std::size_t>(4096, m_core->snapshotLength + 64));
    while (!serializer.done()) {
        if (used == text.size())
            text.resize(2 * text.size());
        used += serializer.read(text.data() + used, text.size() - used).size();
    }
    text.resize(used);
    text += '}';
    m_core->snapshotLength = text.size();
    return runJob(m_core, [key = std::move(key), text = std::move(text), now](SqliteConnection &connection) {
        localdb::writeState(connection, key, text, now);
    });
}

QCoro::Task<> LocalDatabase::writeHttpSnapshotText(QString key, QByteArray payloadText)
{
    // The received text goes in as it is: no tree to walk and no second text on this thread.
    return runJob(m_core, [key = std::move(key), payloadText = std::move(payloadText), now = now()](SqliteConnection &connection) {
        std::string text = snapshotHead(now);
        text.reserve(text.size() + std::size_t(payloadText.size()) + 1);
        text.append(payloadText.constData(), std::size_t(payloadText.size()));
        text += '}';
        localdb::writeState(connection, key, text, now);
    });
}

} // namespace vudar
