// Customers' recruitment needs in the company ERP's management area: a company's needs a page at a
// time (sliced by `page` and `limit`), one need, its creation, its edit while it is a draft and its
// pause. A creation resent with the same "client_request_id" is answered with the need it made and
// stores nothing twice. Company 201 has one editable draft among published needs; company 202 has
// enough needs for two pages.
//
// The rules broken on demand (POST /__control/management) that these answers honour: "branch",
// "id", "version", "limit" (a page claims 1 a page), "conflict" (409), "forbidden" (403), "invalid"
// (a creation or an edit answers 422), "unavailable" (a creation answers 503 and stores nothing),
// "lose" (a creation or an edit is stored but its answer is cut off).

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Both needRecord() and take() walk this list, so a key added here is accepted in writes and sent
// in answers at once. Only the title is mandatory.
const char *const kTextKeys[] = {"title", "location", "salary", "shift_time", "description", "requirements", "benefits"};

// A text missing from fields or an absent quantity is answered as null. The draft flag decides
// whether the need can be changed, and the version feeds the fingerprint a write has to send back.
struct Need {
    qint64 id = 0;
    qint64 companyId = 0;
    std::map<std::string, QString> fields;
    QString status = QStringLiteral("Đang tuyển");
    std::optional<qint64> quantity;
    bool draft = false;
    qint64 version = 1;
};

struct Needs {
    std::vector<Need> items;
    // The need each creation request made.
    std::map<QString, qint64> created;
    // Starts above the seeded ids, which end at 431, so a new need does not collide with one of
    // them.
    qint64 nextId = 1400;
};

Need sampleNeed(qint64 id, qint64 company, const QString &title, const QString &location, const QString &status,
                std::optional<qint64> quantity, bool draft)
{
    Need n{id, company, {}, status, quantity, draft, 1};
    n.fields = {{"title", title},
                {"location", location},
                {"salary", QStringLiteral("8.000.000 - 10.000.000 đ")},
                {"shift_time", QStringLiteral("Ca ngày 8:00 - 17:00")},
                {"description", QStringLiteral("Làm việc theo dây chuyền, được đào tạo khi nhận việc.")},
                {"benefits", QStringLiteral("Cơm ca, xe đưa đón, thưởng chuyên cần.")}};
    return n;
}

std::shared_ptr<Needs> seed()
{
    auto s = std::make_shared<Needs>();
    s->items.push_back(sampleNeed(401, 201, QStringLiteral("Công nhân lắp ráp điện tử"), QStringLiteral("KCN VSIP 1"),
                                  QStringLiteral("Đang tuyển"), 40, true));
    s->items.push_back(sampleNeed(402, 201, QStringLiteral("Nhân viên kho"), QStringLiteral("Kho Sóng Thần"),
                                  QStringLiteral("Tạm dừng"), 5, false));
    s->items.push_back(sampleNeed(403, 202, QStringLiteral("Thợ may công nghiệp"), QStringLiteral("Tân Uyên"),
                                  QStringLiteral("Đang tuyển"), 25, false));
    // With need 403 these make 23 for company 202, so a limit of 20 gives pages of 20 and 3. Index
    // 0 is open and asks for 10 people; index 11, need 421, is both filled and without a quantity.
    for (int i = 0; i < 22; ++i) {
        s->items.push_back(sampleNeed(410 + i, 202, QStringLiteral("Công nhân chuyền may %1").arg(i + 1), QStringLiteral("KCN Nam Tân Uyên"),
                                      i % 3 == 2 ? QStringLiteral("Đã đủ người") : QStringLiteral("Đang tuyển"),
                                      i % 4 == 3 ? std::nullopt : std::optional<qint64>(10 + i), false));
    }
    return s;
}

