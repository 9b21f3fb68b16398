// The company ERP's document library and its templates: fourteen documents over two pages of
// twelve, one of them with 27 versions so that its history takes two cursors, the management form
// (folders, categories, audiences, branches) that always asks for the user's password again, the
// writes of the editor, the HTML templates with their issuances and one released DOCX archive with
// its SHA-256.
//
// Rules broken on demand through POST /__control/management: "library-invalid" (the next list,
// detail or history answer breaks its shape), "library-branch" (a write echoes another branch),
// "step-up" (template writes need the password from now on: a write without it answers 428),
// "lose" (a write is stored but its answer is cut off).

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// The text goes out as UTF-8, which keeps the Vietnamese titles and messages intact.
json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// The id is the document's id times 100 plus the number, so version 27 of document 701 is 70127.
// An unavailable version stays in the history but cannot be made the current one.
struct Version {
    qint64 id = 0;
    qint64 number = 0;
    QString label;
    QString fileName;
    qint64 size = 0;
    QString note;
    QString createdAt;
    bool available = true;
};

// Deleting only sets `hidden`; the record stays in the vector and the lookups pass over it. A
// stored document has at least one version, which currentVersion relies on, and every path that
// adds one must keep to that.
struct Document {
    qint64 id = 0;
    QString title;
    QString description;
    QString category = QStringLiteral("company");
    // 0 means no folder; folderName finds no name for it and gives empty text.
    qint64 folderId = 0;
    bool hidden = false;
    bool published = true;
    QString audience;
    std::vector<Version> versions; // oldest first
    // An id rather than an index, so adding versions does not change which one is in use.
    qint64 current = 0;            // version id
    // Goes up with each document_save and reaches the client only as a hash in the management
    // form.
    qint64 fingerprint = 1;
};

// A branchId of 0 puts the template in every branch's list. The version is what a save must name
// in expected_version, and it also sets how many history rows templateData makes up.
struct Template {
    qint64 id = 0;
    QString name;
    QString html;
    QString group = QStringLiteral("hop_dong");
    qint64 status = 1;
    qint64 version = 1;
    qint64 branchId = 0;
};

// The whole state of these routes. One shared instance is held by all the handlers, so what a
// write stores is seen by the next list, detail or form.
struct Library {
    std::function<bool(const char *)> breaks;
    std::vector<Document> documents;
    std::vector<std::pair<qint64, QString>> folders{{31, QStringLiteral("Hợp đồng mẫu")}, {32, QStringLiteral("Quy trình nội bộ")}};
    std::vector<Template> templates;
    json::array issuances;
    // One counter for new documents, folders and templates alike. It starts above the seeded ids,
    // which end at 714, and no id is given out twice.
    qint64 nextId = 800;
    // Set by the first template write that finds the "step-up" rule and never cleared, so later
    // template writes need the password even if the rule itself is gone.
    bool templateStepUp = false;
    // Kept as bytes so that the size, the SHA-256 and the download all come from the same content
    // and agree.
    QByteArray archive;
};

const char *const kArchiveName = "thu-moi-nhan-viec.docx";

