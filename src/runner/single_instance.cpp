#include "runner/single_instance.h"

#include "core/utils/link_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vudar::runner {

namespace {

constexpr QByteArrayView kMagic = "VDL1";
constexpr qsizetype kHeaderBytes = 8;
constexpr char kConfirmed = 'k';
// A sender has this long to deliver its message.
constexpr int kReadLimitMs = 2000;
// Hand-offs being read at once; more are closed at once.
constexpr int kMaxOpen = 4;
// How long a later start keeps trying to reach the first before it runs on its own.
constexpr int kHandOffLimitMs = 8000;

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString kFolderName = QStringLiteral("vn.zoviri.desktop");

bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != uint(::geteuid()))
        return false;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others)
        return false;
#endif
    return true;
}

QString socketPathIn(const QString &folder)
{
#ifdef Q_OS_WIN
    // Pipe names are global on Windows: one per user, and the server allows only its user.
    Q_UNUSED(folder);
    return QStringLiteral("vn.zoviri.desktop-") + qEnvironmentVariable("USERNAME");
#else
    return QDir(folder).filePath(QStringLiteral("instance"));
#endif
}

QByteArray handOffMessage(const std::optional<QByteArray> &link)
{
    const QByteArray text = link.value_or(QByteArray());
    QByteArray message(kMagic.data(), kMagic.size());
    char length[4];
    qToBigEndian<quint32>(quint32(text.size()), length);
    message.append(length, 4);
    message.append(text);
    return message;
}

void say(const char *line)
{
    std::fprintf(stderr, "vudar: %s\n", line);
}

} // namespace

std::optional<QByteArray> linkArgument(const std::vector<QByteArray> &arguments)
{
    for (const QByteArray &argument : arguments) {
        const std::optional<QUrl> url = parseLinkText(argument, kMaxHandedLinkBytes);
        if (url && (url->scheme() == u"zovirileads" || url->scheme() == u"https"))
            return argument;
    }
    return std::nullopt;
}

struct SingleInstance::Incoming {
    QLocalSocket *socket = nullptr;
    QByteArray data;
    bool done = false;
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::folder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !isPrivateFolder(runtime))
        return {};
    const QString path = QDir(runtime).filePath(kFolderName);
    if (!QFileInfo::exists(path) && !QDir(runtime).mkdir(kFolderName, kOwnerOnly))
        return {};
    return isPrivateFolder(path) ? path : QString();
}

SingleInstance::Role SingleInstance::start(const std::optional<QByteArray> &link)
{
    const QString dir = folder();
    if (dir.isEmpty()) {
        say("no private runtime folder: this start runs on its own.");
        return Role::Alone;
    }
    m_lock = std::make_unique<QLockFile>(QDir(dir).filePath(QStringLiteral("instance.lock")));
    // Only a lock whose process is gone is stale, however long the first instance runs.
    m_lock->setStaleLockTime(0);
    const QString socketPath = socketPathIn(dir);
    const QDeadlineTimer deadline(kHandOffLimitMs);
    while (true) {
        if (m_lock->tryLock(0))
            return becomeFirst(dir) ? Role::First : Role::Alone;
        if (m_lock->error() != QLockFile::LockFailedError)
            break;
        if (handOff(socketPath, link))
            return Role::HandedOff;
        if (deadline.hasExpired())
            break;
        // The first instance may have taken the lock and not be listening yet.
        QThread::msleep(100);
    }
    m_lock.reset();
    say("the running instance did not answer: this start runs on its own.");
    return Role::Alone;
}

bool SingleInstance::becomeFirst(const QString &folder)
{
    const QString socketPath = socketPathIn(folder);
    // Whatever is at the socket's place belongs to an instance that no longer holds the lock.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(socketPath))
        return true;
    // Later starts would wait for an instance that never answers: let them run on their own too.
    say("cannot take hand-offs from other starts: this start runs on its own.");
    m_lock->unlock();
    m_lock.reset();
    return false;
}

bool SingleInstance::handOff(const QString &socketPath, const std::optional<QByteArray> &link)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(handOffMessage(link));
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The answer may come together with the end of the connection.
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(3000) && socket.bytesAvailable() < 1)
        return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == kConfirmed;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (m_open >= kMaxOpen) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        // Qt buffers no more than one message and one byte beyond it.
        socket->setReadBufferSize(kHeaderBytes + kMaxHandedLinkBytes + 1);
        auto incoming = std::make_shared<Incoming>();
        incoming->socket = socket;
        auto *limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, this, [this, incoming] {
            refuse(incoming, "it did not arrive in time");
            // Also a sender that never closes after its answer.
            incoming->socket->abort();
            incoming->socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, incoming] { read(incoming); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        limit->start(kReadLimitMs);
        read(incoming);
    }
}

void SingleInstance::read(const std::shared_ptr<Incoming> &incoming)
{
    if (incoming->done)
        return;
    incoming->data += incoming->socket->readAll();
    const QByteArray &data = incoming->data;
    if (data.size() < kHeaderBytes) {
        if (!kMagic.startsWith(QByteArrayView(data)))
            refuse(incoming, "not a hand-off");
        return;
    }
    if (!data.startsWith(kMagic))
        return refuse(incoming, "not a hand-off");
    const quint32 length = qFromBigEndian<quint32>(data.constData() + kMagic.size());
    if (length > quint32(kMaxHandedLinkBytes))
        return refuse(incoming, "the link is too long");
    const qsizetype expected = kHeaderBytes + qsizetype(length);
    if (data.size() < expected)
        return;
    if (data.size() > expected)
        return refuse(incoming, "more than one link");
    std::optional<QByteArray> link;
    if (length > 0) {
        link = data.mid(kHeaderBytes);
        if (!parseLinkText(*link, kMaxHandedLinkBytes))
            return refuse(incoming, "the link is malformed");
    }
    incoming->done = true;
    incoming->socket->putChar(kConfirmed);
    incoming->socket->disconnectFromServer();
    if (m_onHandOff)
        m_onHandOff(std::move(link));
}

void SingleInstance::refuse(const std::shared_ptr<Incoming> &incoming, const char *reason)
{
    if (incoming->done)
        return;
    incoming->done = true;
    // Never the link itself: a sign-in return carries a one-time code.
    std::fprintf(stderr, "vudar: refused a hand-off from another start: %s.\n", reason);
    incoming->socket->abort();
    incoming->socket->deleteLater();
}

} // namespace vudar::runner
