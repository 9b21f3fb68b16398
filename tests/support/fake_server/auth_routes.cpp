// Sign-in with a password (and a second factor where the account has one), the browser sign-in with its
// PKCE exchange, token refresh, sign-out and the list of signed-in devices.

#include "support/fake_server/routes.h"
#include "support/fake_server/session_registry.h"

#include <QUrlQuery>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Compared as exact text both when the page is opened and when the code is exchanged, and used as
// the target of the page's links, so the steps must share this one value.
const QString redirectUri = QStringLiteral("zovirileads://auth");

// One answer for each way a code exchange fails: wrong redirect, missing device, a code that
// cannot be redeemed, or a user that is not found.
Response invalidGrant()
{
    return DemoServer::failure(400, "invalid_grant", QStringLiteral("Mã đăng nhập không hợp lệ hoặc đã hết hạn."));
}

// Checks the credentials, then the device, then the second factor, and issues the session last, so
// no refusal leaves a session behind.
Response login(DemoServer &server, const RecordedRequest &request)
{
    const json::object body = DemoServer::body(request);
    // Trimmed and lower-cased, so case and stray spaces do not matter in the identifier; the
    // password is compared exactly as sent.
    const QString identifier = DemoServer::text(body, "identifier").trimmed().toLower();
    const QString deviceId = DemoServer::text(body, "device_id");
    const DemoUser *user = server.data().userByLogin(identifier);
    // The login name has priority and the email is only a fallback. The loop runs to the end, so
    // if two accounts shared an email the later one would be taken.
    if (!user) {
        for (const DemoUser &candidate : server.data().users)
            if (candidate.email.toLower() == identifier)
                user = &candidate;
    }
    // An unknown account and a wrong password get the same answer.
    if (!user || DemoServer::text(body, "password") != user->password)
        return DemoServer::failure(401, "invalid_credentials", QStringLiteral("Tài khoản hoặc mật khẩu không đúng."));
    if (deviceId.isEmpty())
        return DemoServer::failure(422, "device_required", QStringLiteral("Thiếu mã thiết bị."));
    if (!user->mfaCode.isEmpty()) {
        const QString code = DemoServer::text(body, "mfa_code").trimmed();
        // A missing code is no failure: the answer is a success that carries "mfa_required" and no
        // session. The client then repeats the whole request, password included, with "mfa_code"
        // added.
        if (code.isEmpty())
            return DemoServer::ok(json::object{{"mfa_required", true}});
        if (code != user->mfaCode)
            return DemoServer::failure(401, "mfa_invalid", QStringLiteral("Mã xác thực không đúng."));
    }
    const IssuedSession &session =
        server.sessions().issue(*user, deviceId, DemoServer::text(body, "device_name"), server.now());
    return DemoServer::ok(server.sessions().answer(session, *user, server.data().workspaceId));
}

// The provider's page of the browser sign-in: one link per sample account back into the application.
Response authorizePage(DemoServer &server, const RecordedRequest &request)
{
    // The challenge is tied to each issued code, and the matching verifier is asked for in
    // token(). The state is handed back unchanged in the link, so the client can match the return
    // to its request.
    const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
    const QString state = request.queryValue(QStringLiteral("state"));
    if (request.queryValue(QStringLiteral("redirect_uri")) != redirectUri
        || request.queryValue(QStringLiteral("code_challenge_method")) != u"S256" || challenge.isEmpty() || state.isEmpty())
        return Response::text("<p>Yêu cầu đăng nhập không hợp lệ.</p>", 400, "text/html; charset=utf-8");
    QString page = QStringLiteral("<!doctype html><html lang=\"vi\"><meta charset=\"utf-8\"><title>Đăng nhập thử</title>"
                                  "<h1>Máy chủ thử: chọn tài khoản</h1><ul>");
    for (const DemoUser &user : server.data().users) {
        QUrlQuery query;
        // A code is issued for each account when the page is built, not when a link is followed,
        // so loading the page again issues new ones.
        query.addQueryItem(QStringLiteral("code"), server.sessions().issueCode(user, challenge, server.now()));
        query.addQueryItem(QStringLiteral("state"), state);
        // All four values go in with one arg() call, which substitutes them in a single pass. With
        // chained calls, a percent escape in the query that begins with %3 would be taken for a
        // placeholder. The name is escaped because it lands in HTML.
        page += QStringLiteral("<li><a href=\"%1?%2\">%3 (%4)</a></li>")
                    .arg(redirectUri, query.toString(QUrl::FullyEncoded), user.name.toHtmlEscaped(), user.login);
    }
    page += QStringLiteral("</ul></html>");
    return Response::text(page.toUtf8(), 200, "text/html; charset=utf-8");
}

