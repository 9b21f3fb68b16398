#pragma once

#include "core/network/api_failure.h"
#include "runtime/cancel_token.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHttpMultiPart>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace vudar {

// One named part of a multipart form: a text field, a file given as bytes, or a file streamed
// from disk (`streamPath` set, `data` unused) whose length is known in advance.
struct MultipartPart {
    QString name;
    QByteArray data;
    std::optional<QString> fileName; // a file part when set
    QByteArray contentType;          // empty: text/plain for a field, application/octet-stream for a file
    QString streamPath;
    qint64 streamLength = -1;
};

// A multipart form kept as a description rather than as a QHttpMultiPart, which a send consumes:
// every attempt (a retry after a session refresh included) builds a fresh one from it.
class MultipartForm {
public:
    MultipartForm &addField(QString name, QString value);
    MultipartForm &addFile(QString name, QByteArray data, QString fileName, QByteArray contentType = {});
    // Read from disk by each attempt, never held in memory; the file must still have `length` bytes.
    MultipartForm &addStreamedFile(QString name, QString path, qint64 length, QString fileName, QByteArray contentType = {});

    const QList<MultipartPart> &parts() const { return m_parts; }
    bool isEmpty() const { return m_parts.isEmpty(); }

    // A new form object each call, owned by `parent`. Its parts cannot be read a second time, so
    // the HTTP stack never resends the form on its own. Throws streamedFileChanged() when a
    // streamed file cannot be opened or no longer has its length.
    QHttpMultiPart *build(QObject *parent) const;

    // "Tệp đã thay đổi hoặc không còn đọc được."
    static ApiFailure streamedFileChanged();

private:
    QList<MultipartPart> m_parts;
};

using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;
// Takes a piece of an answer's body as it arrives; false (a write that failed) ends the exchange.
using BodySink = std::function<bool(QByteArrayView piece)>;

// An answer as far as it has arrived: its status and headers, and the body bytes received so far.
struct AnswerProgress {
    int status = 0;
    const QNetworkReply *reply = nullptr;
    qint64 received = 0;

    // Compared case-insensitively; none when the answer does not carry it.
    std::optional<QByteArray> header(const QByteArray &name) const;
};

// Looks at an answer while it arrives (once its headers are in, then as its body grows). Returning
// false cuts the exchange off at once: the rest of the body is never read, and the exchange ends as
// a cancelled transport failure.
using AnswerGate = std::function<bool(const AnswerProgress &)>;

// Separate limits for the three phases of one exchange. Sending and receiving are limits on
// inactivity: each byte that moves restarts them, so a slow but steady upload is not cut off.
struct TransferLimits {
    std::chrono::milliseconds connect{15000}; // until the request starts to leave
    std::chrono::milliseconds send{30000};    // while the request is written
    std::chrono::milliseconds receive{20000}; // from the end of the request to the end of the answer
};

struct OutgoingRequest {
    QNetworkRequest request;
    QByteArray method;
    std::variant<std::monostate, QByteArray, MultipartForm> body;
    TransferLimits limits;
    ProgressCallback onSendProgress;
    // Aborts the exchange when cancelled.
    std::optional<rt::CancelToken> cancel;
    // A body longer than this is cut off the moment it passes it, and an answer that declares a
    // longer Content-Length is refused before its body (Transmission::tooLarge).
    std::optional<qint64> maxBodyBytes;
    // The body of an accepted answer goes here piece by piece as it arrives, instead of into
    // Transmission::body. Other answers keep theirs: error bodies are small and decoded.
    BodySink bodySink;
    AnswerGate admit;
};

// What came back from one exchange: an answer (any status) or a transport failure.
struct Transmission {
    std::optional<int> status;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl url;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    bool timedOut = false;
    // The body passed maxBodyBytes and the exchange was cut off.
    bool tooLarge = false;
    // The body sink refused a piece and the exchange was cut off.
    bool sinkFailed = false;
    // The answer gate refused it.
    bool cutOff = false;
    // A write (any method but GET, HEAD and OPTIONS): its body cannot be read a second time, so
    // the HTTP stack reports a resend it needed as ContentReSendError instead of sending it twice.
    bool write = false;
    // The request started to leave: the server may have read it.
    bool requestLeft = false;

    // An answer that arrived whole. A success status whose body ends in a network error (the
    // connection closed mid-body, a short Content-Length, a truncated chunk) is no answer: half a
    // file must never pass for the file.
    bool answered() const;
    bool successStatus() const { return status && *status >= 200 && *status <= 299; }
    bool accepted() const { return answered() && successStatus(); }
    // The HTTP client's error for anything but an accepted answer; a write that left without a
    // whole answer is of unknown outcome.
    HttpError toError() const;
};

// Sets what every request of the client shares: no redirects, no cookies, no cache. TLS settings
// are left alone, so certificate verification stays on.
void applyBaseRequestSettings(QNetworkRequest &request);

// Sends one request over `manager` and waits for its end; never throws. The waiting coroutine is
// resumed on a later turn of the event loop, never from inside the reply's signals, so the caller
// may destroy the manager as soon as it has the result. A manager that goes away (or aborts its
// replies) mid-flight ends the exchange as cancelled.
QCoro::Task<Transmission> transmit(QNetworkAccessManager *manager, OutgoingRequest outgoing);

} // namespace vudar
