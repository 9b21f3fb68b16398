// The officers' labour contracts of the company ERP's management area, 10 a page: officer 101
// has 23 (the third of them with nothing but an empty type), 102 none, 103 two it may only read,
// every other officer one. A creation must name the record's contract revision (which the
// officer record's own changes move, not its contracts) and is stored once per submission nonce;
// a repeated nonce is answered as a replay.
//
// POST /__control/management with {"break": RULE, "count": N, "status": S} makes the next N
// answers break one rule: "contracts-page" (another page is echoed), "contracts-more" (has_more
// is no boolean), "contracts-repeat" (a contract id repeats), "contracts-type" (a contract type
// is no text), "contracts-id" (a contract of id 0), "contract-detail-other" (the detail names
// another contract), "contract-right" (the record no longer grants adding), "contract-view"
// (nor reading), "contract-revision" (the record's contract revision moved), "contract-lost"
// (a creation is stored, then answered 500), "contract-unconfirmed" (created false),
// "contract-status" (a creation answered with status S, not stored), "finance-status" (a
// financial save answered with status S), "finance-echo" (a financial save answered without
// what was sent). Other rules are the other management areas'.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>
#include <QSet>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Both the slice of items and has_more are worked out from this number, so they stay in step when
// it changes.
constexpr int kPerPage = 10;

// The control route matches on this set. A rule that has a breaks() call here but no entry in the
// set is passed over by that route and never armed, so a new rule needs both.
const QSet<QString> &ownRules()
{
    static const QSet<QString> rules{
        QStringLiteral("contracts-page"),   QStringLiteral("contracts-more"),        QStringLiteral("contracts-repeat"),
        QStringLiteral("contracts-type"),   QStringLiteral("contracts-id"),          QStringLiteral("contract-detail-other"),
        QStringLiteral("contract-right"),   QStringLiteral("contract-view"),         QStringLiteral("contract-revision"),
        QStringLiteral("contract-lost"),    QStringLiteral("contract-unconfirmed"),  QStringLiteral("contract-status"),
        QStringLiteral("finance-status"),   QStringLiteral("finance-echo")};
    return rules;
}

// fields holds what an answer shows except the id, which contractJson() adds. A key left out here
// is left out of the answer too, not sent as null.
struct Contract {
    qint64 id = 0;
    json::object fields;
};

struct Officer {
    std::vector<Contract> contracts;
    bool mayCreate = true;
    // Goes into revisionOf(). Storing a contract does not touch it, so several creations in a row
    // may name the same revision.
    qint64 version = 1;
    // Kept per officer: one nonce sent for two officers counts as two submissions.
    QSet<QString> nonces;
};

// One State is shared by the contract routes, the finance route, the control route and the
// returned function. It holds a single rule, so arming a new one drops whatever was left of the
// last.
struct State {
    std::map<qint64, Officer> officers;
    // Ids run on across all officers. seed() gives 7001 to 7023 to officer 101 and 7024 and 7025
    // to 103, so the first other officer asked for gets 7026.
    qint64 nextId = 7001;
    QString rule;
    int count = 0;
    int status = 500;

    // Asking spends the rule: with count 2, two matching calls return true and the third false.
    // Call it once per answer, and only where the answer can really be broken; a call for another
    // rule's name costs nothing.
    bool breaks(const char *name)
    {
        if (count <= 0 || rule != QLatin1StringView(name))
            return false;
        --count;
        return true;
    }
    // The same test without spending. The finance route's matcher needs it because it runs ahead
    // of the handler: with count 1, a breaks() there would leave nothing for the handler to find.
    bool pending(const char *name) const { return count > 0 && rule == QLatin1StringView(name); }
    // Finds the officer or makes it on first sight with one ended trial contract, so even a read
    // can add an entry and use up an id. No officer id is answered as unknown. The reference stays
    // valid while others are added, as std::map does not move its elements.
    Officer &officer(qint64 id)
    {
        auto it = officers.find(id);
        if (it == officers.end()) {
            Officer o;
            o.contracts.push_back(Contract{nextId++, json::object{{"contract_type", "Hợp đồng thử việc"},
                                                                    {"contract_no", "TV-" + std::to_string(id)},
                                                                    {"effective_date", "2026-11-01"},
                                                                    {"expiry_date", "2026-12-31"},
                                                                    {"status", "Đã kết thúc"}}});
            it = officers.emplace(id, std::move(o)).first;
        }
        return it->second;
    }
};

