/*
 * Serves scripted HTTP and WebSocket answers on a loopback port and keeps what clients sent. Each
 * accepted socket gets an HttpConnection, which parses a head, takes the matching entry from the
 * backend's routes, reads the body, records the request and then sends the answer, possibly
 * delayed, held, streamed or broken by a fault. A WebSocket handshake leaves that path before its
 * head is consumed, and once accepted its socket passes to a QWebSocketServer. Routes, recordings
 * and protocol errors live in FakeBackend and sockets are served from signals, so the waitFor
 * methods keep the event loop running.
 */
#include "support/fake_backend.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocketServer>

#include <boost/json/object.hpp>

#include <stdexcept>

namespace vudar::testing {

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;
// Checked against a declared Content-Length before reading, and against the bytes received plus
// the next announced chunk size, so memory use is bounded in both framings.
constexpr qint64 kMaxBody = 64 * 1024 * 1024;
constexpr qsizetype kMaxChunkLine = 1024;
constexpr int kMaxOpenConnections = 256;

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

bool containsToken(const QList<QByteArray> &tokens, QByteArrayView token) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const QByteArray &t) { return t.compare(token, Qt::CaseInsensitive) == 0; });
}

// A plain string must equal the whole decoded path. A regular expression is anchored at both ends
// first, so /chats/\d+ matches /chats/12 but not /chats/12/messages, without the test having to
// write the anchors.
bool matches(const FakeBackend::PathPattern &pattern, const QString &path) {
    if (const auto *exact = std::get_if<QString>(&pattern))
        return *exact == path;
    const auto &re = std::get<QRegularExpression>(pattern);
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()), re.patternOptions());
    return anchored.match(path).hasMatch();
}

bool samePattern(const FakeBackend::PathPattern &a, const FakeBackend::PathPattern &b) {
    // std::get below throws on the wrong alternative, so the kinds are compared first. A string
    // and an expression that match the same path are different routes.
    if (a.index() != b.index())
        return false;
    if (const auto *exact = std::get_if<QString>(&a))
        return *exact == std::get<QString>(b);
    return std::get<QRegularExpression>(a) == std::get<QRegularExpression>(b);
}

bool sameMethod(const QByteArray &route, const QByteArray &request) {
    return route == "*" || route.compare(request, Qt::CaseInsensitive) == 0;
}

// A body that a fault can cut in half even when the scripted answer has none.
QByteArray faultBody(const QByteArray &body) {
    // Two bytes are the least that leave something on both sides of a cut: a one-byte body would
    // be halved to nothing.
    return body.size() >= 2 ? body : QByteArray(R"({"partial":"answer cut short by the fake backend"})");
}

} // namespace

namespace detail {

// One accepted TCP connection: reads one request at a time (never past it, so an upgrade request can be
// handed over untouched and a held answer keeps the next request waiting), answers it, then reads on.
class HttpConnection : public QObject {
public:
    // Takes over the socket, which then dies with this object unless upgrade() passes it on. Bytes
    // may have arrived before readyRead was connected and would raise no new signal, so a first
    // process() is queued.
    HttpConnection(FakeBackend *backend, QTcpSocket *socket, int id)
        : QObject(backend), m_backend(backend), m_socket(socket), m_id(id) {
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
        connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
        QTimer::singleShot(0, this, &HttpConnection::process);
    }

    // Whoever holds a deferred answer is told that nobody waits for it. The signals are cut before
    // abort(), which would otherwise call onDisconnected() on an object already being destroyed.
    ~HttpConnection() override {
        if (m_deferred)
            m_deferred->abandon();
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
    }

    bool isOpen() const { return m_socket && m_state != State::Closed && m_state != State::Upgraded; }

private:
    // process() reads in Head and Body alone; in the other states arriving bytes stay in the
    // socket, which is how a held answer also holds the next request. Closed and Upgraded are
    // final, and onDisconnected() does nothing in them.
    enum class State { Head, Body, Answering, Stalled, Closing, Upgraded, Closed };
    // Order for the body 5;x=1 CRLF hello CRLF 0 CRLF CRLF: Size reads 5, Data takes hello,
    // DataEnd its CRLF, Size reads 0, and Trailer finishes at the empty line.
    enum class ChunkState { Size, Data, DataEnd, Trailer };

    // Repeats single steps until one needs more bytes or the state leaves Head and Body. The loop
    // condition is checked again after each step because a step can answer, close or hand over the
    // socket.
    void process() {
        while (m_socket && (m_state == State::Head || m_state == State::Body)) {
            const bool progressed = m_state == State::Head ? readHead() : readBody();
            if (!progressed)
                return;
        }
    }

