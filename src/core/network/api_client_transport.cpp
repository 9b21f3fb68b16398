#include "core/network/api_client_transport.h"

#include "runtime/shared.h"

#include <QFile>
#include <QHttpPart>
#include <QMetaObject>
#include <QPointer>
#include <QBasicTimer>
#include <QTimerEvent>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vudar {

MultipartForm &MultipartForm::addField(QString name, QString value)
{
    m_parts.append({std::move(name), value.toUtf8(), std::nullopt, {}, {}, -1});
    return *this;
}

MultipartForm &MultipartForm::addFile(QString name, QByteArray data, QString fileName, QByteArray contentType)
{
    m_parts.append({std::move(name), std::move(data), std::move(fileName), std::move(contentType), {}, -1});
    return *this;
}

MultipartForm &MultipartForm::addStreamedFile(QString name, QString path, qint64 length, QString fileName, QByteArray contentType)
{
    m_parts.append({std::move(name), {}, std::move(fileName), std::move(contentType), std::move(path), length});
    return *this;
}

ApiFailure MultipartForm::streamedFileChanged()
{
    return ApiFailure(QStringLiteral("Tệp đã thay đổi hoặc không còn đọc được."));
}

namespace {

// A request body that can be read only once. When a kept-alive connection closes after the body
// went out and before an answer, the HTTP stack sends the request again by itself if it can rewind
// the body; a write could then be stored twice while the caller sees one answer. Refusing the
// rewind makes the stack end the exchange with ContentReSendError instead. Not a QBuffer: the
// stack rewinds those without asking the device.
class OnceOnlyBody : public QIODevice {
public:
    OnceOnlyBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 count = std::min(max, qint64(m_data.size()) - pos());
        if (count <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// A file part read once, for the same reason.
class OnceOnlyFile : public QFile {
public:
    using QFile::QFile;
    bool reset() override { return false; }
};

// Whether the HTTP stack may send the request again by itself: only reads. Every other method is
// treated alike, keyed or not: not every endpoint honours an idempotency key, and a keyed send is
// repeated by its own owner (the outbox) when that is safe.
bool resendableMethod(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "OPTIONS";
}

// A quoted-string value of Content-Disposition: quotes and backslashes escaped, line breaks and
// other control characters dropped so a name cannot end the header.
QByteArray dispositionValue(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

QHttpMultiPart *MultipartForm::build(QObject *parent) const
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    for (const MultipartPart &part : m_parts) {
        QHttpPart http;
        QByteArray disposition = "form-data; name=\"" + dispositionValue(part.name) + '"';
        if (part.fileName)
            disposition += "; filename=\"" + dispositionValue(*part.fileName) + '"';
        http.setRawHeader("Content-Disposition", disposition);
        QByteArray type = part.contentType;
        if (type.isEmpty())
            type = part.fileName ? QByteArrayLiteral("application/octet-stream") : QByteArrayLiteral("text/plain; charset=utf-8");
        http.setRawHeader("Content-Type", type);
        if (!part.streamPath.isEmpty()) {
            auto *file = new OnceOnlyFile(part.streamPath, form);
            if (!file->open(QIODevice::ReadOnly) || file->size() != part.streamLength) {
                delete form;
                throw streamedFileChanged();
            }
            http.setBodyDevice(file);
        } else {
            http.setBodyDevice(new OnceOnlyBody(part.data, form));
        }
        form->append(http);
    }
    return form;
}

bool Transmission::answered() const
{
    if (!status || tooLarge || sinkFailed || cutOff)
        return false;
    return !successStatus() || networkError == QNetworkReply::NoError;
}

std::optional<QByteArray> AnswerProgress::header(const QByteArray &name) const
{
    if (!reply || !reply->hasRawHeader(name))
        return std::nullopt;
    return reply->rawHeader(name);
}

HttpError Transmission::toError() const
{
    const bool unknown = write && requestLeft && !answered();
    if (timedOut) {
        HttpError error = HttpError::timeout();
        error.outcomeUnknown = unknown;
        return error;
    }
    HttpError error;
    error.networkError = networkError;
    error.tooLarge = tooLarge;
    if (!answered()) {
        error.outcomeUnknown = unknown;
        if (error.networkError == QNetworkReply::NoError)
            error.networkError = QNetworkReply::OperationCanceledError; // cut off here, by a limit or the sink
        return error;
    }
    error.status = status;
    if (!body.isEmpty()) {
        boost::json::error_code failed;
        boost::json::value decoded = boost::json::parse(std::string_view(body.constData(), size_t(body.size())), failed);
        if (!failed)
            error.body = std::move(decoded);
    }
    if (error.networkError == QNetworkReply::NoError)
        error.networkError = QNetworkReply::ProtocolUnknownError; // a status the client does not accept
    return error;
}

void applyBaseRequestSettings(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0); // the phases below are timed separately
}

namespace {

// Times the three phases of one reply and aborts the reply when the current phase's limit runs
// out. A child of the reply, so it ends with it. The phases follow one another, so one timer
// serves them all; activity only moves the deadline, and the timer is re-armed when it fires
// before the deadline (or when the deadline moves before the armed time), which keeps a chunk of
// the answer from costing a timer registration of its own.
class PhaseWatch : public QObject {
public:
    PhaseWatch(QNetworkReply *reply, TransferLimits limits, ProgressCallback progress,
               std::shared_ptr<Transmission> result)
        : QObject(reply), m_reply(reply), m_limits(limits), m_progress(std::move(progress)), m_result(std::move(result))
    {
        connect(reply, &QNetworkReply::uploadProgress, this, &PhaseWatch::uploaded);
        connect(reply, &QNetworkReply::requestSent, this, &PhaseWatch::requestSent);
        connect(reply, &QNetworkReply::metaDataChanged, this, &PhaseWatch::receiving);
        connect(reply, &QNetworkReply::downloadProgress, this, &PhaseWatch::receiving);
        connect(reply, &QNetworkReply::finished, this, &PhaseWatch::stop);
        limitFromNow(m_limits.connect);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            return;
        m_timer.stop();
        const Clock::time_point now = Clock::now();
        if (now < m_deadline)
            arm(now);
        else
            expire();
    }

private:
    using Clock = std::chrono::steady_clock;