// Hashing id and version together gives a text that stays the same until the version moves, and
// that differs between two officers at the same version.
std::string revisionOf(qint64 id, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("officer-contracts-%1#%2").arg(id).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::shared_ptr<State> seed()
{
    auto s = std::make_shared<State>();
    Officer &mai = s->officers[101];
    const char *const types[] = {"Hợp đồng lao động xác định thời hạn", "Hợp đồng lao động không xác định thời hạn",
                                 "Phụ lục điều chỉnh lương"};
    // Dates run backwards as ids grow: i = 0 is HĐLĐ-2026/001 from 2026-01-01, i = 22 is
    // HĐLĐ-2021/023 from 2021-11-01. Lists go by the order of storing, so page 1 opens with id
    // 7023, the one from 2021.
    for (int i = 0; i < 23; ++i) {
        json::object fields{{"contract_type", i == 2 ? "" : types[i % 3]}};
        // For i = 2 the other keys are not written at all, which gives clients a contract with an
        // id and an empty type alone.
        if (i != 2) {
            const int year = 2026 - i / 4;
            fields["contract_no"] = QStringLiteral("HĐLĐ-%1/%2").arg(year).arg(i + 1, 3, 10, QLatin1Char('0')).toStdString();
            fields["effective_date"] = QStringLiteral("%1-%2-01").arg(year).arg(1 + i % 12, 2, 10, QLatin1Char('0')).toStdString();
            // i % 3 == 1 picks the contract type without a fixed term, which has no expiry date.
            if (i % 3 != 1)
                fields["expiry_date"] = QStringLiteral("%1-%2-28").arg(year + 1).arg(1 + i % 12, 2, 10, QLatin1Char('0')).toStdString();
            fields["status"] = i == 0 ? "Đang hiệu lực" : "Đã kết thúc";
        }
        mai.contracts.push_back(Contract{s->nextId++, std::move(fields)});
    }
    // The empty entry has to be stored: without it officer() would make a contract for 102 on
    // first sight.
    s->officers[102] = Officer{};
    Officer &trang = s->officers[103];
    // Read in two places: the record's permission to add turns false, and a creation sent all the
    // same is answered 403.
    trang.mayCreate = false;
    trang.contracts.push_back(Contract{s->nextId++, json::object{{"contract_type", "Hợp đồng cộng tác viên"}, {"contract_no", "CTV-0103"},
                                                                 {"effective_date", "2026-06-01"}, {"status", "Đang hiệu lực"}}});
    trang.contracts.push_back(Contract{s->nextId++, json::object{{"contract_type", "Hợp đồng thử việc"}, {"effective_date", "2026-04-01"},
                                                                 {"expiry_date", "2026-05-31"}}});
    return s;
}

// Gives nothing when the header is empty or no whole number; answer() then leaves
// management_branch_id out.
std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Response answer(const RecordedRequest &r, json::object data, int status = 200)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = *branch;
    Response out = Response::json(body);
    out.status = status;
    return out;
}

json::object contractJson(const Contract &c)
{
    // Works on a copy, so the rules that spoil an id or a type change one answer and not the
    // stored contract.
    json::object out = c.fields;
    out["id"] = c.id;
    return out;
}

void installContractRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    const QString officers = QStringLiteral("/management/officers/([0-9]+)/contracts");
    server.authorized("GET", DemoServer::erp(officers), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
        const Officer &o = state->officer(m.captured(1).toLongLong());
        // toInt() gives 0 for a missing or unreadable page, which becomes page 1, as do negative
        // numbers.
        const qint64 page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
        // The newest first.
        json::array items;
        const qint64 total = qint64(o.contracts.size());
        // With 23 contracts, page 3 takes i = 20 to 22, which are indexes 2, 1 and 0, the ids
        // 7003, 7002 and 7001. Page 4 would start at 30, past the end, and comes back empty.
        for (qint64 i = (page - 1) * kPerPage; i < std::min(total, page * kPerPage); ++i)
            items.push_back(contractJson(o.contracts[size_t(total - 1 - i)]));
        // The test for items comes first so that an empty page does not spend the rule: it stays
        // armed until a page with something to spoil is asked for. A full page grows to 11 items.
        if (!items.empty() && state->breaks("contracts-repeat"))
            items.push_back(items.front());
        if (!items.empty() && state->breaks("contracts-type"))
            items.back().as_object()["contract_type"] = 7;
        if (!items.empty() && state->breaks("contracts-id"))
            items.back().as_object()["id"] = 0;
        json::object data{{"items", std::move(items)}, {"page", state->breaks("contracts-page") ? page + 1 : page}};
        if (state->breaks("contracts-more"))
            data["has_more"] = "yes";
        else
            data["has_more"] = page * kPerPage < total;
        return answer(r, std::move(data));
    });
    server.authorized("GET", DemoServer::erp(officers + QStringLiteral("/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          // Only this officer's contracts are searched, so the id of another
                          // officer's contract is answered 404.
                          const Officer &o = state->officer(m.captured(1).toLongLong());
                          for (const Contract &c : o.contracts) {
                              if (c.id != m.captured(2).toLongLong())
                                  continue;
                              json::object data = contractJson(c);
                              if (state->breaks("contract-detail-other"))
                                  data["id"] = c.id + 1;
                              return answer(r, std::move(data));
                          }
                          return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hợp đồng lao động."));
                      });
    server.authorized("POST", DemoServer::erp(officers), [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
        Officer &o = state->officer(m.captured(1).toLongLong());
        if (!o.mayCreate)
            return DemoServer::failure(403, "forbidden", QStringLiteral("Tài khoản chưa có quyền thêm hợp đồng lao động."));
        // Refused before the body is read: neither contract nor nonce is kept, and the same
        // submission can be sent again.
        if (state->breaks("contract-status"))
            return DemoServer::failure(state->status, "refused", QStringLiteral("ERP từ chối hợp đồng lao động (%1).").arg(state->status));
        const json::object body = DemoServer::body(r);
        const QString nonce = DemoServer::text(body, "submission_nonce");
        // Checked ahead of the revision, so a repeat is answered as a replay even if the officer's
        // revision has moved in between.
        if (o.nonces.contains(nonce))
            return answer(r, json::object{{"created", true}, {"replayed", true}});
        if (DemoServer::text(body, "expected_revision") != QString::fromStdString(revisionOf(m.captured(1).toLongLong(), o.version)))
            return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ nhân sự đã thay đổi."));
        if (DemoServer::text(body, "contract_type").trimmed().isEmpty())
            return DemoServer::failure(422, "invalid", QStringLiteral("Loại hợp đồng chưa hợp lệ."));
        // Only these keys are taken over, with the values as sent; others in the body are dropped.
        // The status arrives as contract_status but is stored as status, the name the reading
        // routes use.
        json::object fields;
        for (const char *key : {"contract_type", "contract_no", "effective_date", "expiry_date"}) {
            if (body.contains(key))
                fields[key] = body.at(key);
        }
        if (body.contains("contract_status"))
            fields["status"] = body.at("contract_status");
        // Contract and nonce are stored before the two rules below are asked. After a
        // "contract-lost" answer the client can therefore repeat its nonce and is told of a
        // replay, with no second contract made. The refusals above store no nonce, so a corrected
        // form may keep its own.
        o.contracts.push_back(Contract{state->nextId++, std::move(fields)});
        o.nonces.insert(nonce);
        if (state->breaks("contract-lost"))
            return DemoServer::failure(500, "lost", QStringLiteral("Máy chủ ERP đang bận."));
        return answer(r, json::object{{"created", !state->breaks("contract-unconfirmed")}, {"replayed", false}}, 201);
    });
}