    bool readHead() {
        // Stray line breaks between requests are allowed and skipped.
        char c = 0;
        while (m_socket->bytesAvailable() > 0 && m_socket->peek(&c, 1) == 1 && (c == '\r' || c == '\n'))
            m_socket->skip(1);
        if (m_socket->bytesAvailable() == 0)
            return false;
        // Peeks rather than reads, so a head that is still incomplete stays whole in the socket
        // for the next readyRead. Four bytes over the limit leave room for the blank line after a
        // head of the largest size.
        const QByteArray peeked = m_socket->peek(kMaxHead + 4);
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() > kMaxHead)
                fail(431, QStringLiteral("request head larger than %1 bytes").arg(kMaxHead));
            return false;
        }
        const qsizetype headSize = end + 4;
        m_request = {};
        m_request.connectionId = m_id;
        if (!parseHead(peeked.left(end)))
            return false;

        // Must come before the skip: QWebSocketServer reads the handshake from the socket itself.
        if (isUpgrade()) {
            upgrade(headSize);
            return false;
        }
        m_socket->skip(headSize);
        // The answer is taken before the body arrives, since a fault may have to strike during the
        // upload. A queued answer is thus used up even if the client never finishes its request.
        m_entry = m_backend->takeEntry(m_request);
        m_body = 0;
        m_chunkState = ChunkState::Size;
        m_dropAt = -1;

