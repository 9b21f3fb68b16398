#pragma once

#include "runtime/errors.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace vudar::rt {

// A failure reported by the platform side of a channel.
class PlatformException : public Exception {
public:
    explicit PlatformException(QString code, QString message = {}, QVariant details = {})
        : Exception(std::move(message)), m_code(std::move(code)), m_details(std::move(details)) {}

    const QString &code() const noexcept { return m_code; }
    const QVariant &details() const noexcept { return m_details; }

private:
    QString m_code;
    QVariant m_details;
};

// No platform side for a channel, or none for one of its methods. A handler throws it (the
// message may be left empty) for a method it does not know.
class MissingPluginException : public Exception {
public:
    explicit MissingPluginException(QString message = {}) : Exception(std::move(message)) {}

    static MissingPluginException forMethod(const QString &method, const QString &channel) {
        return MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
    }
};

// The platform sides of the channels, one per channel name, for the whole process. The program's
// plugins register here at start-up; tests register fakes. UI thread only.
class ChannelRegistry {
public:
    // Arguments and results use the standard codec: QVariant maps, lists, strings, integers,
    // booleans, bytes and null.
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

    static ChannelRegistry &instance();

    // Replaces any handler of the channel; an empty handler removes it.
    void setHandler(const QString &channel, Handler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;
    Handler handler(const QString &channel) const;

private:
    QHash<QString, Handler> m_handlers;
};

// The calling side of a named channel. Cheap to construct; the handler is looked up on every call.
class MethodChannel {
public:
    explicit MethodChannel(QString name) : m_name(std::move(name)) {}

    const QString &name() const noexcept { return m_name; }

    // The handler's result, or what it throws (rt::PlatformException for a platform failure).
    // rt::MissingPluginException when the channel has no handler or the handler does not know
    // the method.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
};

} // namespace vudar::rt
