#include "runtime/method_channel.h"

namespace vudar::rt {

namespace {

// A free coroutine with its own copies: the channel object may be gone before the call ends, and
// the copied handler keeps a capturing handler alive until its task completes.
QCoro::Task<QVariant> invokeHandler(QString channel, QString method, QVariant arguments) {
    const ChannelRegistry::Handler handler = ChannelRegistry::instance().handler(channel);
    if (!handler)
        throw MissingPluginException::forMethod(method, channel);
    try {
        co_return co_await handler(method, std::move(arguments));
    } catch (const MissingPluginException &e) {
        if (e.message().isEmpty())
            throw MissingPluginException::forMethod(method, channel);
        throw;
    }
}

} // namespace

ChannelRegistry &ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

void ChannelRegistry::setHandler(const QString &channel, Handler handler) {
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void ChannelRegistry::removeHandler(const QString &channel) {
    m_handlers.remove(channel);
}

bool ChannelRegistry::hasHandler(const QString &channel) const {
    return m_handlers.contains(channel);
}

ChannelRegistry::Handler ChannelRegistry::handler(const QString &channel) const {
    return m_handlers.value(channel);
}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const {
    return invokeHandler(m_name, std::move(method), std::move(arguments));
}

} // namespace vudar::rt