// Serves both grants. Each ends in the same session answer as login(), so a client reads one shape
// however it signed in.
Response token(DemoServer &server, const RecordedRequest &request)
{
    const json::object body = DemoServer::body(request);
    const QString grant = DemoServer::text(body, "grant_type");
    const QString deviceId = DemoServer::text(body, "device_id");
    if (grant == u"authorization_code") {
        // The device id is required before the code is redeemed, since the session to be issued
        // belongs to a device.
        if (DemoServer::text(body, "redirect_uri") != redirectUri || deviceId.isEmpty())
            return invalidGrant();
        // Yields the user the code was issued for, or nothing; the lookup below then also covers
        // an id without an account.
        const std::optional<QString> userId =
            server.sessions().redeemCode(DemoServer::text(body, "code"), DemoServer::text(body, "code_verifier"), server.now());
        const DemoUser *user = userId ? server.data().userById(*userId) : nullptr;
        if (!user)
            return invalidGrant();
        // The device name is fixed here, while login() takes it from the body.
        const IssuedSession &session = server.sessions().issue(*user, deviceId, QStringLiteral("Trình duyệt"), server.now());
        return DemoServer::ok(server.sessions().answer(session, *user, server.data().workspaceId));
    }
    if (grant == u"refresh_token") {
        // The registry decides on the token, the device and the attempt id together; an empty
        // result means the session was not renewed.
        const std::optional<IssuedSession> renewed =
            server.sessions().refresh(DemoServer::text(body, "refresh_token"), deviceId,
                                      DemoServer::text(body, "refresh_attempt_id"), server.now());
        const DemoUser *user = renewed ? server.data().userById(renewed->userId) : nullptr;
        // Uses 401 and a code of its own, so a client can tell a lost session from a failed code
        // exchange, which is a 400.
        if (!user)
            return DemoServer::failure(401, "refresh_token_invalid", QStringLiteral("Phiên đăng nhập đã hết hạn."));
        return DemoServer::ok(server.sessions().answer(*renewed, *user, server.data().workspaceId));
    }
    // Reached by any other grant type, a missing one included.
    return DemoServer::failure(400, "unsupported_grant_type", QStringLiteral("Kiểu cấp quyền không được hỗ trợ."));
}

} // namespace

void installAuthRoutes(DemoServer &server)
{
    // The handlers keep this plain pointer and do not own the server, so it has to outlive them.
    DemoServer *s = &server;
    server.open("POST", DemoServer::api(QStringLiteral("/auth/login")),
                [s](const RecordedRequest &r, const QRegularExpressionMatch &) { return login(*s, r); });
    server.open("GET", DemoServer::api(QStringLiteral("/auth/authorize")),
                [s](const RecordedRequest &r, const QRegularExpressionMatch &) { return authorizePage(*s, r); });
    server.open("POST", DemoServer::api(QStringLiteral("/auth/token")),
                [s](const RecordedRequest &r, const QRegularExpressionMatch &) { return token(*s, r); });
    // Signing out never fails: the session may already be gone.
    server.open("POST", DemoServer::api(QStringLiteral("/auth/logout")), [s](const RecordedRequest &r, const QRegularExpressionMatch &) {
        // The refresh token in the body is tried first. Only when that revokes nothing is the
        // access token from the header used, with the 7 characters of "Bearer " cut off. Whether
        // the second attempt finds a session makes no difference to the answer.
        const QByteArray authorization = r.header("Authorization");
        if (!s->sessions().revoke(DemoServer::text(DemoServer::body(r), "refresh_token")) && authorization.startsWith("Bearer "))
            s->sessions().revoke(QString::fromLatin1(authorization.mid(7)));
        return DemoServer::ok(json::object{});
    });

    server.authorized("GET", DemoServer::api(QStringLiteral("/auth/sessions")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // The access token of this very request; the session holding the same
                          // token is marked "is_current" below.
                          const QString current = QString::fromLatin1(r.header("Authorization").mid(7));
                          json::array list;
                          for (const IssuedSession *session : s->sessions().sessionsOf(user.id))
                              list.push_back(json::object{{"id", session->id},
                                                          {"device_id", jsonText(session->deviceId)},
                                                          {"device_name", jsonText(session->deviceName)},
                                                          {"created_at", jsonText(apiTime(session->createdAt))},
                                                          {"last_seen_at", jsonText(apiTime(session->lastSeenAt))},
                                                          {"is_current", session->accessToken == current}});
                          return DemoServer::ok(std::move(list));
                      });
    // The pattern admits no 0 and no leading zero. Digits too long for a 64-bit number convert to
    // 0 in the handler.
    server.authorized("DELETE", DemoServer::api(QStringLiteral("/auth/sessions/([1-9][0-9]*)")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &m) {
                          // The user's id goes along with the session id, and 404 is answered when
                          // nothing was revoked.
                          if (!s->sessions().revokeById(user.id, m.captured(1).toLongLong()))
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy phiên đăng nhập."));
                          return DemoServer::ok(json::object{});
                      });
}

} // namespace vudar::testing::demo