        const bool hasBody = m_chunked || m_remaining > 0;
        // A fault is known this early for a scripted Response; one returned by a handler or a
        // deferred answer is acted on in send().
        const Fault fault = m_entry.response ? m_entry.response->fault : Fault::None;
        // With Content-Length 10 the drop comes after 5 body bytes; with 1 it comes at 0, before a
        // byte is read, and is handled below. A chunked body has no length to halve, so one byte
        // is enough.
        if (fault == Fault::DropMidRequestBody && hasBody)
            m_dropAt = m_chunked ? 1 : m_remaining / 2;
        if (fault == Fault::DropBeforeBody || m_dropAt == 0) {
            m_request.bodyComplete = !hasBody;
            m_backend->record(m_request);
            drop();
            return false;
        }
        // A client that sent Expect may wait with its body until it sees this line. It goes out
        // after the drop check, so a request dropped at that point gets no reply.
        if (m_expectContinue && hasBody)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        if (!hasBody) {
            complete();
            return true;
        }
        m_state = State::Body;
        return true;
    }

    // Fills m_request and the framing fields from a head without its closing blank line. False
    // means the error was answered and the connection is closing, so the caller must stop.
    bool parseHead(const QByteArray &head) {
        const QList<QByteArray> lines = head.split('\n');
        QList<QByteArray> clean;
        for (const auto &line : lines) {
            if (!line.endsWith('\r') && &line != &lines.last())
                return badRequest(QStringLiteral("line not ended by CRLF"));
            QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            if (l.contains('\r') || l.contains('\0'))
                return badRequest(QStringLiteral("control character in the request head"));
            clean.append(std::move(l));
        }
        const QList<QByteArray> parts = clean.first().split(' ');
        if (parts.size() != 3)
            return badRequest(QStringLiteral("malformed request line"));
        const QByteArray &method = parts.at(0);
        const QByteArray &target = parts.at(1);
        const QByteArray &version = parts.at(2);
        if (!isToken(method))
            return badRequest(QStringLiteral("malformed method"));
        if (version != "HTTP/1.1" && version != "HTTP/1.0") {
            if (version.startsWith("HTTP/"))
                return fail(505, QStringLiteral("unsupported version %1").arg(QString::fromLatin1(version)));
            return badRequest(QStringLiteral("malformed request line"));
        }
        m_request.method = method;
        m_request.target = target;
        m_request.httpVersion = version;

        QByteArray pathAndQuery = target;
        if (target.startsWith("http://") || target.startsWith("https://")) {
            const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
            pathAndQuery = slash < 0 ? QByteArray("/") : target.mid(slash);
        } else if (target != "*" && !target.startsWith('/')) {
            return badRequest(QStringLiteral("malformed request target"));
        }
        if (const qsizetype hash = pathAndQuery.indexOf('#'); hash >= 0)
            pathAndQuery.truncate(hash);
        const qsizetype question = pathAndQuery.indexOf('?');
        // Decoded after the split at the question mark, so an encoded one stays part of the path:
        // /a%3Fb?c=1 gives the path /a?b and the query c=1.
        m_request.path = QUrl::fromPercentEncoding(question < 0 ? pathAndQuery : pathAndQuery.left(question));
        if (question >= 0)
            m_request.query = QUrlQuery(QString::fromUtf8(pathAndQuery.mid(question + 1)));

        for (qsizetype i = 1; i < clean.size(); ++i) {
            const QByteArray &line = clean.at(i);
            if (line.startsWith(' ') || line.startsWith('\t'))
                return badRequest(QStringLiteral("folded header line"));
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
                return badRequest(QStringLiteral("malformed header line"));
            m_request.headers.add(line.left(colon), line.mid(colon + 1).trimmed());
        }

        const HttpHeaders &h = m_request.headers;
        // Framing decides where the next request starts, so ambiguity is refused: a coding other
        // than a lone chunked, or both framing headers together.
        const QList<QByteArray> encodings = h.tokens("Transfer-Encoding");
        m_chunked = false;
        m_remaining = 0;
        if (!encodings.isEmpty()) {
            if (encodings.size() != 1 || encodings.first().compare("chunked", Qt::CaseInsensitive) != 0)
                return fail(501, QStringLiteral("unsupported transfer coding"));
            if (h.contains("Content-Length"))
                return badRequest(QStringLiteral("both Content-Length and Transfer-Encoding"));
            m_chunked = true;
        } else if (h.contains("Content-Length")) {
            QByteArray length;
            // A repeated length is accepted when the values agree: 5 and 5 count as 5, 5 and 6 are
            // refused.
            for (const auto &v : h.tokens("Content-Length")) {
                if (!length.isEmpty() && v != length)
                    return badRequest(QStringLiteral("conflicting Content-Length values"));
                length = v;
            }
            bool ok = false;
            const qint64 n = length.toLongLong(&ok);
            // toLongLong() alone would accept +5, hence the check digit by digit.
            if (!ok || n < 0 || !std::all_of(length.begin(), length.end(), [](char d) { return d >= '0' && d <= '9'; }))
                return badRequest(QStringLiteral("malformed Content-Length"));
            if (n > kMaxBody)
                return fail(413, QStringLiteral("request body larger than %1 bytes").arg(kMaxBody));
            m_remaining = n;
        }

        const QList<QByteArray> connection = h.tokens("Connection");
        // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless told to stay open.
        m_keepAlive = version == "HTTP/1.1" ? !containsToken(connection, "close") : containsToken(connection, "keep-alive");
        m_expectContinue = false;
        if (h.contains("Expect")) {
            if (h.value("Expect").compare("100-continue", Qt::CaseInsensitive) != 0)
                return fail(417, QStringLiteral("unsupported expectation"));
            m_expectContinue = true;
        }
        return true;
    }

    bool isUpgrade() const {
        const HttpHeaders &h = m_request.headers;
        return m_request.method == "GET" && containsToken(h.tokens("Upgrade"), "websocket")
               && containsToken(h.tokens("Connection"), "upgrade");
    }

    // Takes one step of the body and returns true when process() should look again. Bytes past the
    // end of the body are left in the socket for the next request.
    bool readBody() {
        if (!m_chunked) {
            qint64 n = std::min<qint64>(m_socket->bytesAvailable(), m_remaining);
            if (m_dropAt >= 0)
                n = std::min<qint64>(n, m_dropAt - m_request.body.size());
            if (n <= 0)
                return false;
            m_request.body.append(m_socket->read(n));
            m_remaining -= n;
            if (dropMidBody())
                return false;
            if (m_remaining == 0)
                complete();
            return true;
        }
        switch (m_chunkState) {
        case ChunkState::Size: {
            const QByteArray peeked = m_socket->peek(kMaxChunkLine + 2);
            const qsizetype eol = peeked.indexOf("\r\n");
            if (eol < 0) {
                if (peeked.size() > kMaxChunkLine)
                    badRequest(QStringLiteral("chunk size line too long"));
                return false;
            }
            QByteArray size = peeked.left(eol);
            if (const qsizetype semicolon = size.indexOf(';'); semicolon >= 0)
                size.truncate(semicolon); // extensions carry nothing we record
            size = size.trimmed();
            bool ok = false;
            const qint64 n = size.toLongLong(&ok, 16);
            // Fifteen hex digits stay below 2 to the 60th, so adding the bytes received so far
            // cannot overflow in the limit check that follows.
            if (!ok || n < 0 || size.size() > 15 || size.startsWith('+') || size.startsWith('-'))
                return badRequest(QStringLiteral("malformed chunk size"));
            if (m_request.body.size() + n > kMaxBody)
                return fail(413, QStringLiteral("request body larger than %1 bytes").arg(kMaxBody));
            m_socket->skip(eol + 2);
            m_chunkRemaining = n;
            m_chunkState = n == 0 ? ChunkState::Trailer : ChunkState::Data;
            return true;
        }
        case ChunkState::Data: {
            qint64 n = std::min<qint64>(m_socket->bytesAvailable(), m_chunkRemaining);
            if (m_dropAt >= 0)
                n = std::min<qint64>(n, m_dropAt - m_request.body.size());
            if (n <= 0)
                return false;
            m_request.body.append(m_socket->read(n));
            m_chunkRemaining -= n;
            if (dropMidBody())
                return false;
            if (m_chunkRemaining == 0)
                m_chunkState = ChunkState::DataEnd;
            return true;
        }
        case ChunkState::DataEnd: {
            if (m_socket->bytesAvailable() < 2)
                return false;
            if (m_socket->read(2) != "\r\n")
                return badRequest(QStringLiteral("chunk not ended by CRLF"));
            m_chunkState = ChunkState::Size;
            return true;
        }
        case ChunkState::Trailer: {
            const QByteArray peeked = m_socket->peek(kMaxHead + 2);
            const qsizetype eol = peeked.indexOf("\r\n");
            if (eol < 0) {
                if (peeked.size() > kMaxHead)
                    fail(431, QStringLiteral("trailer too long"));
                return false;
            }
            m_socket->skip(eol + 2);
            if (eol == 0)
                complete();
            return true;
        }
        }
        return false;
    }

    // Records the part received and drops the connection once the drop point is reached. It
    // returns true then, and the caller must stop reading.
    bool dropMidBody() {
        if (m_dropAt < 0 || m_request.body.size() < m_dropAt)
            return false;
        m_request.bodyComplete = false;
        m_backend->record(m_request);
        drop();
        return true;
    }

    // Records first, so the handler sees the final index and a test waiting for the request finds
    // it even while its answer is held.
    void complete() {
        m_request.bodyComplete = true;
        m_request.index = m_backend->record(m_request);
        m_state = State::Answering;
        Response response;
        if (m_entry.handler) {
            // An exception must not travel up into Qt's event loop, so the client gets a 500
            // instead, with the message as text where there is one.
            try {
                response = m_entry.handler(m_request);
            } catch (const std::exception &e) {
                response = Response::text(QByteArray("handler failed: ") + e.what(), 500);
            } catch (...) {
                response = Response::text("handler failed", 500);
            }
        } else if (m_entry.response) {
            response = *m_entry.response;
        }
        m_entry = {};
        dispatch(std::move(response));
    }

    void dispatch(Response response) {
        m_state = State::Answering;
        if (response.deferred) {
            m_deferred = std::move(response.deferred);
            const QPointer<HttpConnection> self(this);
            // answer() resets m_deferred, so this local copy keeps the object alive should
            // attach() call back at once. The QPointer covers the opposite case, an answer given
            // after the connection has gone.
            auto deferred = m_deferred;
            deferred->attach(m_request, [self](Response r) {
                if (self)
                    self->answer(std::move(r));
            });
            return;
        }
        answer(std::move(response));
    }

    void answer(Response response) {
        m_deferred.reset();
        if (!m_socket || m_state != State::Answering)
            return;
        if (response.delay.count() > 0) {
            // The timer is reused by later answers on the connection, so the old slot goes first;
            // otherwise an earlier response would be sent again.
            m_timer.disconnect();
            connect(&m_timer, &QTimer::timeout, this, [this, response] { send(response); });
            m_timer.start(response.delay);
            return;
        }
        send(response);
    }

    void send(const Response &response) {
        if (!m_socket)
            return;
        // A streamed body brings its own ways to be cut and leaves before the fault switch.
        if (response.streamed)
            return sendStreamed(response);
        switch (response.fault) {
        case Fault::Stall:
            // Nothing is written; the client waits until its own timeout or until stallLimit()
            // ends the connection, so a test does not hang on it for good.
            m_state = State::Stalled;
            m_timer.disconnect();
            connect(&m_timer, &QTimer::timeout, this, [this] { drop(); });
            m_timer.start(m_backend->stallLimit());
            return;
        // Scripted drops before or during the upload normally ended in readHead() or readBody().
        // They get here when a handler returned them, or when a request to be cut mid-body had no
        // body.
        case Fault::DropBeforeBody:
        case Fault::DropMidRequestBody:
        case Fault::DropAfterBody:
            drop();
            return;
        default:
            break;
        }

        const bool headRequest = m_request.method == "HEAD";
        // Answers with a status below 200, 204 or 304 end at the blank line by definition; body
        // bytes after it would be read as the next answer.
        const bool bodyAllowed = !(response.status < 200 || response.status == 204 || response.status == 304);
        HttpHeaders headers = response.headers;
        QByteArray body = response.body;
        // A fault also closes, because the client can no longer tell where a next answer would
        // begin.
        const bool closeAfter = response.fault != Fault::None || !m_keepAlive
                                || containsToken(headers.tokens("Connection"), "close");
        QByteArray wire;
        switch (response.fault) {
        // A 100-byte body announces 100 and sends 50 before the close.
        case Fault::DropMidResponseBody:
            body = faultBody(body);
            headers.set("Content-Length", QByteArray::number(body.size()));
            body.truncate(body.size() / 2);
            break;
        case Fault::ContentLengthTooLong:
            headers.set("Content-Length", QByteArray::number(body.size() + 64));
            break;
        case Fault::ContentLengthTooShort:
            body = faultBody(body);
            headers.set("Content-Length", QByteArray::number(body.size() / 2));
            break;
        case Fault::TruncatedChunk:
            body = faultBody(body);
            headers.remove("Content-Length");
            headers.set("Transfer-Encoding", "chunked");
            body = QByteArray::number(body.size(), 16) + "\r\n" + body.left(body.size() / 2);
            break;
        case Fault::GarbageStatusLine:
            m_socket->write("NOT-HTTP garbage from the fake backend\r\n\r\n" + body);
            closeGracefully();
            return;
        default:
            if (containsToken(headers.tokens("Transfer-Encoding"), "chunked")) {
                // An empty body writes no chunk of its own, since a chunk of size 0 would already
                // be the end marker.
                if (!body.isEmpty())
                    body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
                body += "0\r\n\r\n";
            } else if (bodyAllowed && !headers.contains("Content-Length")) {
                headers.add("Content-Length", QByteArray::number(body.size()));
            }
            break;
        }
        if (closeAfter && !containsToken(headers.tokens("Connection"), "close"))
            headers.add("Connection", "close");

        const QByteArray reason = response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason;
        wire += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
        for (const auto &[name, value] : headers.fields())
            wire += name + ": " + value + "\r\n";
        wire += "\r\n";
        if (bodyAllowed && !headRequest)
            wire += body;
        m_socket->write(wire);

        if (closeAfter) {
            closeGracefully();
            return;
        }
        m_state = State::Head;
        m_request = {};
        // A pipelined request may already lie in the socket and will raise no new readyRead. The
        // call is queued so that a run of quick answers does not nest.
        QTimer::singleShot(0, this, &HttpConnection::process);
    }

    // A body made while it is sent: the head now, then pieces topped up as the socket drains, so
    // the body is never held whole and a client that gives up ends it early.
    void sendStreamed(const Response &response) {
        // Framing headers set on the response give way to those of the stream's own framing. With
        // neither of the two, the close marks the end; the connection is not reused in either
        // case.
        m_streamed = response.streamed;
        HttpHeaders headers = response.headers;
        headers.remove("Content-Length");
        headers.remove("Transfer-Encoding");
        if (m_streamed->framing == BodyFraming::ContentLength)
            headers.add("Content-Length", QByteArray::number(m_streamed->size));
        else if (m_streamed->framing == BodyFraming::Chunked)
            headers.add("Transfer-Encoding", "chunked");
        headers.set("Connection", "close");
        const QByteArray reason = response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
        for (const auto &[name, value] : headers.fields())
            head += name + ": " + value + "\r\n";
        m_socket->write(head + "\r\n");
        connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::topUpStream);
        topUpStream();
    }

    // Runs at the start, on bytesWritten and after a pause, and carries on from body.sent and
    // m_chunkLeft. It stops with about 256 KiB waiting in the socket, so a slow client slows the
    // production.
    void topUpStream() {
        constexpr qint64 piece = 64 * 1024;
        constexpr qint64 ahead = 256 * 1024;
        static const QByteArray fill(piece, 'v');
        if (!m_socket || !m_streamed || m_streamEnded || m_state != State::Answering)
            return;
        StreamedBody &body = *m_streamed;
        const bool chunked = body.framing == BodyFraming::Chunked;
        const qint64 end = std::min(body.size, body.cutAfter.value_or(body.size));
        while (m_socket->bytesToWrite() < ahead && body.sent < end) {
            const qint64 stopAt = body.stopBefore(end);
            // A pause point is reached: the callback given to hold() resumes the stream through
            // the event loop, and does nothing once the connection is gone.
            if (body.sent >= stopAt) {
                const QPointer<HttpConnection> self(this);
                body.hold([self] {
                    if (self)
                        QTimer::singleShot(0, self, &HttpConnection::topUpStream);
                });
                return;
            }
            if (chunked && m_chunkLeft == 0) {
                // Sized from body.size, not from the cut: with 100000 bytes cut after 70000, the
                // second chunk announces 34464 and gets 4464.
                m_chunkLeft = std::min(piece, body.size - body.sent);
                m_socket->write(QByteArray::number(m_chunkLeft, 16) + "\r\n");
            }
            const qint64 out = std::min(chunked ? m_chunkLeft : piece, stopAt - body.sent);
            m_socket->write(fill.constData(), out);
            body.sent += out;
            if (chunked) {
                m_chunkLeft -= out;
                if (m_chunkLeft == 0)
                    m_socket->write("\r\n");
            }
        }
        if (body.sent < end)
            return;
        // Set before closing, or onDisconnected() would report a planned end as cutByClient.
        m_streamEnded = true;
        if (end < body.size) {
            if (body.resetOnCut)
                drop();
            else
                closeGracefully();
            return;
        }
        if (chunked)
            m_socket->write("0\r\n\r\n");
        body.finished = true;
        closeGracefully();
    }

    bool badRequest(const QString &what) {
        return fail(400, what);
    }

    // Answers a request the backend cannot read and closes: the client must see an error, never a hang.
    bool fail(int status, const QString &what) {
        // A request refused here is listed among the protocol errors and is not recorded as a
        // request, as closeGracefully() leaves the Body state before the disconnect.
        m_backend->protocolError(QStringLiteral("connection %1: %2").arg(m_id).arg(what));
        if (m_socket) {
            const QByteArray body = what.toUtf8();
            m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                            + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        closeGracefully();
        return false;
    }

    // disconnectFromHost() sends what is still buffered before it closes. The other slots are
    // removed first so that late bytes or bytesWritten start no more work; just the disconnected
    // signal is kept, for the cleanup.
    void closeGracefully() {
        m_state = State::Closing;
        m_timer.stop();
        if (m_socket) {
            m_socket->disconnect(this, nullptr);
            connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
            m_socket->disconnectFromHost();
        }
    }

    // Aborts, so unsent bytes are lost and the client sees the connection break. abort() may
    // already have run onDisconnected() through the signal; the direct call covers a socket that
    // was closed before, and a second run returns at once.
    void drop() {
        m_state = State::Closing;
        m_timer.stop();
        if (m_socket)
            m_socket->abort();
        onDisconnected();
    }

    void onDisconnected() {
        if (m_state == State::Closed || m_state == State::Upgraded)
            return;
        // A client that gave up during its upload still left a trace worth asserting on.
        if (m_state == State::Body) {
            m_request.bodyComplete = false;
            m_backend->record(m_request);
        }
        m_state = State::Closed;
        m_timer.stop();
        if (m_streamed && !m_streamEnded)
            m_streamed->cutByClient = true;
        if (m_deferred) {
            auto deferred = std::move(m_deferred);
            deferred->abandon();
        }
        deleteLater();
    }

    // Ends the HTTP life of the connection: either a refusal sent as a plain answer or a hand-over
    // of the socket. The handshake is listed in m_upgrades, not among the recorded requests.
    void upgrade(qsizetype headSize) {
        WebSocketUpgrade record;
        record.request = m_request;
        for (const auto &p : m_request.headers.tokens("Sec-WebSocket-Protocol"))
            record.offeredSubprotocols.append(QString::fromUtf8(p));
        const int upgradeIndex = int(m_backend->m_upgrades.size());
        m_backend->recordUpgrade(record);
        // Qt's handshake would close silently on these; an explicit status is easier to diagnose.
        const HttpHeaders &h = m_request.headers;
        const bool validKey = QByteArray::fromBase64(h.value("Sec-WebSocket-Key")).size() == 16;
        const bool validVersion = h.value("Sec-WebSocket-Version") == "13";
        // A bad handshake is refused before takeWebSocketAnswer() is called, so it does not use up
        // a queued answer.
        const WebSocketAnswer answer = !validKey     ? WebSocketAnswer::refuse(Response::text("bad websocket key", 400))
                                       : !validVersion ? WebSocketAnswer::refuse(
                                             Response::text("unsupported websocket version", 426)
                                                 .withHeader("Sec-WebSocket-Version", "13"))
                                                       : m_backend->takeWebSocketAnswer(m_request);
        if (!validKey || !validVersion)
            m_backend->protocolError(QStringLiteral("connection %1: invalid websocket handshake").arg(m_id));

        if (answer.refusal) {
            m_socket->skip(headSize);
            m_keepAlive = false;
            const Response &refusal = *answer.refusal;
            m_backend->noteUpgradeOutcome(upgradeIndex, {}, false,
                                          refusal.fault == Fault::None && !refusal.deferred ? refusal.status : 0);
            dispatch(refusal);
            return;
        }

        QString chosen;
        // The order of the scripted list decides, not the client's: with b, a scripted and a, b
        // offered, b is chosen. With no match the name stays empty and the server is given no
        // sub-protocol.
        for (const auto &p : answer.subprotocols)
            if (record.offeredSubprotocols.contains(p)) {
                chosen = p;
                break;
            }
        // Must be noted before the hand-over, because adoptWebSocket() passes a copy of the entry
        // to the new FakeSocket.
        m_backend->noteUpgradeOutcome(upgradeIndex, chosen, true, 0);

        // A server per upgrade: Qt picks among several supported sub-protocols in no fixed order, so the one
        // chosen here is the only one it is offered.
        auto *server = new QWebSocketServer(QStringLiteral("fake-backend"), QWebSocketServer::NonSecureMode, m_backend);
        server->setSupportedSubprotocols(chosen.isEmpty() ? QStringList() : QStringList{chosen});
        FakeBackend *backend = m_backend;
        QTcpSocket *socket = m_socket;
        const QPointer<QTcpSocket> tcp(socket);
        // The slot captures the backend and the server but not this connection, which schedules
        // its own deletion below.
        connect(server, &QWebSocketServer::newConnection, backend, [backend, server, upgradeIndex, tcp, onOpen = answer.onOpen] {
            while (QWebSocket *ws = server->nextPendingConnection()) {
                // QWebSocket uses the TCP socket without owning it; it must outlive the server made for it.
                if (tcp && tcp->parent() == server)
                    tcp->setParent(ws);
                backend->adoptWebSocket(upgradeIndex, ws, onOpen);
            }
            server->deleteLater();
        });
        // Clearing the member first keeps the destructor from aborting the socket, and cutting the
        // signals keeps process() from reading the handshake.
        m_socket = nullptr;
        socket->disconnect(this);
        socket->setParent(server);
        connect(socket, &QObject::destroyed, server, &QObject::deleteLater);
        m_state = State::Upgraded;
        server->handleConnection(socket);
        deleteLater();
    }

    FakeBackend *m_backend;
    QPointer<QTcpSocket> m_socket;
    const int m_id;
    State m_state = State::Head;
    RecordedRequest m_request;
    FakeBackend::Entry m_entry;
    std::shared_ptr<DeferredResponse> m_deferred;
    std::shared_ptr<StreamedBody> m_streamed;
    bool m_streamEnded = false;
    // What is left of the streamed chunk being sent.
    qint64 m_chunkLeft = 0;
    QTimer m_timer;
    bool m_keepAlive = true;
    bool m_chunked = false;
    bool m_expectContinue = false;
    qint64 m_remaining = 0;
    qint64 m_body = 0;
    // Body size at which to drop the connection; -1 for no drop.
    qint64 m_dropAt = -1;
    ChunkState m_chunkState = ChunkState::Size;
    qint64 m_chunkRemaining = 0;
};

} // namespace detail

