#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vudar::runner {

// The longest link one start hands to another, in bytes of UTF-8.
inline constexpr qsizetype kMaxHandedLinkBytes = 8192;

// The link among the program's arguments (the desktop passes it as one argument): the first that
// is a well-formed absolute "zovirileads:" or "https:" address. What the application acts on is
// decided by the application.
std::optional<QByteArray> linkArgument(const std::vector<QByteArray> &arguments);

// One interactive instance per user. The first start holds a lock file in a private folder of the
// user's runtime directory and listens on a local socket beside it. A later start hands its link
// (or nothing) over that socket, waits for the first to confirm, and ends. The lock, not the
// socket, says who is first: a crashed instance's lock goes with its process, and its socket file
// is then replaced.
//
// Hand-off message: "VDL1", the link's length as 4 bytes big-endian (0: no link), the link;
// answered with one byte "k". Anything else, a longer link, a second link or a message that does
// not arrive within two seconds closes the connection unanswered.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This start is the user's instance and takes hand-offs.
        First,
        // The link went to the running instance; this start ends.
        HandedOff,
        // No private runtime folder, or the running instance did not answer: this start runs on
        // its own.
        Alone,
    };
    using HandOff = std::function<void(std::optional<QByteArray> link)>;

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the first instance, or hands `link` to the one that is. Blocks for at most a few
    // seconds; runs before the event loop.
    Role start(const std::optional<QByteArray> &link);
    // Called on the event loop for each well-formed hand-off while this is the first instance.
    void onHandOff(HandOff handler) { m_onHandOff = std::move(handler); }

    // The user's private folder for the lock and the socket, created owner-only when missing;
    // empty when there is none that only this user can reach.
    static QString folder();

private:
    struct Incoming;
    bool becomeFirst(const QString &folder);
    bool handOff(const QString &socketPath, const std::optional<QByteArray> &link);
    void acceptConnections();
    void read(const std::shared_ptr<Incoming> &incoming);
    void refuse(const std::shared_ptr<Incoming> &incoming, const char *reason);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    HandOff m_onHandOff;
    int m_open = 0;
};

} // namespace vudar::runner