// The version is passed apart from the need so that needRecord() can produce an outdated
// fingerprint while the write check uses the real one. Need 401 starts with the hash of need401#1.
std::string fingerprint(const Need &n, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("need%1#%2").arg(n.id).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

json::object needRecord(const ManagementShared &area, const Need &n)
{
    // The version rule sends the fingerprint of the version before, for example of need401#0, so
    // an edit that returns it gets 409. The id rule below changes only the id sent; the
    // fingerprint keeps the real one.
    const qint64 version = area.breaks("version") ? n.version - 1 : n.version;
    json::object out{{"id", area.breaks("id") ? n.id + 1 : n.id}, {"company_id", n.companyId}, {"status", n.status.toStdString()}};
    for (const char *key : kTextKeys) {
        const auto it = n.fields.find(key);
        out[key] = it == n.fields.end() || it->second.isEmpty() ? json::value(nullptr) : json::value(it->second.toStdString());
    }
    out["quantity"] = n.quantity ? json::value(*n.quantity) : json::value(nullptr);
    out["review_status"] = n.draft ? "draft" : "published";
    out["is_visible"] = !n.draft;
    out["published_at"] = n.draft ? json::value(nullptr) : json::value("2026-12-01T08:00:00Z");
    out["expected_fingerprint"] = fingerprint(n, version);
    out["can_edit"] = true;
    out["can_change_status"] = true;
    return out;
}

// Accepts a JSON integer or a string holding one: 40 and "40" both give 40. Null, an empty string,
// "abc" and 12.5 give no quantity.
std::optional<qint64> quantityOf(const json::object &body)
{
    const json::value *v = body.if_contains("quantity");
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    bool ok = false;
    const qint64 parsed = v->is_string() ? QString::fromStdString(std::string(v->get_string())).toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// The body's values, or why they are refused.
std::optional<QString> take(Need &n, const json::object &body)
{
    // Only strings overwrite a text, so a key that is absent or null keeps the stored value. The
    // need is changed even when a refusal follows, so callers pass one that is not stored yet.
    for (const char *key : kTextKeys) {
        if (const json::value *v = body.if_contains(key); v && v->is_string())
            n.fields[key] = QString::fromStdString(std::string(v->get_string()));
    }
    // Checked after the merge: an edit without a title passes on the stored one, while a creation
    // without one is refused. A title of spaces counts as empty.
    if (n.fields[std::string("title")].trimmed().isEmpty())
        return QStringLiteral("Tiêu đề nhu cầu là bắt buộc.");
    // Unlike the texts, the quantity is replaced on each call, so a body without it leaves the
    // need with none.
    n.quantity = quantityOf(body);
    if (const json::value *status = body.if_contains("status"); status && status->is_string())
        n.status = QString::fromStdString(std::string(status->get_string()));
    return std::nullopt;
}

std::optional<Response> refusedWrite(const ManagementShared &area)
{
    if (area.breaks("conflict"))
        return DemoServer::failure(409, "stale", QStringLiteral("Nhu cầu đã thay đổi. Hãy tải lại."));
    if (area.breaks("forbidden"))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không còn quyền sửa nhu cầu này."));
    if (area.breaks("invalid"))
        return DemoServer::failure(422, "invalid", QStringLiteral("Tiêu đề nhu cầu đã tồn tại."));
    return std::nullopt;
}

// Takes the finished answer, so by the time it is dropped the write is already stored and only the
// client's knowledge of it is lost.
Response delivered(const ManagementShared &area, Response response)
{
    if (area.breaks("lose"))
        return Response::drop(Fault::DropAfterBody);
    return response;
}

} // namespace

void installManagementOrganizationRoutes(DemoServer &server, const ManagementShared &area)
{
    auto state = seed();
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/recruitment-needs")),
                      [state, area](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const qint64 company = m.captured(1).toLongLong();
                          const qint64 page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          const qint64 asked = r.queryValue(QStringLiteral("limit")).toInt();
                          // No limit, zero or a negative one means 20, and 500 is cut to 100.
                          const qint64 limit = asked > 0 ? std::min<qint64>(asked, 100) : 20;
                          json::array items;
                          qint64 total = 0;
                          for (const Need &n : state->items) {
                              if (n.companyId != company)
                                  continue;
                              // Here total is also the position among this company's needs: page 2
                              // at 20 takes positions 20 to 39. The count goes on past the page,
                              // because the answer carries the full total.
                              if (total >= (page - 1) * limit && total < page * limit)
                                  items.push_back(needRecord(area, n));
                              ++total;
                          }
                          return area.answer(r,
                                             json::object{{"company_id", company}, {"items", std::move(items)}, {"page", page},
                                                          {"limit", area.breaks("limit") ? 1 : limit}, {"total", total},
                                                          {"can_create", true}},
                                             200);
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/recruitment-needs")),
                      [state, area](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const qint64 company = m.captured(1).toLongLong();
                          const json::object body = DemoServer::body(r);
                          const QString request = DemoServer::text(body, "client_request_id");
                          if (request.isEmpty())
                              return DemoServer::failure(422, "invalid", QStringLiteral("Thiếu mã yêu cầu."));
                          // Looked up before the refusals, so a client that lost the first answer
                          // gets its need back even while a refusal is armed. The need is sent as
                          // it is now, with 200 instead of 201, and the resent values are ignored.
                          if (const auto made = state->created.find(request); made != state->created.end()) {
                              for (const Need &n : state->items) {
                                  if (n.id == made->second)
                                      return delivered(area, area.answer(r, needRecord(area, n), 200));
                              }
                          }
                          if (std::optional<Response> refusal = refusedWrite(area))
                              return *refusal;
                          if (area.breaks("unavailable"))
                              return DemoServer::failure(503, "unavailable", QStringLiteral("Máy chủ đang bận."));
                          // The id is spent even if take() refuses the body: a first creation
                          // without a title uses 1400 and the next need becomes 1401.
                          Need n{state->nextId++, company, {}, QStringLiteral("Đang tuyển"), std::nullopt, true, 1};
                          if (const std::optional<QString> why = take(n, body))
                              return DemoServer::failure(422, "invalid", *why);
                          state->items.push_back(n);
                          // Recorded only on success, so a request id whose creation was refused
                          // can be used again with corrected values.
                          state->created[request] = n.id;
                          return delivered(area, area.answer(r, needRecord(area, n), 201));
                      });
    const QString item = DemoServer::erp(QStringLiteral("/management/companies/([0-9]+)/recruitment-needs/([0-9]+)"));
    // One handler serves the three methods because they share the lookup. The company has to match
    // too, so need 401 under company 202 is a 404.
    for (const char *method : {"GET", "PATCH", "DELETE"}) {
        server.authorized(method, item, [state, area](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            const qint64 company = m.captured(1).toLongLong();
            const qint64 id = m.captured(2).toLongLong();
            const json::object body = DemoServer::body(r);
            for (Need &n : state->items) {
                if (n.id != id || n.companyId != company)
                    continue;
                if (r.method == "GET")
                    return area.answer(r, needRecord(area, n), 200);
                if (std::optional<Response> refusal = refusedWrite(area))
                    return *refusal;
                // A published need and an outdated fingerprint get the same 409. The fingerprint
                // is worked out from the stored version, whatever rule bent the one that was sent.
                if (!n.draft || DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(fingerprint(n, n.version)))
                    return DemoServer::failure(409, "stale", QStringLiteral("Nhu cầu đã thay đổi."));
                // Edited as a copy, because take() changes its argument before it may refuse; the
                // stored need is replaced only once the checks have passed.
                Need changed = n;
                // A pause changes only the status and the version. The need stays in the list and
                // stays a draft, so it can still be edited.
                if (r.method == "DELETE") {
                    changed.status = QStringLiteral("Tạm dừng");
                } else if (const std::optional<QString> why = take(changed, body)) {
                    return DemoServer::failure(422, "invalid", *why);
                }
                ++changed.version;
                n = changed;
                return delivered(area, area.answer(r, needRecord(area, n), 200));
            }
            return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy nhu cầu."));
        });
    }
}

} // namespace vudar::testing::demo