FakeBackend::FakeBackend(QObject *parent) : FakeBackend(0, parent) {}

FakeBackend::FakeBackend(quint16 port, QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeBackend::acceptConnections);
    if (!m_server.listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("fake backend cannot listen: " + m_server.errorString().toStdString());
    m_fallback = [](const RecordedRequest &r) {
        boost::json::object body;
        body["error"] = "no_route";
        body["method"] = r.method.toStdString();
        body["path"] = r.path.toStdString();
        return Response::json(body, 404);
    };
}

// Deletes the children by hand: left to QObject, they would go after the backend's own members are
// gone. Entries whose object has already died are null, and deleting null does nothing.
FakeBackend::~FakeBackend() {
    m_server.close();
    // Sockets before the servers and connections that may still hold their TCP sockets.
    for (const auto &s : std::as_const(m_sockets))
        delete s.data();
    for (const auto &c : std::as_const(m_connections))
        delete c.data();
}

quint16 FakeBackend::port() const {
    return m_server.serverPort();
}

QUrl FakeBackend::baseUrl() const {
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(port());
    return u;
}

QUrl FakeBackend::url(const QString &pathAndQuery) const {
    return baseUrl().resolved(QUrl(pathAndQuery));
}

QUrl FakeBackend::wsUrl(const QString &pathAndQuery) const {
    QUrl u = url(pathAndQuery);
    u.setScheme(QStringLiteral("ws"));
    return u;
}

