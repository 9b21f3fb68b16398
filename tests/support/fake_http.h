// Requests and responses of the fake backend: what a test reads back and what it scripts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <boost/json/value.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vudar::testing {

// Header fields in arrival order; names compare case-insensitively and repeated fields keep every value.
class HttpHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    void add(QByteArray name, QByteArray value);
    // Replaces every field of that name with one field.
    void set(QByteArray name, QByteArray value);
    void remove(QByteArrayView name);

    bool contains(QByteArrayView name) const;
    // The first value, or an empty array.
    QByteArray value(QByteArrayView name) const;
    QList<QByteArray> values(QByteArrayView name) const;
    // Every value of the name, split at commas and trimmed (list-valued fields like Connection).
    QList<QByteArray> tokens(QByteArrayView name) const;

    const QList<Field> &fields() const { return m_fields; }
    qsizetype size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }

private:
    QList<Field> m_fields;
};

// One part of a multipart body as it was received.
struct MultipartPart {
    HttpHeaders headers;
    QByteArray body;
    // From Content-Disposition; empty when absent.
    QString name;
    QString fileName;
};

struct RecordedRequest {
    // Arrival order over the backend's life (not reset by clearRequests), from 0.
    int index = -1;
    // The TCP connection it came on, numbered from 0 in accept order; equal ids prove a reused connection.
    int connectionId = -1;
    QByteArray method;
    // The request target exactly as sent, and its decoded path.
    QByteArray target;
    QString path;
    QUrlQuery query;
    QByteArray httpVersion;
    HttpHeaders headers;
    QByteArray body;
    // False when the connection was dropped (by a fault or the client) before the body was complete.
    bool bodyComplete = true;

    QByteArray header(QByteArrayView name) const { return headers.value(name); }
    // Fully decoded; the empty string when absent.
    QString queryValue(const QString &key) const;
    // Fully decoded pairs in the order sent, repeats kept.
    QList<std::pair<QString, QString>> queryItems() const;
    // The body as JSON, or nothing when it is not valid JSON.
    std::optional<boost::json::value> json() const;
    // The parts of a multipart body (boundary from Content-Type); empty when the body is not one.
    QList<MultipartPart> multipartParts() const;
};

// How an answer goes wrong on the wire.
enum class Fault {
    None,
    // Read the request, then never answer; the socket stays open until the client gives up or the backend ends.
    Stall,
    // Close the connection as soon as the request head arrives, the body unread.
    DropBeforeBody,
    // Close once about half of the request body has arrived.
    DropMidRequestBody,
    // Read the whole request, then close without an answer.
    DropAfterBody,
    // Send the status, headers and half of the body, then close.
    DropMidResponseBody,
    // Announce a Content-Length longer than the body, send the body, then close.
    ContentLengthTooLong,
    // Announce a Content-Length shorter than the body, send it all, then close.
    ContentLengthTooShort,
    // Chunked answer whose first chunk is shorter than its size line says, then close.
    TruncatedChunk,
    // Bytes that are not an HTTP status line, then close.
    GarbageStatusLine,
};

class DeferredResponse;

// How a streamed body marks its end.
enum class BodyFraming {
    ContentLength,
    Chunked,
    // No length at all: the body ends when the backend closes the connection.
    CloseDelimited,
};

// A body made while it is sent, for answers too large to hold: `size` bytes, handed to the socket
// a little at a time as the client takes them. The backend keeps the tally up to date, so a test
// can tell how far the transfer got before the client cut it off.
struct StreamedBody {
    qint64 size = 0;
    BodyFraming framing = BodyFraming::ContentLength;
    // When set, the backend itself cuts the body short after this many bytes, in the middle of a
    // piece (and of its chunk), by closing the connection or, with resetOnCut, resetting it. Past
    // what the sockets of both ends hold (a few MB on loopback), the cut reaches the client only
    // after it has read most of the body, never together with the answer's head (which a client
    // may then take for an answer without a body).
    std::optional<qint64> cutAfter;
    bool resetOnCut = false;
    // When set, the backend stops after this many body bytes until the test calls resume().
    std::optional<qint64> holdAfter;

    // Body bytes handed to the socket so far.
    qint64 sent = 0;
    // The whole body went out.
    bool finished = false;
    // The client closed the connection before the backend was done.
    bool cutByClient = false;

    // True while the backend waits at holdAfter.
    bool isHeld() const { return m_held; }
    bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Sends the rest (from the event loop).
    void resume();

    static std::shared_ptr<StreamedBody> of(qint64 size, BodyFraming framing);
    static std::shared_ptr<StreamedBody> cutShort(qint64 size, BodyFraming framing, qint64 cutAfter, bool reset = false);

    // Used by the backend's connection: where sending must pause before `end`, and the pause.
    qint64 stopBefore(qint64 end) const { return holdAfter && !m_resumed ? std::min(end, *holdAfter) : end; }
    void hold(std::function<void()> onResume);

private:
    bool m_held = false;
    bool m_resumed = false;
    std::function<void()> m_onResume;
};

struct Response {
    int status = 200;
    // Reason phrase; the standard one when empty.
    QByteArray reason;
    HttpHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    Fault fault = Fault::None;
    // When set, the answer is whatever the test later passes to DeferredResponse::respond.
    std::shared_ptr<DeferredResponse> deferred;
    // When set, the body is made while it is sent (`body` is not used) and the connection closes after it.
    std::shared_ptr<StreamedBody> streamed;

    static Response json(const boost::json::value &value, int status = 200);
    // A body sent as given with a JSON content type (for malformed JSON).
    static Response rawJson(QByteArray body, int status = 200);
    static Response text(QByteArray body, int status = 200, QByteArray contentType = "text/plain; charset=utf-8");
    static Response bytes(QByteArray body, QByteArray contentType, int status = 200);
    static Response empty(int status = 204);
    static Response redirect(QByteArray location, int status = 302);
    static Response stall();
    static Response drop(Fault when = Fault::DropAfterBody);
    static Response faulty(Fault fault, Response base);
    static Response later(std::shared_ptr<DeferredResponse> deferred);
    static Response streamedBytes(std::shared_ptr<StreamedBody> body, QByteArray contentType);

    Response withHeader(QByteArray name, QByteArray value) &&;
    Response withHeader(QByteArray name, QByteArray value) const &;
    Response withDelay(std::chrono::milliseconds value) &&;
    Response withDelay(std::chrono::milliseconds value) const &;
    Response withFault(Fault value) &&;
    Response withFault(Fault value) const &;
};

// An answer the test gives later: hold a request open and release it, or let it be abandoned.
// Responding before the request arrives keeps the answer for it. Only the first respond counts.
class DeferredResponse {
public:
    DeferredResponse() = default;
    DeferredResponse(const DeferredResponse &) = delete;
    DeferredResponse &operator=(const DeferredResponse &) = delete;

    // True while a request waits on this handle with its client still connected.
    bool isHeld() const;
    // True once the request waiting here lost its connection (the client gave up or the backend ended).
    bool isAbandoned() const { return m_abandoned; }
    bool isAnswered() const { return m_answered; }
    std::optional<RecordedRequest> request() const { return m_request; }

    bool waitForRequest(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForAbandon(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    void respond(Response response);

    // Used by the backend's connection: attaches the waiting request and the way to answer it.
    void attach(RecordedRequest request, std::function<void(Response)> sink);
    void abandon();

private:
    std::optional<RecordedRequest> m_request;
    std::function<void(Response)> m_sink;
    std::optional<Response> m_early;
    bool m_answered = false;
    bool m_abandoned = false;
};

QByteArray reasonPhrase(int status);

} // namespace vudar::testing
