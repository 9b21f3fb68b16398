// Records of every management module with the actions their detail offers, ids 9000 and above:
// one full record a module, and beside it records that each lack one thing an action needs (a
// fingerprint, the edit values, a real "active", a known legal status, the operator side). Their
// writes (status, on/off, delete or hide, the vendor approval) are confirmed as the ERP confirms
// them; the rules "conflict" (409), "forbidden" (403) and "error" (500) of POST
// /__control/management break the next of them, and "gone" (404) and "error" the next read.
// Officers 9103 and 9104 carry the officer blocks; support request 9603 has a long thread that
// the rule "grow" lengthens by one message.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One record and the switches that shape its answer. recordOf() turns it into JSON, the writes
// change it in place, and seed() makes variants by copying one and altering a few fields.
struct Sample {
    QString module;
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString status = QStringLiteral("active");
    // Null when the ERP gives no real boolean.
    json::value active = true;
    // Feeds both guards against a stale write: it is sent as expected_version and hashed into the
    // fingerprint by stamp().
    qint64 version = 1;
    // When false the answer has no expected_fingerprint, and a status write on the record gets a
    // 409 whatever it sends, except in support, which compares versions.
    bool fingerprint = true;
    bool editValues = true;
    // Matters in support records alone: recordOf() gives a true one a single message and a single
    // status choice, and adds no notes or classification.
    bool requester = false;
    // A deleted sample stays in the map, but sampleOf() reports it as absent, so every route here
    // answers 404 for it from then on.
    bool deleted = false;
    // Drops officer_vendor_review from the answer and makes a second approval a 404.
    bool vendorApproved = false;
    // A support request's long thread: this many messages, every third with an attachment, and a
    // note for every tenth; the rule "grow" adds one message before the next read.
    int thread = 0;
    // Merged over the built record last, so a key here wins. The writes store the assignee, the
    // classification and the read cursor here for the next read to show.
    json::object extra;
};

// Shared by all handlers. breaks is empty until installManagementDetailRoutes() sets it, and
// calling an empty std::function throws, so it must be set before a request is handled.
struct DetailState {
    // Handlers hold a plain pointer to a sample while they work; std::map does not move its
    // elements, and none are added after seed().
    std::map<qint64, Sample> samples;
    std::function<bool(const char *)> breaks;
};