// Finds or adds a route and puts it last, which is the strongest place. Here the method must match
// byte for byte, so GET and get make two routes. The reference is good until the list next
// changes.
FakeBackend::Route &FakeBackend::route(const QByteArray &method, const PathPattern &path) {
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        if (m_routes.at(i).method == method && samePattern(m_routes.at(i).path, path)) {
            // Registering again makes it the newest, so it wins over routes added since.
            m_routes.move(i, m_routes.size() - 1);
            return m_routes.last();
        }
    }
    m_routes.append(Route{method, path, {}, {}});
    return m_routes.last();
}

void FakeBackend::on(QByteArray method, PathPattern path, Handler handler) {
    route(method, path).standing = Entry{std::move(handler), {}};
}

void FakeBackend::on(QByteArray method, PathPattern path, Response response) {
    route(method, path).standing = Entry{{}, std::move(response)};
}

void FakeBackend::queue(QByteArray method, PathPattern path, Handler handler) {
    route(method, path).queued.push_back(Entry{std::move(handler), {}});
}

void FakeBackend::queue(QByteArray method, PathPattern path, Response response) {
    route(method, path).queued.push_back(Entry{{}, std::move(response)});
}

std::shared_ptr<DeferredResponse> FakeBackend::hold(QByteArray method, PathPattern path) {
    auto deferred = std::make_shared<DeferredResponse>();
    queue(std::move(method), std::move(path), Response::later(deferred));
    return deferred;
}