    // The current phase ends `limit` from now unless something moves it again.
    void limitFromNow(std::chrono::milliseconds limit)
    {
        const Clock::time_point now = Clock::now();
        m_deadline = now + limit;
        if (!m_timer.isActive() || m_deadline < m_armedFor)
            arm(now);
    }

    void arm(Clock::time_point now)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now);
        m_armedFor = m_deadline;
        m_timer.start(int(left.count()), this);
    }

    // Each step of the upload restarts the send limit, so a slow but steady upload is not cut
    // off; its last byte ends the send phase.
    void uploaded(qint64 sent, qint64 total)
    {
        // An empty body reports itself sent as 0 of 0; the same report at the end of an exchange
        // that never sent anything comes with the reply already finished.
        if (!m_reply->isFinished() && (sent > 0 || sent == total))
            m_result->requestLeft = true;
        if (m_progress && total > 0)
            m_progress(sent, total);
        if (m_receiving || m_reply->isFinished())
            return;
        m_uploading = total > 0 && sent < total;
        if (total > 0 && sent == total)
            receiving();
        else if (sent > 0)
            limitFromNow(m_limits.send);
    }

    // Qt reports the request sent once the first chunk of a body is written, long before a large
    // body is: until the upload's own progress reaches its end, the send limit still counts.
    void requestSent()
    {
        m_result->requestLeft = true;
        if (!m_uploading)
            receiving();
    }

    // From the end of the request, or the start of an answer, each chunk of the answer restarts
    // the receive limit.
    void receiving()
    {
        if (m_reply->isFinished())
            return;
        m_receiving = true;
        limitFromNow(m_limits.receive);
    }

    void stop() { m_timer.stop(); }