// Broken financial saves; a save breaking no rule falls through to the management area's own.
void installFinanceRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized(
        "PATCH", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/financial-profile")),
        [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            if (state->breaks("finance-status"))
                return DemoServer::failure(state->status, "refused", QStringLiteral("ERP từ chối hồ sơ tài chính (%1).").arg(state->status));
            // Called only to use up one count. The matcher below let the request in for one of two
            // rules, and the first was ruled out just above.
            state->breaks("finance-echo");
            const json::object body = DemoServer::body(r);
            // Nothing is stored. The sent fingerprint comes back unchanged as the new revision,
            // beside a fixed bank name.
            return answer(r, json::object{{"id", m.captured(1).toLongLong()},
                                          {"permissions", json::object{{"can_view_officer_financial_profile", true},
                                                                       {"can_edit_officer_financial_profile", true}}},
                                          {"financial_revision", body.contains("expected_fingerprint") ? body.at("expected_fingerprint") : nullptr},
                                          {"officer_financial_profile", json::object{{"bank_name", "Ngân hàng khác"}}}});
        },
        [state](const RecordedRequest &) { return state->pending("finance-status") || state->pending("finance-echo"); });
}

} // namespace

std::function<void(boost::json::object &record, qint64 officerId)> installManagementOfficerContractRoutes(DemoServer &server)
{
    auto state = seed();
    installContractRoutes(server, state);
    installFinanceRoutes(server, state);
    server.open(
        "POST", QStringLiteral("/__control/management"),
        [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
            const json::object body = DemoServer::body(r);
            // Replaces the armed rule here and nothing else; a rule outside ownRules() does not
            // come this way and leaves this one armed.
            state->rule = DemoServer::text(body, "break");
            const json::value *count = body.if_contains("count");
            // A missing or non-integer count means one answer. A count of 0 disarms the rule.
            state->count = count && count->is_int64() ? int(count->get_int64()) : 1;
            const json::value *status = body.if_contains("status");
            state->status = status && status->is_int64() ? int(status->get_int64()) : 500;
            return DemoServer::ok(json::object{{"break", state->rule.toStdString()}, {"count", state->count}});
        },
        [](const RecordedRequest &r) { return ownRules().contains(DemoServer::text(DemoServer::body(r), "break")); });
    return [state](json::object &record, qint64 officerId) {
        // The record must already have its permissions object: as_object() does not turn a missing
        // value into one.
        json::object &permissions = record["permissions"].as_object();
        Officer &o = state->officer(officerId);
        const bool view = !state->breaks("contract-view");
        permissions["can_view_officer_contracts"] = view;
        // Evaluated left to right, so "contract-right" is spent only on a record that would
        // otherwise grant adding; reading officer 103 leaves it armed.
        permissions["can_create_officer_contract"] = view && o.mayCreate && !state->breaks("contract-right");
        // Only the answer moves on, the stored version stays. A creation that names this revision
        // is answered 409, until the record is read again.
        record["officer_contract_revision"] = revisionOf(officerId, state->breaks("contract-revision") ? o.version + 1 : o.version);
    };
}

} // namespace vudar::testing::demo