// An empty handler is ignored, so m_fallback stays callable.
void FakeBackend::setFallback(Handler handler) {
    if (handler)
        m_fallback = std::move(handler);
}

void FakeBackend::clearRoutes() {
    m_routes.clear();
    m_wsRoutes.clear();
}

// Searches from the newest route back. In a route the queue goes first, one answer per request,
// then the standing answer; a route with neither is passed over for an older one. With 200
// standing and 500 queued, the first request gets 500 and later ones 200.
FakeBackend::Entry FakeBackend::takeEntry(const RecordedRequest &head) {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (!sameMethod(it->method, head.method) || !matches(it->path, head.path))
            continue;
        if (!it->queued.empty()) {
            Entry e = std::move(it->queued.front());
            it->queued.pop_front();
            return e;
        }
        if (it->standing)
            return *it->standing;
    }
    return Entry{m_fallback, {}};
}

// The index goes on counting after clearRequests(), so numbers are not reused. The signal is
// emitted after the append, so its receivers find the request in the list.
int FakeBackend::record(RecordedRequest request) {
    request.index = m_nextIndex++;
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    return request.index;
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString &path, QByteArrayView method) const {
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path && (method.isEmpty() || r.method.compare(method, Qt::CaseInsensitive) == 0))
            out.append(r);
    return out;
}

