// The officers' login identifiers (username, login e-mail, login phone) and identity-card data
// (number, issue date, issue place) of the company ERP's management area. Officer 101 has every
// identifier and a card with a number, date and place; 102 an old malformed e-mail and a card
// with a date-time issue date; 103 a stored issue date no client can read; the others only a
// username and an empty card. The login writes ask for the demo password "123456".
//
// POST /__control/management with {"break": RULE, "count": N} makes the next N answers break one
// rule: "login-identity-version" (a change keeps the old version), "login-identity-echo" (the
// answer names another phone), "login-identity-account" (another account), "login-identity-lost"
// (500 after storing), "login-identity-dropped" (the connection closed after storing, no answer),
// "card-identity-unconfirmed" (the answer has no editable card data), "card-identity-other"
// (another officer's record), "card-identity-lost" and "card-identity-dropped" (as above), and
// "login-identity-status-NNN" or "card-identity-status-NNN" (status NNN, nothing stored; 401 with
// the wrong-password code for "login-identity-status-401-password").

#include "support/fake_server/routes.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// accountId 0 marks a login whose account and username overlay() has yet to take from the shared
// record. An empty e-mail or phone means there is none.
struct Login {
    qint64 accountId = 0;
    qint64 version = 1;
    QString username;
    QString email;
    QString phone;
};

// The issue date is kept as text, not as a date, so that forms a client cannot read can be stored
// and sent out.
struct Card {
    qint64 version = 1;
    QString number;
    QString issueDate;
    QString issuePlace;
};

// Both maps are read with operator[], so an officer without a seeded entry gets a blank login or
// card at version 1 when first asked for.
struct State {
    std::map<qint64, Login> logins;
    std::map<qint64, Card> cards;
    QString rule;
    int count = 0;

    // True at most count times for the armed rule, each time using one up. Calls for other names
    // leave the count alone, so a handler can try its rules one after another.
    bool breaks(const QString &name)
    {
        if (count <= 0 || rule != name)
            return false;
        --count;
        return true;
    }
    // The status a "…-status-NNN" rule asks for, used up as it is read.
    std::optional<int> brokenStatus(const QString &prefix, bool *password = nullptr)
    {
        // "login-identity-status-401-password" splits into "login-identity", "401" and
        // "-password". The anchors demand exactly three digits, so a longer number matches
        // nothing.
        static const QRegularExpression pattern(QStringLiteral("^([a-z]+-identity)-status-([0-9]{3})(-password)?$"));
        const QRegularExpressionMatch m = pattern.match(rule);
        // The prefix is compared before the count goes down, so a card rule is not spent by a
        // login change, nor the other way round.
        if (count <= 0 || !m.hasMatch() || m.captured(1) != prefix)
            return std::nullopt;
        --count;
        // Written only on a match; the caller has to start it at false.
        if (password)
            *password = !m.captured(3).isEmpty();
        return m.captured(2).toInt();
    }
};

