/*
 * Builds the answers that tests script and reads back the requests that the backend recorded.
 * Response factories fill a plain value, with bytes() as the common base for answers that carry a
 * body, and the with... methods return a changed value for chaining. Two handles are shared
 * between test and connection: DeferredResponse carries a request one way and an answer the other,
 * in either order, and StreamedBody lets a transfer pause until the test resumes it. The waiting
 * methods go through QTest::qWaitFor, so events are still processed while a test waits.
 */
#include "support/fake_http.h"

#include <QRegularExpression>
#include <QTest>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace vudar::testing {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A parameter of a header value such as `form-data; name="x"`; quoted or bare.
QString headerParameter(const QByteArray &value, const char *parameter) {
    // The name must follow the start of the value or a semicolon, so asking for name in form-data;
    // filename="a"; name="x" gives x, not a. Group 1 holds a quoted value, group 2 a bare one that
    // ends at a semicolon or white space. The parameter enters the pattern unescaped, so callers
    // pass plain names.
    const QRegularExpression re(QStringLiteral(R"re((?:^|;)\s*%1\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^;\s]*)))re")
                                    .arg(QLatin1String(parameter)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(QString::fromUtf8(value));
    if (!match.hasMatch())
        return {};
    // An empty quoted value still has a start position, so name="" is answered here and does not
    // fall through to group 2.
    if (match.capturedStart(1) >= 0)
        return match.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return match.captured(2);
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : m_fields(fields) {}

void HttpHeaders::add(QByteArray name, QByteArray value) {
    m_fields.append({std::move(name), std::move(value)});
}

void HttpHeaders::set(QByteArray name, QByteArray value) {
    // The old fields go first, because removing after adding would delete the new field too. The
    // name is moved only in the second step, since remove() still reads it.
    remove(name);
    add(std::move(name), std::move(value));
}

void HttpHeaders::remove(QByteArrayView name) {
    m_fields.removeIf([&](const Field &f) { return sameName(f.first, name); });
}

bool HttpHeaders::contains(QByteArrayView name) const {
    return std::any_of(m_fields.begin(), m_fields.end(), [&](const Field &f) { return sameName(f.first, name); });
}

// A field sent with an empty value looks the same as a missing one here; contains() tells them
// apart.
QByteArray HttpHeaders::value(QByteArrayView name) const {
    for (const auto &f : m_fields)
        if (sameName(f.first, name))
            return f.second;
    return {};
}

QList<QByteArray> HttpHeaders::values(QByteArrayView name) const {
    QList<QByteArray> out;
    for (const auto &f : m_fields)
        if (sameName(f.first, name))
            out.append(f.second);
    return out;
}

// Repeated fields and comma lists come out as one flat list, and empty items are skipped:
// "keep-alive, , Upgrade" gives two tokens. Letter case is kept, so callers compare as they need.
QList<QByteArray> HttpHeaders::tokens(QByteArrayView name) const {
    QList<QByteArray> out;
    for (const auto &v : values(name))
        for (const auto &t : v.split(','))
            if (const auto trimmed = t.trimmed(); !trimmed.isEmpty())
                out.append(trimmed);
    return out;
}

QString RecordedRequest::queryValue(const QString &key) const {
    // QUrlQuery does not read a plus sign as a space, so "a+b" stays "a+b" while "a%20b" becomes
    // "a b".
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QList<std::pair<QString, QString>> RecordedRequest::queryItems() const {
    QList<std::pair<QString, QString>> out;
    for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded))
        out.append({k, v});
    return out;
}

std::optional<boost::json::value> RecordedRequest::json() const {
    boost::system::error_code ec;
    // The error_code overload reports bad input without throwing. An empty body or text after the
    // value counts as an error, whereas the body "null" is valid and returns a JSON null, not an
    // empty optional.
    auto value = boost::json::parse(boost::json::string_view(body.constData(), size_t(body.size())), ec);
    if (ec)
        return std::nullopt;
    return value;
}

// With boundary B, the body "--B\r\nh: 1\r\n\r\nhi\r\n--B--" goes like this: the part starts at 5,
// the next delimiter's line break is at 15, the blank line is at 4 within the part, and so its
// body is "hi". The scan resumes at 17 and finds the closing delimiter.
QList<MultipartPart> RecordedRequest::multipartParts() const {
    const QByteArray contentType = headers.value("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return {};
    const QByteArray boundary = headerParameter(contentType, "boundary").toUtf8();
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary;
    QList<MultipartPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for
        // together with it and never ends up in the part's body.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break; // no closing delimiter: a truncated body has no trustworthy last part
        const QByteArray raw = body.mid(pos, next - pos);
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        MultipartPart part;
        const QByteArray head = headEnd < 0 ? QByteArray() : raw.left(headEnd);
        // A part without a blank line has no header block and is taken whole as body.
        part.body = headEnd < 0 ? raw : raw.mid(headEnd + 4);
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The first colon separates name from value, so later colons stay in the value.
        for (const auto &line : head.split('\n')) {
            const auto colon = line.indexOf(':');
            if (colon > 0)
                part.headers.add(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        const QByteArray disposition = part.headers.value("Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        parts.append(std::move(part));
        // Skips just the line break, so that pos is on the delimiter again, as the top of the loop
        // expects.
        pos = next + 2;
    }
    return parts;
}

Response Response::json(const boost::json::value &value, int status) {
    return rawJson(QByteArray::fromStdString(boost::json::serialize(value)), status);
}

Response Response::rawJson(QByteArray body, int status) {
    return bytes(std::move(body), "application/json; charset=utf-8", status);
}

Response Response::text(QByteArray body, int status, QByteArray contentType) {
    return bytes(std::move(body), std::move(contentType), status);
}

Response Response::bytes(QByteArray body, QByteArray contentType, int status) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    // An empty content type leaves the header out altogether, which lets a test send a body
    // without one.
    if (!contentType.isEmpty())
        r.headers.add("Content-Type", std::move(contentType));
    return r;
}

Response Response::empty(int status) {
    Response r;
    r.status = status;
    return r;
}

Response Response::redirect(QByteArray location, int status) {
    Response r;
    r.status = status;
    r.headers.add("Location", std::move(location));
    return r;
}

Response Response::stall() {
    return faulty(Fault::Stall, {});
}

Response Response::drop(Fault when) {
    return faulty(when, {});
}

// The base keeps its status, headers and body, because faults such as DropMidResponseBody still
// send part of them.
Response Response::faulty(Fault fault, Response base) {
    base.fault = fault;
    return base;
}

Response Response::later(std::shared_ptr<DeferredResponse> deferred) {
    Response r;
    r.deferred = std::move(deferred);
    return r;
}

std::shared_ptr<StreamedBody> StreamedBody::of(qint64 size, BodyFraming framing) {
    auto body = std::make_shared<StreamedBody>();
    body->size = size;
    body->framing = framing;
    return body;
}

bool StreamedBody::waitUntilHeld(std::chrono::milliseconds timeout) const {
    // This is true just while sending is paused: after resume() the flag is down again, and a wait
    // started then runs into its timeout.
    return QTest::qWaitFor([this] { return m_held; }, int(timeout.count()));
}

void StreamedBody::hold(std::function<void()> onResume) {
    m_held = true;
    m_onResume = std::move(onResume);
}

void StreamedBody::resume() {
    // Set before the callback runs, so that stopBefore() no longer limits it: with holdAfter at
    // 100 and an end of 150 it gives 100 before this line and 150 after. A resume() that comes
    // before the pause cancels the pause.
    m_resumed = true;
    m_held = false;
    // The callback is taken out before it is called, so a second resume() does nothing.
    if (auto onResume = std::exchange(m_onResume, nullptr))
        onResume();
}

std::shared_ptr<StreamedBody> StreamedBody::cutShort(qint64 size, BodyFraming framing, qint64 cutAfter, bool reset) {
    auto body = of(size, framing);
    // size keeps the full length; the cut is a separate mark and does not shorten what the body
    // claims to be.
    body->cutAfter = cutAfter;
    body->resetOnCut = reset;
    return body;
}

Response Response::streamedBytes(std::shared_ptr<StreamedBody> body, QByteArray contentType) {
    Response r = bytes({}, std::move(contentType));
    r.streamed = std::move(body);
    return r;
}

// set() is used, not add(), so a Content-Type given here replaces the one from the factory. Inside
// this overload *this is still an lvalue, hence the explicit move on return.
Response Response::withHeader(QByteArray name, QByteArray value) && {
    headers.set(std::move(name), std::move(value));
    return std::move(*this);
}

Response Response::withHeader(QByteArray name, QByteArray value) const & {
    // The temporary copy selects the rvalue overload; calling on *this directly would recurse
    // forever. The copy still shares the deferred and streamed handles with the original. The
    // withDelay and withFault pairs work alike.
    return Response(*this).withHeader(std::move(name), std::move(value));
}

Response Response::withDelay(std::chrono::milliseconds value) && {
    delay = value;
    return std::move(*this);
}

Response Response::withDelay(std::chrono::milliseconds value) const & {
    return Response(*this).withDelay(value);
}

Response Response::withFault(Fault value) && {
    fault = value;
    return std::move(*this);
}

Response Response::withFault(Fault value) const & {
    return Response(*this).withFault(value);
}

bool DeferredResponse::isHeld() const {
    return m_request.has_value() && !m_answered && !m_abandoned;
}

bool DeferredResponse::waitForRequest(std::chrono::milliseconds timeout) {
    // The request is kept after it is answered or abandoned, so this returns true at once from
    // then on.
    return QTest::qWaitFor([this] { return m_request.has_value(); }, int(timeout.count()));
}

bool DeferredResponse::waitForAbandon(std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([this] { return m_abandoned; }, int(timeout.count()));
}

void DeferredResponse::respond(Response response) {
    if (m_answered)
        return;
    response.deferred.reset(); // an answer that defers again would never end
    // No sink means that no request is waiting. The answer is then kept for attach(), with
    // m_answered still false, or discarded if the request was already lost.
    if (!m_sink) {
        if (!m_abandoned)
            m_early = std::move(response);
        return;
    }
    // The state is settled before the sink runs, so a respond() or abandon() made from inside it
    // changes nothing.
    m_answered = true;
    auto sink = std::exchange(m_sink, nullptr);
    sink(std::move(response));
}

void DeferredResponse::attach(RecordedRequest request, std::function<void(Response)> sink) {
    // Request and sink must both be in place before an early answer is released, because respond()
    // without a sink would only store it again.
    m_request = std::move(request);
    m_sink = std::move(sink);
    if (m_early) {
        auto early = std::move(*m_early);
        m_early.reset();
        respond(std::move(early));
    }
}

void DeferredResponse::abandon() {
    // Dropping the sink ensures that a late respond() cannot reach a connection that is gone. An
    // answered request does not become abandoned when its connection closes afterwards.
    m_sink = nullptr;
    if (!m_answered)
        m_abandoned = true;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 422: return "Unprocessable Content";
    case 426: return "Upgrade Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // Keeps the phrase non-empty for a status outside the table, such as 418.
    default: return "Status";
    }
}

} // namespace vudar::testing