// The fingerprint of a record: officer 9101 at version 1 hashes "officers/9101#1". Field values
// are not part of it, so a write that should outdate earlier copies has to raise the version.
std::string stamp(const Sample &s)
{
    return QCryptographicHash::hash((s.module + u'/' + QString::number(s.id) + u'#' + QString::number(s.version)).toUtf8(),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

json::array choices(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    json::array out;
    for (const auto &[label, value] : entries)
        out.push_back(json::object{{"label", label}, {"value", value}});
    return out;
}

json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

json::array statusOptions(const QString &module)
{
    if (module == u"officers")
        return choices({{"Đang làm việc", "active"}, {"Tạm nghỉ", "paused"}, {"Đã nghỉ", "resigned"}});
    if (module == u"companies")
        return choices({{"Đang hợp tác", "active"}, {"Tạm dừng", "paused"}});
    if (module == u"support")
        return choices({{"Mới", "new"}, {"Đang xử lý", "handling"}, {"Hoàn tất", "done"}});
    return choices({{"Hoạt động", "active"}, {"Tạm khóa", "inactive"}});
}

// The module is plain ASCII, while titles and subtitles hold Vietnamese letters and need UTF-8
// decoding; read as Latin-1 they would come out garbled. Everything not set here keeps its
// default: active, version 1, with fingerprint and edit values.
Sample sample(const char *module, qint64 id, const char *title, const char *subtitle)
{
    Sample s;
    s.module = QString::fromLatin1(module);
    s.id = id;
    s.title = QString::fromUtf8(title);
    s.subtitle = QString::fromUtf8(subtitle);
    return s;
}

std::shared_ptr<DetailState> seed()
{
    auto state = std::make_shared<DetailState>();
    // Takes the sample by value, so a template such as company can still be copied and altered
    // after it was added. The id is the key: a variant that kept its template's id would replace
    // it.
    const auto add = [&state](Sample s) { state->samples[s.id] = std::move(s); };

    Sample officer = sample("officers", 9101, "Nguyễn Thu Hà", "Vendor · Công ty Nhân Lực Sao Việt");
    // These two permissions join the five general ones in merged(), giving seven in the answer;
    // listing two here removes none.
    officer.extra = json::object{{"officer_archive_fingerprint", std::string(64, 'c')},
                                 {"officer_vendor_review",
                                  json::object{{"version", 2}, {"requires_password", true},
                                               {"proposed_name", "Nguyễn Thu Hà"}, {"organization_name", "Nhân Lực Sao Việt"}}},
                                 {"permissions", json::object{{"can_view_officer_documents", true},
                                                              {"can_schedule_officer_account_lock", false}}}};
    add(officer);
    // No fields and no vendor review: the profile tab says so.
    Sample bare = sample("officers", 9102, "Lý Minh Khoa", "Chuyên viên tuyển dụng");
    // An array is not merged but put in place of the default, so this empties the two fields
    // recordOf() would send.
    bare.extra = json::object{{"fields", json::array{}}};
    add(bare);
    // Every officer block: a scheduled offboarding, the identity card with a front image and both
    // sides replaceable, the login account with its activity, role, status, password, sessions
    // and login identity, the bank profile, the attendance day and the schedule.
    const std::string account = "officer_account_";
    Sample staff = sample("officers", 9103, "Phạm Quốc Bảo", "Chuyên viên tuyển dụng");
    // The account blocks carry their own expected_version of 4, unrelated to the record's version,
    // which starts at 1 and is what the status write moves. The four fields replace the two
    // default ones, while the permissions are added to the general ones.
    staff.extra = json::object{
        {"fields", json::array{json::object{{"label", "Mã"}, {"value", "NS-0103"}},
                               json::object{{"label", "Loại hồ sơ"}, {"value", "Nhân viên"}},
                               json::object{{"label", "Ngày vào làm"}, {"value", "01/03/2025"}},
                               json::object{{"label", "Chi nhánh"}, {"value", "Hồ Chí Minh"}}}},
        {"officer_attendance_employee_id", 5301},
        {"officer_offboard_account_lock", json::object{{"effective_date", "2027-02-01"}, {"state", "scheduled"}}},
        {"officer_identity",
         json::object{{"masked_number", "********1234"},
                      {"sides", json::array{json::object{{"side", "front"},
                                                         {"download_path", "/api/erp-mobile/v1/management/officers/9103/identity/front"}}}},
                      {"max_image_bytes", 5 * 1024 * 1024},
                      {"side_revisions", json::object{{"front", std::string(64, 'd')}, {"back", std::string(64, 'e')}}},
                      {"metadata_revision", std::string(64, 'f')},
                      {"issue_date", "2020-05-01"},
                      {"issue_place", "Cục Cảnh sát QLHC về TTXH"}}},
        {account + "activity", json::object{{"account_id", 3103}, {"state", "recent"},
                                            {"last_login_at", "2027-01-01T01:15:00Z"}, {"last_activity_at", "2027-01-01T02:45:00Z"}}},
        {account + "role", json::object{{"account_id", 3103}, {"expected_version", 4}, {"role", "recruiter"},
                                        {"roles", choices({{"Chuyên viên tuyển dụng", "recruiter"}, {"Trưởng nhóm", "team_lead"}})}}},
        {account + "status", json::object{{"account_id", 3103}, {"expected_version", 4}, {"active", true}}},
        {account + "password", json::object{{"account_id", 3103}, {"expected_version", 4}, {"force_password_change", true}}},
        {account + "sessions", json::object{{"account_id", 3103}, {"expected_version", 4}}},
        {account + "identity", json::object{{"account_id", 3103}, {"expected_version", 4}, {"username", "baopq"},
                                            {"email", "bao.pham@zoviri.vn"}, {"phone", nullptr}}},
        {"officer_financial_profile", json::object{{"bank_name", "Vietcombank"}, {"bank_account_holder", "PHAM QUOC BAO"},
                                                   {"bank_account_number_masked", "********6789"}}},
        {"permissions", json::object{{"can_view_officer_identity", true}, {"can_replace_officer_identity", true},
                                     {"can_edit_officer_identity_metadata", true}, {"can_view_officer_account_activity", true},
                                     {"can_edit_officer_account_role", true}, {"can_change_officer_account_status", true},
                                     {"can_reset_officer_account_password", true}, {"can_revoke_officer_account_sessions", true},
                                     {"can_edit_officer_account_identity", true}, {"can_view_officer_financial_profile", true},
                                     {"can_manage_officer_attendance_schedule", true}, {"can_view_officer_contracts", true},
                                     {"can_view_officer_documents", true}, {"can_manage_officer_company_assignments", true}}}};
    add(staff);
    // A vendor whose offboarding is applied: no start date, a role with no other choice, an
    // account status the lock hides, an attendance id of 0 and a card with only a back side to add.
    Sample vendor = sample("officers", 9104, "Đỗ Hải Yến", "Cộng tác viên");
    vendor.extra = json::object{
        {"fields", json::array{json::object{{"label", "Mã"}, {"value", "VD-0104"}},
                               json::object{{"label", "Loại hồ sơ"}, {"value", "Vendor"}}}},
        {"officer_attendance_employee_id", 0},
        {"officer_offboard_account_lock", json::object{{"effective_date", "2026-12-15"}, {"state", "locked"}}},
        {"officer_identity", json::object{{"masked_number", "*****4321"}, {"sides", json::array{}}, {"max_image_bytes", 1024 * 1024},
                                          {"side_revisions", json::object{{"back", std::string(64, 'a')}}}}},
        {account + "role", json::object{{"account_id", 3104}, {"expected_version", 2}, {"role", "recruiter"},
                                        {"roles", choices({{"Chuyên viên tuyển dụng", "recruiter"}})}}},
        {account + "status", json::object{{"account_id", 3104}, {"expected_version", 2}, {"active", false}}},
        {"permissions", json::object{{"can_view_officer_identity", true}, {"can_replace_officer_identity", true},
                                     {"can_edit_officer_account_role", true}, {"can_change_officer_account_status", true}}}};
    add(vendor);
    // A vendor known only by its subtitle, with no fields yet.
    Sample newVendor = sample("officers", 9105, "Hồ Minh Tâm", "Vendor");
    newVendor.extra = json::object{{"fields", json::array{}}};
    add(newVendor);

    Sample company = sample("companies", 9201, "Công ty Điện tử Hòa Bình", "KCN Sóng Thần, Bình Dương");
    company.extra = json::object{{"customer_sites_available", true},
                                 {"recruitment_needs_available", true},
                                 {"customer_documents_available", true},
                                 {"logo_download_path", "/api/erp-mobile/v1/management/companies/9201/logo"},
                                 {"permissions", json::object{{"can_set_active", true}, {"can_upload_logo", true}}},
                                 {"max_logo_bytes", 2 * 1024 * 1024}};
    add(company);
    Sample noActive = company;
    noActive.id = 9202;
    noActive.title = QStringLiteral("Công ty May Thành Công");
    // Becomes JSON null: recordOf() still sends the key "active" for a company, but its value is
    // not a boolean.
    noActive.active = nullptr;
    add(noActive);
    Sample noFingerprint = company;
    noFingerprint.id = 9203;
    noFingerprint.title = QStringLiteral("Công ty Gỗ Phú Tân");
    noFingerprint.fingerprint = false;
    add(noFingerprint);

    Sample legal = sample("legal-entities", 9301, "Pháp nhân Zoviri Miền Nam", "MST 0312345678");
    legal.extra = json::object{{"permissions", json::object{{"can_view_legal_documents", true}, {"can_upload_logo", true}}},
                               {"max_logo_bytes", 2 * 1024 * 1024}};
    add(legal);
    Sample archivedLegal = legal;
    archivedLegal.id = 9302;
    archivedLegal.title = QStringLiteral("Pháp nhân Zoviri Miền Bắc");
    // Not among the values statusOptions() offers for this module, which are "active" and
    // "inactive"; 9303 beside it has a status that is.
    archivedLegal.status = QStringLiteral("archived");
    add(archivedLegal);
    Sample inactiveLegal = legal;
    inactiveLegal.id = 9303;
    inactiveLegal.title = QStringLiteral("Pháp nhân Zoviri Miền Trung");
    inactiveLegal.status = QStringLiteral("inactive");
    add(inactiveLegal);

    Sample contract = sample("contracts", 9401, "HĐ-2027-015", "Công ty Điện tử Hòa Bình");
    contract.extra = json::object{{"permissions", json::object{{"can_view_contract_documents", true}}}};
    add(contract);
    Sample noValues = contract;
    noValues.id = 9402;
    noValues.title = QStringLiteral("HĐ-2027-016");
    noValues.editValues = false;
    add(noValues);
    Sample appendix = sample("contract-appendices", 9501, "PL-2027-015-01", "Phụ lục đơn giá");
    appendix.extra = json::object{{"permissions", json::object{{"can_view_contract_documents", true}}}};
    add(appendix);

    Sample support = sample("support", 9601, "Không chấm công được ca đêm", "Chấm công · Cao");
    support.status = QStringLiteral("done");
    support.version = 3;
    // The assignee is a number here and in the assignee write, while the option values are text:
    // 101 goes with "101".
    support.extra = json::object{{"permissions", json::object{{"can_upload_attachment", true}, {"can_assign", true}}},
                                 {"max_attachment_bytes", 8 * 1024 * 1024},
                                 {"assignee_id", 101},
                                 {"assignee_options", choices({{"Trần Thị Mai", "101"}, {"Lê Văn Hùng", "102"}})}};
    add(support);
    Sample requester = support;
    requester.id = 9602;
    requester.title = QStringLiteral("Cần đổi ca làm việc");
    requester.requester = true;
    requester.status = QStringLiteral("handling");
    add(requester);
    Sample longThread = support;
    longThread.id = 9603;
    longThread.title = QStringLiteral("Đối soát chấm công tháng 12");
    longThread.status = QStringLiteral("handling");
    // Gives 300 messages with 100 attachments and 30 notes, the last message dated 15 December.
    longThread.thread = 300;
    add(longThread);
    return state;
}

// Merges one level deep. Where both sides hold an object, its keys are added or overwritten one by
// one, so the general permissions survive; anything else, arrays included, is replaced whole. An
// object nested inside such an object is replaced too.
json::object merged(json::object base, const json::object &extra)
{
    for (const auto &entry : extra) {
        if (entry.value().is_object() && base.contains(entry.key()) && base.at(entry.key()).is_object()) {
            json::object &into = base[entry.key()].as_object();
            for (const auto &inner : entry.value().get_object())
                into[inner.key()] = inner.value();
        } else {
            base[entry.key()] = entry.value();
        }
    }
    return base;
}

// Builds the answer anew on each read, and the order matters: general values, then the module's
// own, then the thread, which overwrites the support conversation, then extra, which overwrites
// any of them, and last the removal of an approved review.
json::object recordOf(const Sample &s)
{
    json::object record{{"id", s.id},
                        {"title", text(s.title)},
                        {"subtitle", text(s.subtitle)},
                        {"status", text(s.status)},
                        {"expected_version", s.version},
                        {"status_options", statusOptions(s.module)},
                        {"fields", json::array{json::object{{"label", "Mã hồ sơ"}, {"value", "ZV-" + std::to_string(s.id)}},
                                               json::object{{"label", "Ghi chú"}, {"value", text(s.subtitle)}}}},
                        {"permissions", json::object{{"can_edit", true}, {"can_delete", true}, {"can_change_status", true},
                                                     {"can_reply", true}, {"can_requester_reply", true}}}};
    if (s.fingerprint)
        record["expected_fingerprint"] = stamp(s);
    if (s.editValues)
        record["edit_values"] = json::object{{"name", text(s.title)}, {"notes", text(s.subtitle)}};
    if (s.module == u"companies")
        record["active"] = s.active;
    if (s.module == u"support") {
        record["support_requester"] = s.requester;
        record["messages"] = json::array{json::object{{"body", "Ca đêm hôm qua không chấm được."},
                                                      {"sender_name", "Trần Thị Mai"},
                                                      {"created_at", "2027-01-01T01:00:00Z"},
                                                      {"is_from_customer", true}}};
        if (s.requester) {
            record["status_options"] = choices({{"Hoàn tất", "done"}});
        } else {
            record["messages"].as_array().push_back(json::object{
                {"body", "Đã kiểm tra máy chấm công, gửi ảnh nhật ký kèm theo."},
                {"sender_name", "Lê Văn Hùng"},
                {"created_at", "2027-01-01T02:30:00Z"},
                {"is_from_customer", false},
                {"read_at", "2027-01-01T03:00:00Z"},
                {"attachment", json::object{{"id", 77}, {"name", "nhat-ky-cham-cong.png"}, {"mime_type", "image/png"},
                                            {"file_size", 20480},
                                            {"download_path", "/api/erp-mobile/v1/management/support/9601/attachments/77"}}}});
            // Equals the number of messages built above. After the read route has run, the 0 it
            // stored in extra takes its place.
            record["support_read_cursor"] = 2;
            record["internal_notes"] = json::array{json::object{
                {"body", "Khách hàng đã báo lỗi này hai lần trong tuần."}, {"sender_name", "Trần Thị Mai"}, {"created_at", "2027-01-01T02:40:00Z"}}};
            record["permissions"].as_object()["can_add_internal_note"] = true;
            // After a classification write extra holds only the category and the priority.
            // merged() lays these over this object, so both option lists and the current version
            // remain in the answer.
            record["support_classification"] = json::object{
                {"category_key", "attendance"}, {"priority", "high"}, {"expected_version", s.version},
                {"categories", choices({{"Chấm công", "attendance"}, {"Lương & thu nhập", "payroll"}})},
                {"priorities", choices({{"Bình thường", "normal"}, {"Cao", "high"}})}};
        }
    }
    if (s.thread > 0) {
        json::array messages;
        json::array notes;
        // Every value is computed from i, so two reads give the same messages, and a thread
        // lengthened by "grow" keeps its old ones and gains one at the end.
        for (int i = 0; i < s.thread; ++i) {
            const bool customer = i % 2 == 0;
            // Twenty messages a day, four an hour from 08:00. For i = 27 the day is 1 + 27 / 20 =
            // 2, the hour 8 + 7 / 4 = 9 and the minutes 3 * 15 = 45, so 2026-12-02T09:45:00Z. The
            // day stays inside December up to 620 messages.
            const std::string minute = QStringLiteral("2026-12-%1T%2:%3:00Z")
                                           .arg(1 + i / 20, 2, 10, QLatin1Char('0'))
                                           .arg(8 + (i % 20) / 4, 2, 10, QLatin1Char('0'))
                                           .arg((i % 4) * 15, 2, 10, QLatin1Char('0'))
                                           .toStdString();
            json::object message{{"body", QStringLiteral("Tin nhắn %1: bảng công ca %2 còn thiếu %3 lượt chấm.")
                                              .arg(i + 1)
                                              .arg(i % 3 + 1)
                                              .arg(i % 7)
                                              .toStdString()},
                                 {"sender_name", customer ? "Trần Thị Mai" : "Lê Văn Hùng"},
                                 {"created_at", minute},
                                 {"is_from_customer", customer}};
            if (!customer)
                message["read_at"] = minute;
            // i = 2 is message 3 and gets attachment 1002, named bang-cong-3.png: the ids count
            // from zero and the names from one.
            if (i % 3 == 2) {
                const std::string path = "/api/erp-mobile/v1/management/support/" + std::to_string(s.id) + "/attachments/"
                    + std::to_string(1000 + i);
                message["attachment"] = json::object{{"id", 1000 + i}, {"name", "bang-cong-" + std::to_string(i + 1) + ".png"},
                                                     {"mime_type", "image/png"}, {"file_size", 20480 + i}, {"download_path", path}};
            }
            messages.push_back(std::move(message));
            if (i % 10 == 9)
                notes.push_back(json::object{{"body", "Ghi chú đối soát " + std::to_string(i / 10 + 1)},
                                             {"sender_name", "Trần Thị Mai"},
                                             {"created_at", minute}});
        }
        record["messages"] = std::move(messages);
        record["internal_notes"] = std::move(notes);
        record["support_read_cursor"] = s.thread;
    }
    record = merged(std::move(record), s.extra);
    // Has to follow the merge: the review block comes from extra, which would put it back.
    if (s.vendorApproved)
        record.erase("officer_vendor_review");
    return record;
}

Response answer(const RecordedRequest &r, json::object data)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    bool ok = false;
    // ok is true only when the header holds a number, so without one the key is left out rather
    // than sent as 0.
    const qint64 branch = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    if (ok)
        body["management_branch_id"] = branch;
    return Response::json(body);
}

// A write the server is told to refuse, or none.
std::optional<Response> refused(const DetailState &state)
{
    // Asked in this order, and the first that applies answers, so the ones after it are not asked.
    // No sample is touched.
    if (state.breaks("conflict"))
        return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."));
    if (state.breaks("forbidden"))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không còn quyền thao tác trên hồ sơ này."));
    if (state.breaks("error"))
        return DemoServer::failure(500, "server_error", QStringLiteral("ERP đang gặp sự cố. Vui lòng thử lại."));
    return std::nullopt;
}

// One answer for every cause: an unknown id, an id under another module, a deleted record, one the
// route does not take, and the rule "gone".
Response notFound()
{
    return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ."));
}

} // namespace