    void expire()
    {
        stop();
        if (m_reply->isFinished())
            return;
        m_result->timedOut = true;
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    TransferLimits m_limits;
    ProgressCallback m_progress;
    std::shared_ptr<Transmission> m_result;
    QBasicTimer m_timer;
    Clock::time_point m_deadline;
    Clock::time_point m_armedFor;
    bool m_receiving = false;
    // The upload's progress shows bytes still to send.
    bool m_uploading = false;
};

// Reads the body while it arrives, for an exchange with a size limit or a body sink: the limit
// is held against the declared length and against every piece, and the pieces of an accepted
// answer go to the sink instead of being kept. A child of the reply, so it ends with it.
class BodyReader : public QObject {
public:
    BodyReader(QNetworkReply *reply, std::optional<qint64> limit, BodySink sink, std::shared_ptr<Transmission> result)
        : QObject(reply), m_reply(reply), m_limit(limit), m_sink(std::move(sink)), m_result(std::move(result))
    {
        // Bounds what waits unread between the network and us: the sink sees the body as it
        // comes, and a cut-off transfer stops soon after the limit instead of racing ahead.
        reply->setReadBufferSize(readBufferBytes);
        connect(reply, &QNetworkReply::metaDataChanged, this, &BodyReader::checkDeclared);
        connect(reply, &QNetworkReply::readyRead, this, &BodyReader::take);
    }

    qint64 received() const { return m_received; }

    // Everything readable now; also called when the reply finishes.
    void take()
    {
        while (!m_stopped && m_reply->isOpen()) {
            const qint64 available = m_reply->bytesAvailable();
            if (available <= 0)
                return;
            if (m_limit && available > *m_limit - m_received) {
                stop(m_result->tooLarge);
                return;
            }
            const QByteArray piece = m_reply->read(available);
            m_received += piece.size();
            if (toSink()) {
                if (!m_sink(piece)) {
                    stop(m_result->sinkFailed);
                    return;
                }
            } else {
                m_result->body += piece;
            }
        }
    }

private:
    static constexpr qint64 readBufferBytes = 1 << 20;

    void checkDeclared()
    {
        if (m_stopped || !m_limit)
            return;
        bool known = false;
        const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > *m_limit)
            stop(m_result->tooLarge);
    }

    bool toSink()
    {
        if (!m_sink)
            return false;
        if (!m_sinkDecided) {
            m_sinkDecided = true;
            const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const int code = status.isValid() ? status.toInt() : 0;
            if (code < 200 || code > 299)
                m_sink = nullptr;
        }
        return bool(m_sink);
    }