// The card's counterpart of the login's version number: clients get this text as metadata_revision
// and must send it back as expected_fingerprint. Moving the version by one makes the earlier text
// stale.
std::string cardStamp(qint64 id, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("card%1#%2").arg(id).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Empty text in the state stands for "none" and goes out as null, so clients never see an empty
// string for these fields.
json::value textOrNull(const QString &value)
{
    return value.isEmpty() ? json::value(nullptr) : json::value(json::string(value.toStdString()));
}

std::shared_ptr<State> seed()
{
    auto s = std::make_shared<State>();
    // Account id 0 and the empty username are filled by overlay() at first sight. Officer 103 has
    // a card here but no login entry, so its e-mail and phone start out as null.
    s->logins[101] = Login{0, 1, {}, QStringLiteral("mai.tran@vudar.vn"), QStringLiteral("+84901234567")};
    s->logins[102] = Login{0, 1, {}, QStringLiteral("hung@cu"), {}};
    s->cards[101] = Card{1, QStringLiteral("079190001234"), QStringLiteral("2019-03-12"), QStringLiteral("Cục Cảnh sát QLHC về TTXH")};
    s->cards[102] = Card{1, QStringLiteral("031234567"), QStringLiteral("2021-07-01T00:00:00Z"), QStringLiteral("Công an TP. Hải Phòng")};
    s->cards[103] = Card{1, QStringLiteral("001098005678"), QStringLiteral("12/03/2019"), QStringLiteral("Cục Cảnh sát QLHC về TTXH")};
    return s;
}

// Keeps the length and the last four digits: "031234567" becomes "*****4567" and "079190001234"
// becomes "********1234". Any other length gives an empty text, which overlay() takes as no
// number.
QString masked(const QString &number)
{
    if (number.size() != 9 && number.size() != 12)
        return {};
    return QString(number.size() == 9 ? 5 : 8, u'*') + number.right(4);
}

// Writes the officer's identifiers and card data over its shared record.
void overlay(State &state, qint64 id, json::object &record)
{
    Login &l = state.logins[id];
    // Runs once for an officer, after which this state is the source: later changes to the account
    // block of the shared record are written over.
    if (l.accountId == 0) {
        // First sight of this officer: its account and username as the shared record has them.
        const json::value *shared = record.if_contains("officer_account_identity");
        const json::object none;
        const json::object &block = shared && shared->is_object() ? shared->get_object() : none;
        // Without a usable account block, officer 104 would get account 604 and the username
        // "officer104".
        l.accountId = block.contains("account_id") && block.at("account_id").is_int64() ? block.at("account_id").get_int64() : id + 500;
        l.username = block.contains("username") && block.at("username").is_string()
            ? QString::fromStdString(std::string(block.at("username").get_string()))
            : QStringLiteral("officer%1").arg(id);
    }
    record["officer_account_identity"] = json::object{{"account_id", l.accountId},
                                                      {"expected_version", l.version},
                                                      {"username", l.username.toStdString()},
                                                      {"email", textOrNull(l.email)},
                                                      {"phone", textOrNull(l.phone)}};
    const Card &c = state.cards[id];
    // permissions and officer_identity must already be objects in the record; the account block
    // above is replaced whole and need not exist.
    record["permissions"].as_object()["can_edit_officer_identity_metadata"] = true;
    json::object &identity = record["officer_identity"].as_object();
    identity["metadata_revision"] = cardStamp(id, c.version);
    identity["issue_date"] = textOrNull(c.issueDate);
    identity["issue_place"] = textOrNull(c.issuePlace);
    // The erase matters when the shared record brings a masked number of its own: a card without a
    // number must not show it.
    if (const QString shown = masked(c.number); !shown.isEmpty())
        identity["masked_number"] = shown.toStdString();
    else
        identity.erase("masked_number");
}

bool wrongPassword(const json::object &body)
{
    return DemoServer::text(body, "current_password") != u"123456";
}

// Three outcomes: no key gives nothing, text gives its value even when empty, and any other type
// gives nothing and raises badType. The flag is never lowered here, so one flag can gather the
// result of several calls.
std::optional<QString> textAt(const json::object &body, const char *key, bool *badType)
{
    const json::value *v = body.if_contains(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        *badType = true;
        return std::nullopt;
    }
    return QString::fromStdString(std::string(v->get_string()));
}

} // namespace