// Builds the same starting state on every run, so ids, dates and sizes can be relied on.
std::shared_ptr<Library> seed(std::function<bool(const char *)> breaks)
{
    auto s = std::make_shared<Library>();
    s->breaks = std::move(breaks);
    const QStringList titles{QStringLiteral("Nội quy lao động 2026"), QStringLiteral("Mẫu hợp đồng cung ứng lao động"),
                             QStringLiteral("Quy trình tuyển dụng"), QStringLiteral("Bảng giá dịch vụ"),
                             QStringLiteral("Chính sách phúc lợi"), QStringLiteral("Hướng dẫn chấm công"),
                             QStringLiteral("Mẫu biên bản bàn giao"), QStringLiteral("Quy định an toàn lao động"),
                             QStringLiteral("Sổ tay nhân viên mới"), QStringLiteral("Quy chế lương thưởng"),
                             QStringLiteral("Mẫu thư mời nhận việc"), QStringLiteral("Danh mục hồ sơ lao động"),
                             QStringLiteral("Báo cáo quý IV"), QStringLiteral("Kế hoạch đào tạo")};
    for (int i = 0; i < titles.size(); ++i) {
        Document d;
        d.id = 701 + i;
        d.title = titles.at(i);
        d.description = i == 0 ? QStringLiteral("Áp dụng cho toàn bộ nhân viên từ 01/01/2026.") : QString();
        d.category = i % 3 == 1 ? QStringLiteral("legal") : QStringLiteral("company");
        d.folderId = i % 2 ? 31 : 0;
        // The first document gets 27 versions, more than the 25 one history answer holds. The
        // others get one or two, by whether i is even or odd.
        const int count = i == 0 ? 27 : 1 + i % 2;
        // Only the newest version has a label; for the others record falls back to the number.
        // Sizes grow with the version: the first of document 701 has 1024 × 43 = 44,032 bytes. The
        // month is 1 + v % 12 and the day 1 + v % 27, so version 12 is dated 2026-01-13 and
        // version 27 2026-04-01: valid dates, but not in the order of the versions. Number 2 is
        // the unavailable one.
        for (int v = 1; v <= count; ++v)
            d.versions.push_back({d.id * 100 + v, v, v == count ? QStringLiteral("Bản %1").arg(v) : QString(),
                                  QStringLiteral("tai-lieu-%1-v%2.pdf").arg(d.id).arg(v), 1024 * (40 + v * 3 + i),
                                  v == 1 ? QStringLiteral("Bản đầu tiên") : QString(),
                                  QStringLiteral("2026-%1-%2 08:30:00").arg(1 + v % 12, 2, 10, QLatin1Char('0')).arg(1 + v % 27, 2, 10, QLatin1Char('0')),
                                  v != 2});
        // Versions are stored oldest first, so the last one is the newest and starts as the one in
        // use.
        d.current = d.versions.back().id;
        s->documents.push_back(d);
    }
    // The three cover the cases of the list: one for every branch, one for branch 3 only, and one
    // with id 0 whose branch is not among the offered ones and which is listed all the same.
    s->templates = {{41, QStringLiteral("Thư mời nhận việc"), QStringLiteral("<p>Kính gửi {{ho_ten}},</p>"), QStringLiteral("hop_dong"), 1, 3, 0},
                    {42, QStringLiteral("Quyết định điều chuyển"), QStringLiteral("<p>{{ho_ten}} – {{cong_ty_lam_viec}}</p>"),
                     QStringLiteral("quyet_dinh"), 0, 1, 3},
                    {0, QStringLiteral("Mẫu cũ chưa chuyển đổi"), QString(), QStringLiteral("hop_dong"), 1, 1, 99}};
    // Only the second row's archive id, 9, has an archive behind it; asking for 8 answers 404. The
    // first row points at the seeded document 712, the second at none.
    s->issuances = {json::object{{"catalog_document_id", 712}, {"archive_download_id", 8}, {"title", "Danh mục hồ sơ – Trần Văn Hải"},
                                 {"issue_code", "PH-2026-0008"}, {"issued_at", "2026-12-29 16:40"}},
                    json::object{{"catalog_document_id", 0}, {"archive_download_id", 9}, {"title", "Thư mời nhận việc – Nguyễn Minh Anh"},
                                 {"issue_code", "PH-2026-0009"}, {"issued_at", "2026-12-30 09:15"}}};
    // The length is given because the text is meant as four raw bytes, the signature a ZIP file
    // and so a DOCX starts with. The rest is filler, 2,052 bytes in all, enough to check size and
    // hash but no document that opens.
    s->archive = QByteArray("PK\x03\x04", 4) + QByteArray(2048, 'd');
    return s;
}

// Tells a missing or unreadable header, which gives none, from a plain 0, which is returned as a
// branch. Callers choose their own fallback.
std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Wraps the data in the common envelope and repeats the branch of the request header beside it,
// not inside the data. Without a readable header the field is left out altogether.
Response answer(const RecordedRequest &r, json::object data, int status = 200)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = *branch;
    Response out = Response::json(body);
    out.status = status;
    return out;
}

// Comes down to an admin or a branch director; every other role is refused.
bool manages(const DemoUser &user)
{
    return (user.role == u"admin" && !user.isBranchDirector()) || user.isBranchDirector();
}