void installManagementDetailRoutes(DemoServer &server, std::function<bool(const char *)> breaks)
{
    auto state = seed();
    state->breaks = std::move(breaks);
    // Both groups are needed: sampleOf() reads the module from capture 1 and the id from capture
    // 2. A group added before or between them would shift those numbers.
    const QString modules = QStringLiteral("(officers|companies|legal-entities|contracts|contract-appendices|support)");
    const QString record = QStringLiteral("/management/") + modules + QStringLiteral("/(9[0-9]{3})");
    // Null when the id is unknown, deleted or asked under the wrong module:
    // /management/companies/9101 finds sample 9101, but that is an officer. The pointer leads into
    // the shared state, so changes made through it last.
    const auto sampleOf = [state](const QRegularExpressionMatch &m) -> Sample * {
        const auto found = state->samples.find(m.captured(2).toLongLong());
        return found == state->samples.end() || found->second.module != m.captured(1) || found->second.deleted ? nullptr
                                                                                                                 : &found->second;
    };
    const auto held = [](const RecordedRequest &r) {
        // True for a path that ends in a record or in one of the four named parts: /9601/read
        // matches, /9601/attachments/77 does not. With no anchor at the start, the prefix before
        // /management does not matter. Built once and kept between calls.
        static const QRegularExpression id(QStringLiteral("/management/[a-z-]+/9[0-9]{3}(?:/status|/assignee|/read|/classification)?$"));
        return id.match(r.path).hasMatch();
    };
    // A write on a record it takes: any other is not found, and a refusal the server was told of
    // comes before anything changes.
    using Write = std::function<Response(const RecordedRequest &, const DemoUser &, Sample &)>;
    // Registers one write with the checks all of them share, so handle runs only on a sample that
    // exists and is accepted, with no refusal due. takes may be left empty, which accepts every
    // sample. The handlers own copies of what they capture; server is used just while registering.
    const auto write = [&server, state, sampleOf, held](const char *method, const QString &path, Write handle,
                                                       std::function<bool(const Sample &)> takes = {}) {
        server.authorized(method, DemoServer::erp(path),
                          [state, sampleOf, handle = std::move(handle), takes = std::move(takes)](
                              const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                              Sample *s = sampleOf(m);
                              // Comes before refused(), so a write on an unknown record answers
                              // 404 without asking the rules. Testing takes first avoids calling
                              // an empty std::function.
                              if (!s || (takes && !takes(*s)))
                                  return notFound();
                              if (std::optional<Response> refusal = refused(*state))
                                  return *refusal;
                              return handle(r, user, *s);
                          },
                          held);
    };

    server.authorized("GET", DemoServer::erp(record),
                      [state, sampleOf](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          Sample *s = sampleOf(m);
                          if (!s || state->breaks("gone"))
                              return notFound();
                          // The thread test comes first, so reading a record without a thread does
                          // not ask for "grow". The message is added before "error" is tested and
                          // stays even when that read ends in a 500.
                          if (s->thread > 0 && state->breaks("grow"))
                              ++s->thread;
                          if (state->breaks("error"))
                              return DemoServer::failure(500, "server_error", QStringLiteral("ERP đang gặp sự cố. Vui lòng thử lại."));
                          return answer(r, recordOf(*s));
                      },
                      held);
    write("PATCH", record + QStringLiteral("/status"), [](const RecordedRequest &r, const DemoUser &, Sample &s) {
        const json::object body = DemoServer::body(r);
        if (s.module == u"support") {
            const json::value *version = body.if_contains("expected_version");
            // A missing, non-integer or different version is stale: 9601 starts at 3, so sending 3
            // succeeds and returns 4, and sending 3 again gets a 409.
            if (!version || !version->is_int64() || version->get_int64() != s.version)
                return DemoServer::failure(409, "stale", QStringLiteral("Yêu cầu đã thay đổi. Hãy tải lại."));
            s.status = DemoServer::text(body, "status");
            ++s.version;
            return answer(r, json::object{{"id", s.id}, {"status", text(s.status)},
                                          {"support_requester", s.requester}, {"expected_version", s.version}});
        }
        // The other modules compare fingerprints instead of version numbers. A sample without one
        // is refused at once; otherwise the stamp of the current version must match.
        if (!s.fingerprint || DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(stamp(s)))
            return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."));
        json::object out{{"id", s.id}};
        // Three forms of the body, tried in turn: "active" for companies, a boolean
        // "desired_status", or else the text "status". The reply names just the field that was
        // set. An "active" sent for an officer is passed over and the next forms are tried.
        if (const json::value *active = body.if_contains("active"); active && s.module == u"companies") {
            s.active = *active;
            out["active"] = *active;
        } else if (const json::value *desired = body.if_contains("desired_status"); desired && desired->is_bool()) {
            s.status = desired->get_bool() ? QStringLiteral("active") : QStringLiteral("inactive");
            out["status"] = text(s.status);
        } else {
            s.status = DemoServer::text(body, "status");
            out["status"] = text(s.status);
        }
        // Raised before stamping, so the reply holds the fingerprint the next write must send:
        // contract 9401 goes from the hash of "contracts/9401#1" to that of "contracts/9401#2".
        ++s.version;
        out["expected_fingerprint"] = stamp(s);
        return answer(r, std::move(out));
    });
    write("DELETE", record, [](const RecordedRequest &r, const DemoUser &, Sample &s) {
        s.deleted = true;
        return answer(r, json::object{{"id", s.id}, {"deleted", true}});
    });
    // The one module is still in a group so that the id stays capture 2, where sampleOf() looks
    // for it.
    const QString support = QStringLiteral("/management/(support)/(9[0-9]{3})");
    write("PATCH", support + QStringLiteral("/assignee"), [](const RecordedRequest &r, const DemoUser &, Sample &s) {
        const json::object body = DemoServer::body(r);
        const json::value *user = body.if_contains("assigned_user_id");
        // A null or text id is refused before anything changes: "101" is text and fails, 101
        // passes.
        if (!user || !user->is_int64())
            return DemoServer::failure(422, "invalid", QStringLiteral("Người được phân công không hợp lệ."));
        s.extra["assignee_id"] = user->get_int64();
        ++s.version;
        return answer(r, json::object{{"id", s.id}, {"assignee_id", *user}, {"expected_version", s.version}});
    });
    write("PATCH", support + QStringLiteral("/classification"), [](const RecordedRequest &r, const DemoUser &, Sample &s) {
        const json::object body = DemoServer::body(r);
        ++s.version;
        // No expected_version is stored: extra wins in merged(), so a stored number would hide the
        // current one after the next write.
        s.extra["support_classification"] = json::object{
            {"category_key", text(DemoServer::text(body, "category_key"))},
            {"priority", text(DemoServer::text(body, "priority"))}};
        return answer(r, json::object{{"id", s.id},
                                      {"support_classification",
                                       json::object{{"category_key", text(DemoServer::text(body, "category_key"))},
                                                    {"priority", text(DemoServer::text(body, "priority"))},
                                                    {"expected_version", s.version}}}});
    });
    // Registered without write(), so marking a thread as read does not ask the rules that refuse
    // writes. The version stays too, and an expected_version the client holds is still good.
    server.authorized("POST", DemoServer::erp(support + QStringLiteral("/read")),
                      [sampleOf](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          Sample *s = sampleOf(m);
                          if (!s)
                              return notFound();
                          s->extra["support_read_cursor"] = 0;
                          return answer(r, json::object{{"id", s->id}});
                      },
                      held);
    // The vendor approval, with the approver's own password, of an officer not approved yet.
    const auto awaitsApproval = [](const Sample &s) { return s.module == u"officers" && !s.vendorApproved; };
    // The last argument makes a second approval a 404, as it does for a record that is not an
    // officer.
    write(
        "POST", record,
        [](const RecordedRequest &r, const DemoUser &user, Sample &s) {
            const json::object body = DemoServer::body(r);
            if (DemoServer::text(body, "password") != user.password)
                return DemoServer::failure(422, "password_invalid", QStringLiteral("Mật khẩu xác nhận không đúng."));
            s.vendorApproved = true;
            ++s.version;
            // A fixed number, one above the version 2 in the review block of 9101; it is not the
            // sample's own version.
            return answer(r, json::object{{"id", s.id}, {"state", "approved"}, {"version", 3}});
        },
        awaitsApproval);
}

} // namespace vudar::testing::demo