// record looks an officer's record up by id, and nothing means 404. The returned function is the
// other half: it writes this state over a record, and it is also what gives a login its account
// id, which the login route compares against.
OfficerRecordOverlay installManagementOfficerIdentityRoutes(DemoServer &server, ManagementShared shared,
                                                            std::function<std::optional<json::object>(qint64 id)> record)
{
    auto state = seed();
    const auto answerWith = [shared](const RecordedRequest &r, json::object data) { return shared.answer(r, std::move(data), 200); };

    server.authorized(
        "PATCH", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/account-identity")),
        [state, record, answerWith](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            const qint64 id = m.captured(1).toLongLong();
            if (!record(id))
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ."));
            bool password = false;
            // Comes before the password check and before any change, so the forced status is
            // answered whatever the body holds. The flag only picks the error code.
            if (const std::optional<int> status = state->brokenStatus(QStringLiteral("login-identity"), &password))
                return DemoServer::failure(*status, password ? "officer_role_password_invalid" : "refused",
                                           QStringLiteral("Yêu cầu bị từ chối."));
            const json::object body = DemoServer::body(r);
            if (wrongPassword(body))
                return DemoServer::failure(401, "officer_role_password_invalid", QStringLiteral("Mật khẩu không đúng."));
            Login &l = state->logins[id];
            const json::value *account = body.if_contains("expected_account_id");
            const json::value *version = body.if_contains("expected_version");
            // Both numbers must be integers and equal to the stored ones. After one stored change
            // the version goes from 1 to 2, and a second request still naming 1 gets 409. Before
            // overlay() has seen the officer, the stored account id is 0 and a real one does not
            // match.
            if (!account || !account->is_int64() || account->get_int64() != l.accountId || !version || !version->is_int64()
                || version->get_int64() != l.version)
                return DemoServer::failure(409, "stale", QStringLiteral("Tài khoản đã thay đổi."));
            bool badType = false;
            const std::optional<QString> username = textAt(body, "username", &badType);
            const std::optional<QString> email = textAt(body, "email", &badType);
            const std::optional<QString> phone = textAt(body, "phone", &badType);
            // A username can be changed but not emptied, while an empty e-mail or phone is
            // accepted and clears it. A request naming none of the three is refused.
            if (badType || (username && username->isEmpty()) || (!username && !email && !phone))
                return DemoServer::failure(422, "invalid", QStringLiteral("Thông tin đăng nhập không hợp lệ."));
            // Compares with the logins known so far, seeded or already seen. The officer's own
            // entry is skipped, so sending an unchanged value is no clash; empty e-mails are left
            // out because many officers may have none. Phones are not compared.
            for (const auto &[other, login] : state->logins) {
                if (other != id && ((username && login.username == *username) || (email && !email->isEmpty() && login.email == *email)))
                    return DemoServer::failure(409, "taken", QStringLiteral("Thông tin đã được dùng."));
            }
            if (username)
                l.username = *username;
            if (email)
                l.email = *email;
            if (phone)
                l.phone = *phone;
            // The new values are already in place here. With the rule armed only the version stays
            // behind, so the answer shows a change under its old number.
            if (!state->breaks(QStringLiteral("login-identity-version")))
                ++l.version;
            // This and the next rule come after storing: the client sees a failure, yet the change
            // holds, and a retry with the old version is answered 409.
            if (state->breaks(QStringLiteral("login-identity-lost")))
                return DemoServer::failure(500, "server_error", QStringLiteral("Lỗi máy chủ."));
            if (state->breaks(QStringLiteral("login-identity-dropped")))
                return Response::drop(Fault::DropAfterBody);
            // Asked for again, since the check at the top ran before the change. The two rules
            // below alter this copy alone; a later read shows the stored phone and account.
            json::object data = *record(id);
            json::object &block = data["officer_account_identity"].as_object();
            if (state->breaks(QStringLiteral("login-identity-echo")))
                block["phone"] = "+84999999999";
            if (state->breaks(QStringLiteral("login-identity-account")))
                block["account_id"] = l.accountId + 1;
            return answerWith(r, std::move(data));
        });

    server.authorized(
        "PATCH", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/identity/metadata")),
        [state, record, answerWith](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            const qint64 id = m.captured(1).toLongLong();
            if (!record(id))
                return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ."));
            // No password flag is passed, so a "-password" ending has no effect on card rules.
            if (const std::optional<int> status = state->brokenStatus(QStringLiteral("card-identity")))
                return DemoServer::failure(*status, "refused", QStringLiteral("Yêu cầu bị từ chối."));
            const json::object body = DemoServer::body(r);
            Card &c = state->cards[id];
            // Tested before the fields are looked at: an outdated stamp is answered 409 even when
            // the values are invalid as well.
            if (DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(cardStamp(id, c.version)))
                return DemoServer::failure(409, "stale", QStringLiteral("Thông tin CCCD đã thay đổi."));
            bool badType = false;
            const std::optional<QString> number = textAt(body, "cccd", &badType);
            const std::optional<QString> date = textAt(body, "cccd_issue_date", &badType);
            const std::optional<QString> place = textAt(body, "cccd_issue_place", &badType);
            // The same two lengths masked() can show. Empty text does not match, so a number can
            // be replaced but not cleared, unlike date and place.
            static const QRegularExpression digits(QStringLiteral("^(?:[0-9]{9}|[0-9]{12})$"));
            // A missing date means no change and an empty one clears it. Otherwise it must read as
            // an ISO date: the form seeded for officer 103, "12/03/2019", would be refused if
            // sent.
            const bool dateValid = !date || date->isEmpty() || QDate::fromString(*date, Qt::ISODate).isValid();
            if (badType || (number && !digits.match(*number).hasMatch()) || !dateValid || (place && place->size() > 255)
                || (!number && !date && !place))
                return DemoServer::failure(422, "invalid", QStringLiteral("Thông tin CCCD không hợp lệ."));
            // Sending "031234567" for officer 101 is refused because 102 holds it, while 102 may
            // send it again. The search ends before the first assignment, so a refused request
            // changes nothing.
            for (const auto &[other, card] : state->cards) {
                if (number && other != id && card.number == *number)
                    return DemoServer::failure(409, "duplicate", QStringLiteral("Số CCCD đã được dùng."));
            }
            if (number)
                c.number = *number;
            if (date)
                c.issueDate = *date;
            if (place)
                c.issuePlace = *place;
            // Moves with each accepted save, even one that repeats the stored values, so the stamp
            // a client holds is good for a single save.
            ++c.version;
            if (state->breaks(QStringLiteral("card-identity-lost")))
                return DemoServer::failure(500, "server_error", QStringLiteral("Lỗi máy chủ."));
            if (state->breaks(QStringLiteral("card-identity-dropped")))
                return Response::drop(Fault::DropAfterBody);
            const bool other = state->breaks(QStringLiteral("card-identity-other"));
            json::object data = *record(other ? id + 1 : id);
            // The save itself has gone through; only the answer withdraws the right to edit.
            if (state->breaks(QStringLiteral("card-identity-unconfirmed")))
                data["permissions"].as_object()["can_edit_officer_identity_metadata"] = false;
            return answerWith(r, std::move(data));
        });

    // Only this area's rules; the others fall through to the management area's control.
    server.open(
        "POST", QStringLiteral("/__control/management"),
        [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
            const json::object body = DemoServer::body(r);
            // This state is separate from that of the other areas, so arming a rule here does not
            // clear one armed there.
            state->rule = DemoServer::text(body, "break");
            const json::value *count = body.if_contains("count");
            state->count = count && count->is_int64() ? int(count->get_int64()) : 1;
            return DemoServer::ok(json::object{{"break", state->rule.toStdString()}, {"count", state->count}});
        },
        [](const RecordedRequest &r) {
            // Matched by prefix, not by a list, because the status rules carry a number. A
            // misspelt rule with the right prefix is therefore accepted and armed, but breaks
            // nothing.
            const QString rule = DemoServer::text(DemoServer::body(r), "break");
            return rule.startsWith(u"login-identity-") || rule.startsWith(u"card-identity-");
        });

    // Holds the same state as the routes, so a record read after a change shows it at once.
    return [state](qint64 id, json::object &data) { overlay(*state, id, data); };
}

} // namespace vudar::testing::demo