// A hidden document gives null just like an unknown id, so both look the same to the client. The
// pointer leads into the vector and is good only until the next document is added.
Document *documentById(Library &s, qint64 id)
{
    auto it = std::find_if(s.documents.begin(), s.documents.end(), [id](const Document &d) { return d.id == id && !d.hidden; });
    return it == s.documents.end() ? nullptr : &*it;
}

// Also empty for a folder that has been deleted, since the documents in it keep its id.
QString folderName(const Library &s, qint64 id)
{
    for (const auto &[folder, name] : s.folders)
        if (folder == id)
            return name;
    return {};
}

QString categoryLabel(const QString &key)
{
    if (key == u"legal")
        return QStringLiteral("Pháp lý");
    if (key == u"hr")
        return QStringLiteral("Nhân sự");
    // A key outside the three gives an empty label; a save stores the category text as it came.
    return key == u"company" ? QStringLiteral("Tài liệu công ty") : QString();
}

// Falls back to the newest version when the id matches none. The list must not be empty, and the
// reference is valid only as long as the document's versions are left alone.
const Version &currentVersion(const Document &d)
{
    for (const Version &v : d.versions)
        if (v.id == d.current)
            return v;
    return d.versions.back();
}

// The shape shared by the list and the detail. File name, size and label come from the version in
// use, so activating an older one changes them; version 1 of document 701, which has no label,
// then shows as "v1".
json::object record(const Library &s, const Document &d)
{
    const Version &v = currentVersion(d);
    return json::object{{"id", d.id},
                        {"title", text(d.title)},
                        {"description", text(d.description)},
                        {"category_label", text(categoryLabel(d.category))},
                        {"folder_name", text(folderName(s, d.folderId))},
                        {"original_name", text(v.fileName)},
                        {"file_size", v.size},
                        {"version_label", text(v.label.isEmpty() ? QStringLiteral("v%1").arg(v.number) : v.label)},
                        {"uploader_name", "Nguyễn Thu Hà"}};
}

// Without a document the form holds an empty object in its place, which is the form for a new one.
json::object manageForm(const Library &s, qint64 branch, const Document *d)
{
    json::array folders;
    // Folder 32 is the inactive one and under "hr"; any other, including those made by a save, is
    // active and under "company".
    for (const auto &[id, name] : s.folders)
        folders.push_back(json::object{{"id", id}, {"name", text(name)}, {"category", id == 32 ? "hr" : "company"}, {"status", id == 32 ? 0 : 1}});
    json::object document;
    // Document 703 is the one that may not be configured. The fingerprint hashes id × 1000 +
    // counter, so document 701 starts from "701001" and goes to "701002" after a save: the client
    // sees a different value each time.
    if (d)
        document = json::object{{"id", d->id},
                                {"title", text(d->title)},
                                {"description", text(d->description)},
                                {"category", text(d->category)},
                                {"folder_id", d->folderId},
                                {"status", d->published ? 1 : 0},
                                {"is_featured", 0},
                                {"can_preview", 1},
                                {"can_download", 1},
                                {"audience_scope", text(d->audience)},
                                {"can_configure", d->id != 703},
                                {"expected_fingerprint",
                                 QCryptographicHash::hash(QByteArray::number(d->id * 1000 + d->fingerprint), QCryptographicHash::Sha256)
                                     .toHex()
                                     .toStdString()}};
    // The password is always announced as required here, in line with write, which refuses each
    // document and folder action without it.
    return json::object{{"branch_id", branch},
                        {"document", std::move(document)},
                        {"folders", std::move(folders)},
                        {"branches", json::array{json::object{{"id", 3}, {"name", "Chi nhánh Bình Dương"}},
                                                 json::object{{"id", 4}, {"name", "Chi nhánh Thủ Đức"}}}},
                        {"categories", json::object{{"company", "Tài liệu công ty"}, {"legal", "Pháp lý"}, {"hr", "Nhân sự"}}},
                        {"audiences", json::object{{"all", "Toàn bộ nhân viên"}, {"managers", "Cấp quản lý"}}},
                        {"requires_step_up", true}};
}

