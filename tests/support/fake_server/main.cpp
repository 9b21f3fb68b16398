// The fake server program: serves the API from the sample data on 127.0.0.1 until it is stopped, for trying
// the application (scripts/run --demo), the screen gallery and benchmarks that need a large inbox.
//
// Its first line on standard output is "fake_server listening on http://127.0.0.1:PORT"; programs that
// start it wait for that line.

#include "support/fake_server/demo_server.h"
#include "support/fake_server/realtime_hub.h"

#include "core/models/auth_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace vudar::testing::demo;

namespace {

// Used by both the help text and the range check in main(), so the two agree.
constexpr int kMostConversations = 50000;

// Needs a constructed server, since the addresses, counts and accounts are all read from it.
void printWelcome(DemoServer &server)
{
    // Asked of the server because the port option may be 0, which is no address a client could
    // use.
    const QUrl base = server.baseUrl();
    std::printf("fake_server listening on %s\n", qPrintable(base.toString()));
    std::printf("Data: %zu conversations, %zu leads; realtime on %s\n", server.data().conversations.size(),
                server.data().leads.size(), qPrintable(server.backend().wsUrl(QStringLiteral("/inbox-ws")).toString()));
    std::printf("Sample accounts (login, password, second factor):\n");
    for (const DemoUser &user : server.data().users) {
        // Each qPrintable() points into a temporary that lives until the end of this statement.
        // Keeping such a pointer in a variable for a later printf would leave it dangling.
        std::printf("  %-10s %-11s %-8s %s, %s\n", qPrintable(user.login), qPrintable(user.password),
                    qPrintable(user.mfaCode.isEmpty() ? QStringLiteral("-") : user.mfaCode),
                    qPrintable(vudar::UserRole::labelForCode(user.roleCode)), qPrintable(user.name));
    }
    std::printf("A customer writes: curl -X POST %s/__control/event -d '{\"type\":\"message_created\"}'\n",
                qPrintable(base.toString()));
    std::printf("The backend goes down and comes back: curl -X POST %s/__control/pause, then %s/__control/resume\n",
                qPrintable(base.toString()), qPrintable(base.toString()));
    // Output to a pipe is usually held back in a buffer. Without the flush, a program waiting for
    // the first line could wait on while the server already runs.
    std::fflush(stdout);
}

} // namespace

// Exit codes: 2 for an option value out of range, 1 for an exception, otherwise what the event
// loop returns.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the application's API from sample data on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                  QStringLiteral("port"), QString::number(VUDAR_FAKE_SERVER_DEFAULT_PORT));
    const QCommandLineOption conversations(QStringLiteral("conversations"),
                                           QStringLiteral("How many conversations to generate (at most %1).").arg(kMostConversations),
                                           QStringLiteral("count"), QStringLiteral("300"));
    const QCommandLineOption interval(QStringLiteral("event-interval"),
                                      QStringLiteral("A customer writes every this many seconds (0: never)."),
                                      QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption lifetime(QStringLiteral("token-lifetime"), QStringLiteral("Seconds an access token lasts."),
                                      QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The JSON seed of the sample data."),
                                  QStringLiteral("file"), QStringLiteral(VUDAR_FAKE_SERVER_SEED));
    const QCommandLineOption now(QStringLiteral("now"),
                                 QStringLiteral("The data's time anchor, ISO 8601 (default: the start time)."), QStringLiteral("time"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Print one line per request."));
    parser.addOptions({port, conversations, interval, lifetime, seed, now, verbose});
    // Handles --help and unknown options by itself: it prints and ends the program, so the code
    // below sees only known options.
    parser.process(application);

    ServerOptions options;
    // The conversions give 0 on failure, and 0 is a valid port, count and interval. Only these
    // flags tell "--port abc" from "--port 0".
    bool portOk = false, countOk = false, intervalOk = false, lifetimeOk = false;
    // Kept in full width for the check below: cut to 16 bits, 70000 would turn into 4464 and pass.
    // A negative number already fails toUInt().
    const uint portValue = parser.value(port).toUInt(&portOk);
    options.port = quint16(portValue);
    options.conversations = parser.value(conversations).toInt(&countOk);
    options.eventIntervalSeconds = parser.value(interval).toInt(&intervalOk);
    options.tokenLifetime = std::chrono::seconds(parser.value(lifetime).toInt(&lifetimeOk));
    options.seedPath = parser.value(seed);
    options.logRequests = parser.isSet(verbose);
    if (parser.isSet(now))
        options.now = QDateTime::fromString(parser.value(now), Qt::ISODate);
    // An interval of 0 is accepted and means never, but a token lifetime must be at least one
    // second. The time anchor is checked only when given, so its default need not be a valid time.
    if (!portOk || portValue > 65535 || !countOk || options.conversations < 0 || options.conversations > kMostConversations
        || !intervalOk || options.eventIntervalSeconds < 0 || !lifetimeOk || options.tokenLifetime.count() <= 0
        || (parser.isSet(now) && !options.now.isValid())) {
        // Goes to standard error, as standard output is kept for the line that starting programs
        // wait for.
        std::fprintf(stderr, "fake_server: invalid option value\n%s", qPrintable(parser.helpText()));
        return 2;
    }

    // The server is built inside the try so that an exception from its constructor becomes a
    // message and exit code 1. It is created after the application and destroyed before it.
    try {
        DemoServer server(options);
        printWelcome(server);
        return application.exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fake_server: %s\n", e.what());
        return 1;
    }
}