QHash<QByteArray, int> FakeBackend::requestCountsByHeader(QByteArrayView name, const QString &path) const {
    QHash<QByteArray, int> counts;
    for (const auto &r : m_requests)
        if ((path.isEmpty() || r.path == path) && r.headers.contains(name))
            ++counts[r.headers.value(name)];
    return counts;
}

// Counts requests since the last clearRequests(), those cut off in mid-body included. Waiting runs
// the event loop, without which this backend could not read from its sockets.
bool FakeBackend::waitForRequests(qsizetype count, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, int(timeout.count()));
}

void FakeBackend::clearRequests() {
    m_requests.clear();
}

int FakeBackend::openConnectionCount() const {
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const QPointer<detail::HttpConnection> &c) { return c && c->isOpen(); }));
}

void FakeBackend::protocolError(QString what) {
    m_protocolErrors.append(std::move(what));
}

void FakeBackend::acceptConnections() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.removeIf([](const QPointer<detail::HttpConnection> &c) { return c.isNull(); });
        if (m_connections.size() >= kMaxOpenConnections) {
            protocolError(QStringLiteral("too many open connections; refused one"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new detail::HttpConnection(this, socket, m_connectionsAccepted++));
    }
}

FakeBackend::WsRoute &FakeBackend::wsRoute(const PathPattern &path) {
    for (qsizetype i = 0; i < m_wsRoutes.size(); ++i) {
        if (samePattern(m_wsRoutes.at(i).path, path)) {
            m_wsRoutes.move(i, m_wsRoutes.size() - 1);
            return m_wsRoutes.last();
        }
    }
    m_wsRoutes.append(WsRoute{path, {}, {}});
    return m_wsRoutes.last();
}