// Gives one of three answers: the worker search when worker_q is present, one template with its
// history when an id is given, otherwise the list with branches and issuances.
json::object templateData(const Library &s, const RecordedRequest &r)
{
    const QString branchText = r.queryValue(QStringLiteral("branch_id"));
    // The query decides first, then the header, then branch 3. An explicit 0 is kept and later
    // lets the templates of all branches through.
    const qint64 branch = branchText.isEmpty() ? requestBranch(r).value_or(3) : branchText.toLongLong();
    json::object data{{"branch_id", branch}, {"requires_step_up", false}, {"can_issue", true}};
    const QString id = r.queryValue(QStringLiteral("id"));
    // Tests for the parameter, not its value, so an empty worker_q is still a search and returns
    // all three workers.
    if (r.query.hasQueryItem(QStringLiteral("worker_q"))) {
        const QString q = r.queryValue(QStringLiteral("worker_q")).toLower();
        json::array workers;
        const std::vector<std::pair<qint64, QString>> all{{1201, QStringLiteral("Nguyễn Minh Anh")}, {1202, QStringLiteral("Trần Văn Hải")},
                                                          {1203, QStringLiteral("Lê Thu Hà")}};
        // Matches part of the name, without regard to case, or part of the id: "120" finds all
        // three and "1202" one. Accents count, so "tran" does not find "Trần".
        for (const auto &[worker, name] : all)
            if (q.isEmpty() || name.toLower().contains(q) || QString::number(worker).contains(q))
                workers.push_back(json::object{{"id", worker}, {"full_name", text(name)}});
        data["template_id"] = id.toLongLong();
        data["workers"] = std::move(workers);
        return data;
    }
    data["categories"] = json::object{{"hop_dong", "Hợp đồng"}, {"quyet_dinh", "Quyết định"}};
    if (!id.isEmpty()) {
        // An id that no template has leaves out "template" and "versions"; the rest of the data
        // still goes out with 200.
        for (const Template &t : s.templates)
            if (t.id == id.toLongLong()) {
                data["template"] = json::object{{"id", t.id}, {"name", text(t.name)}, {"content_html", text(t.html)},
                                                {"group_key", text(t.group)}, {"status", t.status}, {"version_no", t.version}};
                json::array versions;
                // The history is made up from the version number, newest first: version 3 gives
                // the days 13, 12 and 11 of December.
                for (qint64 v = t.version; v >= 1; --v)
                    versions.push_back(json::object{{"version_no", v}, {"created_at", text(QStringLiteral("2026-12-%1 10:00").arg(10 + v))}});
                data["versions"] = std::move(versions);
            }
        return data;
    }
    json::array templates;
    // Branch 0 lists everything. Otherwise a template must belong to the branch or to all of them,
    // except that the one with id 0 always shows.
    for (const Template &t : s.templates)
        if (branch == 0 || t.branchId == 0 || t.branchId == branch || t.id == 0)
            templates.push_back(json::object{{"id", t.id}, {"name", text(t.name)}, {"version_no", t.version}, {"status", t.status},
                                             {"branch_id", t.branchId}});
    data["branches"] = json::array{json::object{{"id", 3}, {"name", "Chi nhánh Bình Dương"}}, json::object{{"id", 4}, {"name", "Chi nhánh Thủ Đức"}}};
    data["templates"] = std::move(templates);
    data["issuances"] = s.issuances;
    data["archive_enabled"] = true;
    return data;
}

// The text fields of a JSON or multipart write; the file part, if any, into `file`.
json::object writeFields(const RecordedRequest &r, MultipartPart *file)
{
    // A JSON object is taken as it is; anything else is read as multipart.
    if (std::optional<json::value> body = r.json(); body && body->is_object())
        return body->get_object();
    json::object fields;
    // A part with a file name is the file, and the last such part wins. The others become text
    // fields, numbers included, so write has to convert ids itself.
    for (const MultipartPart &part : r.multipartParts()) {
        if (!part.fileName.isEmpty())
            *file = part;
        else
            fields[part.name.toStdString()] = part.body.toStdString();
    }
    return fields;
}