    void stop(bool &reason)
    {
        m_stopped = true;
        reason = true;
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    QNetworkReply *m_reply;
    std::optional<qint64> m_limit;
    BodySink m_sink;
    std::shared_ptr<Transmission> m_result;
    qint64 m_received = 0;
    bool m_sinkDecided = false;
    bool m_stopped = false;
};

// A body shorter than its declared length. The HTTP stack takes a connection that closes
// mid-body for the end of the body when the close comes with the last bytes; the declared length
// still tells. (A decoded body has no declared length left to compare with.)
bool shortOfDeclaredLength(const QNetworkReply &reply, const QByteArray &method, qint64 received)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (method == "HEAD" || status < 200 || status == 204 || status == 304)
        return false;
    bool known = false;
    const qint64 declared = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && received < declared;
}

// Asks the gate about the answer as it arrives and aborts the reply when it refuses.
void gateAnswer(QNetworkReply *reply, AnswerGate gate, std::shared_ptr<Transmission> result)
{
    auto ask = [reply, gate = std::move(gate), result](qint64 received) {
        if (result->cutOff)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        if (gate(AnswerProgress{status.toInt(), reply, received}))
            return;
        // An answer that arrived whole before the gate saw all of it is refused all the same.
        result->cutOff = true;
        if (!reply->isFinished())
            reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [ask] { ask(0); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [ask](qint64 received, qint64) { ask(received); });
}

QNetworkReply *startReply(QNetworkAccessManager *manager, OutgoingRequest &outgoing)
{
    const QByteArray &method = outgoing.method;
    if (auto *form = std::get_if<MultipartForm>(&outgoing.body)) {
        QHttpMultiPart *multipart = form->build(nullptr);
        QNetworkReply *reply = manager->sendCustomRequest(outgoing.request, method, multipart);
        multipart->setParent(reply);
        return reply;
    }
    const auto *bytes = std::get_if<QByteArray>(&outgoing.body);
    if (!resendableMethod(method)) {
        // A write without a body gets an empty one all the same: with no body to rewind, the
        // stack would resend it.
        auto *body = new OnceOnlyBody(bytes ? *bytes : QByteArray(), nullptr);
        QNetworkReply *reply = manager->sendCustomRequest(outgoing.request, method, body);
        body->setParent(reply);
        return reply;
    }
    if (bytes)
        return manager->sendCustomRequest(outgoing.request, method, *bytes);
    if (method == "GET")
        return manager->get(outgoing.request);
    if (method == "HEAD")
        return manager->head(outgoing.request);
    return manager->sendCustomRequest(outgoing.request, method, QByteArray());
}

} // namespace

QCoro::Task<Transmission> transmit(QNetworkAccessManager *manager, OutgoingRequest outgoing)
{
    auto result = std::make_shared<Transmission>();
    if (!manager) {
        result->networkError = QNetworkReply::OperationCanceledError;
        co_return *result;
    }
    result->write = !resendableMethod(outgoing.method);
    QNetworkReply *reply = startReply(manager, outgoing);
    // Resumption is posted to this frame-owned object: never from inside the reply's signals.
    QObject resumeContext;
    rt::Shared<void> finished;
    {
        rt::Completer<void> done;
        finished = done.shared();
        new PhaseWatch(reply, outgoing.limits, std::move(outgoing.onSendProgress), result);
        // Every body is read as it arrives through a bounded buffer: the HTTP stack then notices a
        // connection that closes mid-chunk instead of taking what it had buffered for the whole body.
        auto *reader = new BodyReader(reply, outgoing.maxBodyBytes, std::move(outgoing.bodySink), result);
        if (outgoing.admit)
            gateAnswer(reply, std::move(outgoing.admit), result);
        // Only the connection holds the completer: a reply destroyed without finishing abandons it,
        // and the wait below then ends with an error instead of hanging.
        QPointer<QObject> context(&resumeContext);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, method = outgoing.method, reader, result, done, context] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid() && !result->timedOut && !result->cutOff)
                result->status = status.toInt();
            result->networkError = result->cutOff ? QNetworkReply::OperationCanceledError : reply->error();
            // A resend the stack needed, or a connection closed under the exchange: the request
            // may have been read, even one without a body to report progress on.
            if (reply->error() == QNetworkReply::ContentReSendError || reply->error() == QNetworkReply::RemoteHostClosedError)
                result->requestLeft = true;
            if (reader)
                reader->take();
            else if (reply->isOpen())
                result->body = reply->readAll();
            const qint64 received = reader ? reader->received() : result->body.size();
            if (result->networkError == QNetworkReply::NoError && shortOfDeclaredLength(*reply, method, received))
                result->networkError = QNetworkReply::RemoteHostClosedError;
            result->headers = reply->rawHeaderPairs();
            result->url = reply->url();
            reply->deleteLater();
            if (context)
                QMetaObject::invokeMethod(context.data(), [done] { done.complete(); }, Qt::QueuedConnection);
        });
        // Last: a token that is already cancelled aborts the reply right here.
        if (outgoing.cancel)
            outgoing.cancel->attach(reply);
    }
    try {
        co_await finished;
    } catch (...) {
        result->status.reset();
        if (result->networkError == QNetworkReply::NoError)
            result->networkError = QNetworkReply::OperationCanceledError;
    }
    co_return *result;
}

} // namespace vudar