void FakeBackend::onWebSocket(PathPattern path, WebSocketAnswer answer) {
    wsRoute(path).standing = std::move(answer);
}

void FakeBackend::queueWebSocket(PathPattern path, WebSocketAnswer answer) {
    wsRoute(path).queued.push_back(std::move(answer));
}

WebSocketAnswer FakeBackend::takeWebSocketAnswer(const RecordedRequest &head) {
    for (auto it = m_wsRoutes.rbegin(); it != m_wsRoutes.rend(); ++it) {
        if (!matches(it->path, head.path))
            continue;
        if (!it->queued.empty()) {
            WebSocketAnswer a = std::move(it->queued.front());
            it->queued.pop_front();
            return a;
        }
        if (it->standing)
            return *it->standing;
    }
    return WebSocketAnswer::refuse(404);
}

void FakeBackend::recordUpgrade(WebSocketUpgrade upgrade) {
    upgrade.request.index = int(m_upgrades.size());
    m_upgrades.append(std::move(upgrade));
}

void FakeBackend::noteUpgradeOutcome(int upgradeIndex, const QString &protocol, bool accepted, int refusedStatus) {
    auto &u = m_upgrades[upgradeIndex];
    u.acceptedSubprotocol = protocol;
    u.accepted = accepted;
    u.refusedStatus = refusedStatus;
}

// Refused handshakes count here as well; waitForWebSockets() counts sockets that opened and still
// exist.
bool FakeBackend::waitForUpgrades(qsizetype count, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return m_upgrades.size() >= count; }, int(timeout.count()));
}

void FakeBackend::adoptWebSocket(int upgradeIndex, QWebSocket *socket, const std::function<void(FakeSocket *)> &onOpen) {
    auto *fake = new FakeSocket(m_upgrades.value(upgradeIndex), socket, this);
    // In the list before onOpen and the signal, so that lastWebSocket() already finds it there.
    m_sockets.append(fake);
    if (onOpen)
        onOpen(fake);
    Q_EMIT webSocketConnected(fake);
}

QList<FakeSocket *> FakeBackend::webSockets() const {
    QList<FakeSocket *> out;
    for (const auto &s : m_sockets)
        if (s)
            out.append(s.data());
    return out;
}

bool FakeBackend::waitForWebSockets(qsizetype count, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return webSockets().size() >= count; }, int(timeout.count()));
}

FakeSocket *FakeBackend::lastWebSocket() const {
    const auto all = webSockets();
    return all.isEmpty() ? nullptr : all.last();
}

} // namespace vudar::testing