// Handles every action of the editor: first the password, then the action with its own checks,
// then the common answer. The actions that can refuse do so before they change anything.
Response write(Library &s, const RecordedRequest &r, const DemoUser &user)
{
    // Stays without a file name when the request has no file part, and that is how the code below
    // tells that nothing was uploaded.
    MultipartPart file;
    const json::object fields = writeFields(r, &file);
    const QString action = DemoServer::text(fields, "action");
    const QString password = DemoServer::text(fields, "reauth_password");
    // Only these two actions can do without a password; every other one, even an unknown one,
    // needs it from the start.
    const bool templated = action == u"template_save" || action == u"generate_document";
    if (templated && s.breaks("step-up"))
        s.templateStepUp = true;
    // A missing password answers 428, so that the client can ask for one, and a wrong one 422. A
    // wrong password is refused even for a template write that did not need any.
    if ((!templated || s.templateStepUp) && password.isEmpty())
        return DemoServer::failure(428, "step_up_required", QStringLiteral("Vui lòng xác thực lại bằng mật khẩu."));
    if (!password.isEmpty() && password != user.password)
        return DemoServer::failure(422, "step_up_invalid", QStringLiteral("Mật khẩu xác thực chưa đúng."));
    // A missing or empty id becomes 0, which stands for a new record in the save actions.
    const qint64 id = DemoServer::text(fields, "id").toLongLong();
    QString message;
    std::optional<qint64> made;
    if (action == u"document_save") {
        // An id that is not found must be told apart from no id at all: the first answers 404, the
        // second leads to a new document.
        Document *d = id ? documentById(s, id) : nullptr;
        if (id && !d)
            return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tài liệu."));
        // Without this check a new document would be stored with no version, and currentVersion
        // would read from an empty list.
        if (!id && file.fileName.isEmpty())
            return DemoServer::failure(422, "file_required", QStringLiteral("Tài liệu mới cần một tệp."));
        if (!d) {
            s.documents.push_back(Document{});
            // Taken after the push, since adding to the vector may move its elements.
            d = &s.documents.back();
            d->id = s.nextId++;
        }
        d->title = DemoServer::text(fields, "title");
        d->description = DemoServer::text(fields, "description");
        d->category = DemoServer::text(fields, "category");
        d->folderId = DemoServer::text(fields, "folder_id").toLongLong();
        d->published = DemoServer::text(fields, "status") == u"1";
        d->audience = DemoServer::text(fields, "audience_scope");
        // Counted for new documents too, so one just created already stands at 2.
        ++d->fingerprint;
        // An upload adds a version and puts it in use: the next one for document 701 is number 28
        // with id 70128. A save without a file changes the fields only and leaves the history
        // alone.
        if (!file.fileName.isEmpty()) {
            const qint64 number = d->versions.empty() ? 1 : d->versions.back().number + 1;
            d->versions.push_back({d->id * 100 + number, number, QString(), file.fileName, file.body.size(), QString(),
                                   QStringLiteral("2027-01-01 09:00:00"), true});
            d->current = d->versions.back().id;
        }
        message = id ? QStringLiteral("Đã cập nhật tài liệu.") : QStringLiteral("Đã thêm tài liệu vào Kho.");
    } else if (action == u"document_delete") {
        // An id that is not found is no error here: deleting twice gives the same message both
        // times.
        if (Document *d = documentById(s, id))
            d->hidden = true;
        message = QStringLiteral("Đã ẩn tài liệu khỏi Kho.");
    } else if (action == u"version_activate") {
        Document *d = documentById(s, id);
        const qint64 version = DemoServer::text(fields, "version_id").toLongLong();
        // The version must belong to this very document and be available, so version 2 of document
        // 701 is refused, as is an id taken from another document.
        if (!d || std::none_of(d->versions.begin(), d->versions.end(), [version](const Version &v) { return v.id == version && v.available; }))
            return DemoServer::failure(422, "version_invalid", QStringLiteral("Phiên bản không khả dụng."));
        d->current = version;
        message = QStringLiteral("Đã đổi bản đang sử dụng.");
    } else if (action == u"folder_save") {
        const QString name = DemoServer::text(fields, "name");
        auto it = std::find_if(s.folders.begin(), s.folders.end(), [id](const auto &f) { return f.first == id; });
        // An id that no folder has, 0 included, makes a new folder under a fresh id instead of
        // failing.
        if (it == s.folders.end())
            s.folders.push_back({s.nextId++, name});
        else
            it->second = name;
        message = QStringLiteral("Đã lưu thư mục.");
    } else if (action == u"folder_delete") {
        std::erase_if(s.folders, [id](const auto &f) { return f.first == id; });
        message = QStringLiteral("Đã xóa thư mục.");
    } else if (action == u"template_save") {
        // The test for a nonzero id keeps a save without one from matching the listed template
        // whose id is 0; such a save makes a new template.
        auto it = std::find_if(s.templates.begin(), s.templates.end(), [id](const Template &t) { return id && t.id == id; });
        if (it == s.templates.end()) {
            // Starts at version 0 because the common increment below brings it to 1. The iterator
            // is then taken anew, as the push may have invalidated it.
            s.templates.push_back({s.nextId++, {}, {}, {}, 1, 0, DemoServer::text(fields, "branch_id").toLongLong()});
            it = s.templates.end() - 1;
        } else if (DemoServer::text(fields, "expected_version") != QString::number(it->version)) {
            return DemoServer::failure(409, "stale", QStringLiteral("Mẫu đã được sửa ở nơi khác."));
        }
        it->name = DemoServer::text(fields, "template_name");
        it->group = DemoServer::text(fields, "group_key");
        it->html = DemoServer::text(fields, "content_html");
        it->status = DemoServer::text(fields, "status") == u"1" ? 1 : 0;
        ++it->version;
        message = QStringLiteral("Đã lưu mẫu biểu.");
    } else if (action == u"generate_document") {
        // The document is complete, with its one version, before it is added. The first id given
        // out is 800, which makes the version 80001.
        Document d;
        d.id = s.nextId++;
        d.title = QStringLiteral("Bản nháp từ mẫu #%1").arg(id);
        d.versions.push_back({d.id * 100 + 1, 1, QString(), QStringLiteral("ban-nhap-%1.docx").arg(d.id), 18000, QString(),
                              QStringLiteral("2027-01-01 09:00:00"), true});
        d.current = d.versions.back().id;
        s.documents.push_back(d);
        // The only action that sets this, so only its answer carries a document_id.
        made = d.id;
        message = QStringLiteral("Đã tạo tài liệu nháp.");
    } else {
        // Reached only with the right password; without one, an unknown action has already been
        // answered with 428.
        return DemoServer::failure(422, "action_invalid", QStringLiteral("Thao tác không hợp lệ."));
    }
    const qint64 branch = DemoServer::text(fields, "branch_id").toLongLong();
    json::object data{{"branch_id", s.breaks("library-branch") ? branch + 1 : branch}, {"message", text(message)}};
    if (made)
        data["document_id"] = *made;
    // Must stay after the changes above: the write has taken effect although the client gets no
    // whole answer, and only a fresh read can tell it so.
    if (s.breaks("lose"))
        return Response::drop(Fault::DropAfterBody);
    return answer(r, std::move(data));
}

} // namespace

