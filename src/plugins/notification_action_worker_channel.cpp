/*
 * Serves a two-call channel through a pair of callbacks: one supplies the bytes of the pending
 * action, the other takes the outcome. The install function binds the channel to whatever pair it
 * is given, and the register function gives it the standard streams of the process.
 */
#include "plugins/notification_action_worker_channel.h"

#include "core/utils/variant_json.h"
#include "runtime/method_channel.h"

#include <QFile>
#include <boost/json/parse.hpp>

#include <cstdio>

namespace vudar::plugins {

namespace {

const QString channelName = QStringLiteral("vn.zoviri.vudar/notification_action_worker");

QVariant pendingAction(const QByteArray &bytes)
{
    const QByteArray text = bytes.trimmed();
    // Trimming comes first, so "null" followed by a newline, or whitespace alone, also means that
    // nothing is pending.
    if (text.isEmpty() || text == "null")
        return {};
    boost::json::error_code failed;
    const boost::json::value decoded = boost::json::parse(std::string_view(text.constData(), size_t(text.size())), failed);
    // Parsing with an error code does not throw on bad syntax, so broken text and valid JSON of
    // another kind, such as [1], end in the same invalid_action.
    if (failed || !decoded.is_object())
        throw rt::PlatformException(QStringLiteral("invalid_action"), QStringLiteral("The pending action is not a JSON object"));
    return variantFromJson(decoded);
}

QCoro::Task<QVariant> handle(std::function<QByteArray()> readPending, std::function<void(bool)> report, QString method,
                             QVariant arguments)
{
    if (method == u"takeAction")
        co_return pendingAction(readPending());
    if (method == u"finishAction") {
        report(arguments.toBool());
        co_return QVariant();
    }
    throw rt::MissingPluginException();
}

} // namespace

void installNotificationActionWorkerChannel(std::function<QByteArray()> readPending, std::function<void(bool)> report)
{
    rt::ChannelRegistry::instance().setHandler(channelName, [readPending, report](QString method, QVariant arguments) {
        return handle(readPending, report, std::move(method), std::move(arguments));
    });
}

void registerNotificationActionWorkerChannel()
{
    installNotificationActionWorkerChannel(
        [] {
            QFile input;
            // A stream that cannot be opened reads as empty input, which pendingAction takes as
            // none pending.
            if (!input.open(stdin, QIODevice::ReadOnly))
                return QByteArray();
            return input.readAll();
        },
        [](bool carriedOut) {
            std::fputs(carriedOut ? "true\n" : "false\n", stdout);
            // Output to a pipe is buffered in blocks, so without the flush the reader might not
            // see the line until the process exits.
            std::fflush(stdout);
        });
}

} // namespace vudar::plugins