void installManagementLibraryRoutes(DemoServer &server, std::function<bool(const char *)> breaks)
{
    // The handlers below each keep a copy of this pointer, which holds the library alive after
    // this function returns.
    const std::shared_ptr<Library> s = seed(std::move(breaks));
    server.authorized("GET", DemoServer::erp(QStringLiteral("/documents")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!manages(user))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền xem kho tài liệu."));
                          const QString q = r.queryValue(QStringLiteral("q")).toLower();
                          // Pointers are enough, as nothing is added to the documents while the
                          // answer is built.
                          std::vector<const Document *> found;
                          for (const Document &d : s->documents)
                              if (!d.hidden && (q.isEmpty() || d.title.toLower().contains(q)))
                                  found.push_back(&d);
                          // Rounds up to whole pages of 12: 14 documents give 25 / 12 = 2, 12 give
                          // 23 / 12 = 1. A search that finds nothing still counts as one page, so
                          // the clamp below has a valid range.
                          const qint64 total = std::max<qint64>(1, (qint64(found.size()) + 11) / 12);
                          // A missing, unreadable or negative page becomes 1, and one past the end
                          // becomes the last. The answer names the page that was really used.
                          const qint64 page = std::min(total, std::max<qint64>(1, r.queryValue(QStringLiteral("page")).toLongLong()));
                          json::array items;
                          // Page 2 of 14 runs from index 12 to 13 and so holds two documents.
                          for (qint64 i = (page - 1) * 12; i < std::min<qint64>(qint64(found.size()), page * 12); ++i)
                              items.push_back(record(*s, *found[size_t(i)]));
                          // With "library-invalid" the items stay right and only the page count
                          // turns to 0, which contradicts the page sent beside it.
                          return answer(r, json::object{{"items", std::move(items)}, {"page", page},
                                                        {"total_pages", s->breaks("library-invalid") ? 0 : total}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/documents/([0-9]+)")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          // A user without the right gets the same 404 as for an unknown document,
                          // while the list answers 403.
                          const Document *d = manages(user) ? documentById(*s, m.captured(1).toLongLong()) : nullptr;
                          if (!d)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tài liệu."));
                          json::object out = record(*s, *d);
                          if (s->breaks("library-invalid"))
                              out["title"] = "  ";
                          return answer(r, std::move(out));
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/documents/([0-9]+)/versions")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          const Document *d = manages(user) ? documentById(*s, m.captured(1).toLongLong()) : nullptr;
                          if (!d)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tài liệu."));
                          const QString before = r.queryValue(QStringLiteral("before_version"));
                          json::array versions;
                          qint64 last = 0;
                          // Walks from the newest version back and stops at 25. Versions at or
                          // above the cursor are passed over and do not count towards the 25.
                          for (auto it = d->versions.rbegin(); it != d->versions.rend() && versions.size() < 25; ++it) {
                              if (!before.isEmpty() && it->number >= before.toLongLong())
                                  continue;
                              versions.push_back(json::object{{"version_id", it->id}, {"version_no", it->number}, {"file_size", it->size},
                                                              {"version_label", text(it->label)}, {"original_name", text(it->fileName)},
                                                              {"change_note", text(it->note)}, {"created_at", text(it->createdAt)},
                                                              {"is_current", it->id == d->current}, {"is_available", it->available}});
                              last = it->number;
                          }
                          // For 27 versions the first answer holds 27 to 3 and gives 3 as the next
                          // cursor; the second holds 2 and 1 and gives null. Numbers start at 1,
                          // so a full page that ends at 1 has nothing after it.
                          const bool more = versions.size() == 25 && last > 1;
                          // Turns the flag of the newest version shown into text; an empty answer
                          // has no entry to spoil.
                          if (s->breaks("library-invalid") && !versions.empty())
                              versions.front().as_object()["is_current"] = "1";
                          return answer(r, json::object{{"document_id", d->id}, {"versions", std::move(versions)},
                                                        {"next_before_version", more ? json::value(last) : json::value(nullptr)}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/documents/manage")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!manages(user))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý kho tài liệu."));
                          // One address serves three things: the templates, the archive and, for
                          // any other section or none, the document form.
                          const QString section = r.queryValue(QStringLiteral("section"));
                          if (section == u"templates")
                              return answer(r, templateData(*s, r));
                          if (section == u"archive") {
                              if (r.queryValue(QStringLiteral("id")) != u"9")
                                  return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy bản lưu."));
                              // The download is the bare bytes without the JSON envelope; the
                              // description below gives the size and hash a client can check them
                              // against.
                              if (r.queryValue(QStringLiteral("download")) == u"1")
                                  return Response::bytes(s->archive, "application/octet-stream");
                              return answer(r, json::object{{"id", 9}, {"name", kArchiveName}, {"size", s->archive.size()},
                                                            {"sha256", QCryptographicHash::hash(s->archive, QCryptographicHash::Sha256)
                                                                           .toHex()
                                                                           .toStdString()}});
                          }
                          const QString id = r.queryValue(QStringLiteral("id"));
                          const QString branch = r.queryValue(QStringLiteral("branch_id"));
                          const Document *d = id.isEmpty() ? nullptr : documentById(*s, id.toLongLong());
                          // An id that finds nothing is an error, but no id at all is a request
                          // for the empty form.
                          if (!id.isEmpty() && !d)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy tài liệu."));
                          // Without a branch in the query or the header the form says 0, unlike
                          // the templates, which fall back to 3.
                          return answer(r, manageForm(*s, branch.isEmpty() ? requestBranch(r).value_or(0) : branch.toLongLong(), d));
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/documents/manage")),
                      [s](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!manages(user))
                              return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý kho tài liệu."));
                          return write(*s, r, user);
                      });
}

} // namespace vudar::testing::demo
