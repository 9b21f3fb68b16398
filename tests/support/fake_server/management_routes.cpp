// The company ERP's management area for the director and the administrator: the catalogue, the
// director's two branches, officers with their login accounts and profiles, customers with their
// recruitment needs, the branch directory with its directors, departments, reward rules
// and KPI targets, and workers with their status and change requests. Every answer names the
// additional branch that the request carried in "X-ZOZ-Management-Branch"; every write moves the
// record's version or fingerprint.
//
// POST /__control/management with {"break": RULE, "count": N} makes the next N management answers
// break one rule, so that a person can watch the client refuse them: "branch" (another branch
// echoed), "id" (a write or a worker detail echoes another record), "version" (a write keeps the
// old version or fingerprint), "scope" (departments and reward rules answered for another branch),
// "conflict" (a record save, a worker's status change or an upload answers 409), "forbidden" (the
// same answer 403), "invalid" (a worker's status change answers 422), "form-right", "form-scope",
// "form-version" (a worker's edit form grants editing only as text, names another scope, or gives
// its version in capitals), "counts" (the reconciliation counts fall one short of the total),
// "lose" (a record save, a worker's status change or an upload is stored but its answer is cut
// off), "too-large" (an upload answers 413), "slow" (an upload is answered after 20 s), "limit" (a
// record's upload limits read as 1 byte, a page of recruitment needs as 1 a page), "one-branch" (the
// director's branch context holds the home branch only), "branch-denied" (the branch context answers
// 403), "unavailable" (a recruitment need's creation answers 503 without storing it), "rules-sites",
// "rules-company-row", "rules-version", "rules-no-companies" (the reward rules lack their site
// options, hold a company option that is no map, give a rule version 0, offer no company), "" for none.
// Its answer counts the worker status changes stored so far, a replay of the same attempt not
// counted. The recruitment needs are in management_organization_routes.cpp, the departments in
// management_department_routes.cpp, the identity-card pictures in management_identity_image_routes.cpp.
//
// Uploads: support attachments, logos, identity-card sides of officers and workers, and documents
// of records and officers, each echoed as the ERP confirms it; a document resent with its
// submission nonce is stored once and answered as replayed.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Also the branch of a request without a readable branch header, and the default branchId of
// officers, companies, workers and records. Changing it moves most of the sample data and the
// director's default view together.
constexpr qint64 kHomeBranch = 3;
// The other branch a director may switch to. The seed spreads part of the officers, customers,
// contracts and workers here, so switching the header visibly changes the lists.
constexpr qint64 kSecondBranch = 4;

// toStdString() encodes as UTF-8, so the Vietnamese text survives the trip into JSON. A null
// QString comes out as an empty JSON string, so a field that must be JSON null has to be written
// as nullptr instead.
json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// A 64-hex stamp that changes with every version.
std::string stamp(const QString &what, qint64 version)
{
    // Hashes the text "{what}#{version}": officer 101 at version 2 hashes "officer101#2", and its
    // bank details hash "finance101#2". The prefix keeps the areas apart even where they read the
    // same counter. toHex() gives lowercase digits, which the "form-version" rule relies on when
    // it turns a stamp into capitals.
    return QCryptographicHash::hash((what + u'#' + QString::number(version)).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// One officer with the login account that belongs to it. Four counters track separate areas, so
// that a write in one area leaves a form opened in another still valid: version for the record and
// bank details, accountVersion for the login, documentVersion for the files and identityVersion
// for the card.
struct Officer {
    qint64 id = 0;
    QString name;
    QString position;
    QString status = QStringLiteral("active");
    // Moved by a status change, a profile edit and a save of the bank details. It backs both
    // expected_fingerprint and financial_revision, so a save through one of those forms makes the
    // other form stale as well.
    qint64 version = 1;
    // Officer id plus 400 wherever an account exists: 101 has 501, and a created 900 gets 1300. It
    // stays 0 for an officer created without an account.
    qint64 accountId = 0;
    QString role = QStringLiteral("recruitment_staff");
    bool accountActive = true;
    // One counter for the whole login: a change of role, status or username, a password reset and
    // a revocation of sessions each add one. The answers give it as a plain number, not as a hash.
    qint64 accountVersion = 1;
    QString username;
    QString bankName = QStringLiteral("Vietcombank");
    // Only the tail of a number is kept. officerRecord() puts eight asterisks before it, so "6789"
    // is shown as "********6789".
    QString bankAccountLast4 = QStringLiteral("6789");
    QString insuranceLast4 = QStringLiteral("4521");
    QString insuranceStatus = QStringLiteral("Đang tham gia");
    QString insuranceJoinedAt = QStringLiteral("2024-02-01");
    qint64 branchId = kHomeBranch;
    // Moved by each stored document and card side.
    qint64 documentVersion = 1;
    // Both card sides share this counter, so storing a new front also changes the revision of the
    // back.
    qint64 identityVersion = 1;
    bool frontPresent = true;
    bool backPresent = false;
    // The edit form's values, in its order; a stored date may be one the client cannot read.
    std::vector<std::pair<std::string, QString>> values;
};

// The company as pickers, workers and the department directory see it. The customer's own page and
// editor read a Record with the same id from State::records. The seed fills this struct by
// position, so the order of the members matters.
struct Company {
    qint64 id = 0;
    QString name;
    qint64 branchId = kHomeBranch;
    // An archived company is left out of the customer list and of the pickers for accounts,
    // contracts and workers. The reward-rule options do not test this flag.
    bool archived = false;
    qint64 version = 1;
};

struct Branch {
    qint64 id = 0;
    QString name;
    // An inactive branch is left out of the branch choices offered to forms and filters, but the
    // department directory built at installation still receives it.
    bool active = true;
    qint64 version = 1;
};

// The seed gives the first four members by position (id, name, status, version) and sets the rest
// afterwards by name. A member inserted before version would shift those values.
struct Worker {
    qint64 id = 0;
    QString name;
    QString status = QStringLiteral("Đang làm");
    // Backs two stamps, "worker{id}" for the status form and "worker-form{id}" for the edit form.
    // A status change therefore makes an open edit form stale, and an edit does the same to an
    // open status form.
    qint64 version = 1;
    qint64 branchId = kHomeBranch;
    qint64 companyId = 201;
    QString badge;
    QString code;
    // The id of an officer in State::officers; workerSource() turns it into a name, or into an
    // empty one when no such officer exists.
    qint64 sourceId = 101;
    QString phone;
    // Dates are kept as YYYY-MM-DD text, which the list's date filter compares as text.
    // "0000-00-00" and an empty string both count there as no date.
    QString startDate;
    QString endDate;
    bool front = false;
    bool back = false;
    QString cccd;
    QString birth;
    QString gender;
    QString address;
    // Shared by the two sides of the card, as for officers; each stored picture moves the etag of
    // both.
    qint64 identityVersion = 1;
};

// A customer, legal entity, contract, appendix or support request as its list and editor see it.
struct Record {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString status;
    qint64 branchId = kHomeBranch;
    qint64 version = 1;
    // Key and text pairs in the order they were given. mergeValues() keeps each key once and adds
    // unknown keys at the end, so an edit does not reorder the form.
    std::vector<std::pair<std::string, QString>> values;
    // Support only.
    json::array messages;
    // Kept apart from messages because the answer lists them under their own key,
    // "internal_notes"; one route serves both and chooses by the last part of its path.
    json::array notes;
};

// The whole in-memory store of one server. The route handlers hold it through copies of one
// shared_ptr, so what one route writes shows up in the next answer of another, and it lives as
// long as a handler does.
struct State {
    // Creating an officer may reallocate this vector. A pointer from officerById() is therefore
    // good only within the request that asked for it, and only until something is added.
    std::vector<Officer> officers;
    // Adds an officer record's labour-contract rights and revision.
    std::function<void(json::object &record, qint64 officerId)> contractGrant;
    // By module segment: "companies", "legal-entities", "contracts", "contract-appendices", "support".
    std::map<QString, std::vector<Record>> records;
    // What a create or a reply with that id made, so that a resend stores nothing twice.
    std::map<QString, qint64> created;
    std::vector<Company> companies;
    std::vector<Branch> branches;
    std::vector<Worker> workers;
    // Kept as the JSON that is answered, so a saved rule comes back with the fields the client
    // sent.
    json::array rewardRules;
    // A record's stored documents, by "{module}/{id}".
    std::map<QString, json::array> documents;
    // One counter for new records, officers, workers, messages, attachments, documents and reward
    // rules, so two things created here do not share an id even when their kinds differ.
    qint64 nextId = 900;
    // Worker status changes stored, replays not counted.
    int statusChanges = 0;
    // Only one rule is armed at a time; arming another replaces it together with its count.
    QString breakRule;
    int breakCount = 0;
    // The officers' login identifiers and card data, kept by their own area.
    OfficerRecordOverlay officerOverlay;

    // The rule to break in this answer, used up as it is read.
    bool breaks(const char *rule)
    {
        // Asking has a side effect: each true result spends one of the count. A value that several
        // fields depend on must therefore be read once into a variable. An officer record asks for
        // "limit" twice, first for documents and then for card images, so it takes a count of 2 to
        // shrink both in one answer.
        if (breakCount <= 0 || breakRule != QLatin1StringView(rule))
            return false;
        --breakCount;
        return true;
    }
};

// Builds the same data on every run from the two sizes alone, with no clock or random source, so
// tests can rely on fixed ids. Later parts read earlier ones: form values come from finished
// officers, customer records from companies, and worker end dates from worker statuses.
std::shared_ptr<State> seed(int activeOfficers, int workers)
{
    auto s = std::make_shared<State>();
    const QStringList officerNames{QStringLiteral("Trần Thị Mai"), QStringLiteral("Lê Văn Hùng"), QStringLiteral("Phạm Thu Trang"),
                                   QStringLiteral("Đỗ Minh Quân"), QStringLiteral("Hoàng Gia Bảo"), QStringLiteral("Vũ Ngọc Ánh"),
                                   QStringLiteral("Bùi Thanh Tâm"), QStringLiteral("Ngô Thị Hạnh")};
    const QStringList positions{QStringLiteral("Chuyên viên tuyển dụng"), QStringLiteral("Trưởng nhóm tuyển dụng"),
                                QStringLiteral("Kế toán"), QStringLiteral("Điều phối lao động")};
    // Gives the ids 101 to 108, all in the home branch. Positions repeat after four, so 105 has
    // the same one as 101.
    for (int i = 0; i < officerNames.size(); ++i) {
        Officer o;
        o.id = 101 + i;
        o.name = officerNames.at(i);
        o.position = positions.at(i % positions.size());
        o.accountId = 501 + i;
        o.username = QStringLiteral("nv%1").arg(101 + i);
        // With eight officers only i = 4 fails the test, so 105 is the one whose account starts
        // locked.
        o.accountActive = i % 5 != 4;
        // Only 108 is archived. officerPage() leaves archived officers out whatever the status
        // filter asks, which is why seven of this group count towards the wanted number.
        o.status = i == 7 ? QStringLiteral("archived") : QStringLiteral("active");
        s->officers.push_back(o);
    }
    const QStringList families{QStringLiteral("Nguyễn"), QStringLiteral("Trần"), QStringLiteral("Lê"), QStringLiteral("Phạm"),
                               QStringLiteral("Hoàng"), QStringLiteral("Võ"), QStringLiteral("Đặng"), QStringLiteral("Bùi")};
    const QStringList givens{QStringLiteral("Minh Anh"), QStringLiteral("Quốc Bảo"), QStringLiteral("Thu Hà"), QStringLiteral("Đức Long"),
                             QStringLiteral("Ngọc Lan")};
    // Seven of the first eight are active.
    for (int i = 0; i < std::max(0, activeOfficers - 7); ++i) {
        // With activeOfficers at 10 the loop runs three times and adds 109, 110 and 111. At 7 or
        // less it adds nobody, because std::max keeps the bound from going negative.
        Officer o;
        o.id = 109 + i;
        // The family name changes at each step and the given name after every eight, so 8 x 5 = 40
        // names pass before one repeats. At i = 8 the result is "Nguyễn Quốc Bảo".
        o.name = families.at(i % families.size()) + u' ' + givens.at((i / families.size()) % givens.size());
        o.position = positions.at(i % positions.size());
        o.accountId = 509 + i;
        o.username = QStringLiteral("nv%1").arg(o.id);
        // The order of the tests decides where both patterns meet: i = 31 gives 31 % 9 = 4 and 31
        // % 7 = 3, and becomes unclassified. The first hits are 112, suspended at i = 3, and 113,
        // unclassified at i = 4.
        o.status = i % 9 == 4 ? QStringLiteral("unclassified") : i % 7 == 3 ? QStringLiteral("suspended") : QStringLiteral("active");
        // Odd steps go to the second branch, so 110, 112 and so on are what a director sees of
        // this group after switching branches.
        o.branchId = i % 2 ? kSecondBranch : kHomeBranch;
        o.role = i % 6 == 1 ? QStringLiteral("manager") : QStringLiteral("recruitment_staff");
        s->officers.push_back(o);
    }
    // Runs after both groups are complete, because the form values below are copied from each
    // officer's name, branch, username and role.
    for (Officer &o : s->officers) {
        // 101 has a short readable code; the others get "OFF-" and 32 capital hex digits cut from
        // a stamp, so both a short and a long code can be seen in the client.
        const QString code = o.id == 101 ? QStringLiteral("NV-0101")
                                         : QStringLiteral("OFF-") + QString::fromStdString(stamp(QStringLiteral("code%1").arg(o.id), 1)).left(32).toUpper();
        // 102's birth date was typed by hand into the ERP; 103's came with a time.
        const QString birth = o.id == 102 ? QStringLiteral("31/02/1990") : o.id == 103 ? QStringLiteral("1991-07-15T00:00:00+07:00")
                                                                                       : QStringLiteral("1992-03-%1").arg(1 + o.id % 28, 2, 10, QLatin1Char('0'));
        // Numbers derived from the id keep each officer recognisable. For 101 the phone is 101 x
        // 7919 = 799819, padded to eight digits behind "09" as 0900799819, and the birth date is
        // day 1 + 101 % 28 = 18, giving 1992-03-18.
        o.values = {{"display_name", o.name},
                    {"officer_code", code},
                    {"work_location", o.branchId == kHomeBranch ? QStringLiteral("Chi nhánh Bình Dương") : QStringLiteral("Chi nhánh Thủ Đức")},
                    {"employment_start_date", QStringLiteral("2024-02-01")},
                    {"probation_start_date", QStringLiteral("2024-02-01")},
                    {"probation_end_date", QStringLiteral("2024-04-01")},
                    {"personal_phone", QStringLiteral("09%1").arg(o.id * 7919 % 100000000, 8, 10, QLatin1Char('0'))},
                    {"personal_email", o.username + QStringLiteral("@zoviri.vn")},
                    {"date_of_birth", birth},
                    {"gender", o.id % 2 ? QStringLiteral("Nữ") : QStringLiteral("Nam")},
                    {"hometown", QStringLiteral("Bình Dương")},
                    {"permanent_address", QStringLiteral("Số %1 Đại lộ Bình Dương, Thủ Dầu Một").arg(o.id)},
                    {"current_address", QStringLiteral("Số %1 Đại lộ Bình Dương, Thủ Dầu Một").arg(o.id)},
                    {"emergency_contact_name", QStringLiteral("Người thân")},
                    {"emergency_contact_phone", QStringLiteral("0912345678")},
                    {"profile_role", o.role},
                    {"officer_type", QStringLiteral("internal")}};
    }
    const QStringList companyNames{QStringLiteral("Công ty TNHH Điện tử Sao Mai"), QStringLiteral("Công ty CP May mặc Phú Thịnh"),
                                   QStringLiteral("Công ty TNHH Thực phẩm An Khang"), QStringLiteral("Công ty CP Cơ khí Tân Tiến")};
    // Odd positions belong to the second branch (202 and 204), and only the fourth company, 204,
    // is archived.
    for (int i = 0; i < companyNames.size(); ++i)
        s->companies.push_back({201 + i, companyNames.at(i), i % 2 ? kSecondBranch : kHomeBranch, i == 3, 1});
    // Each company gets a customer record with the same id. archivedCompany() and the customer
    // list match the two by that id, so they must stay equal.
    for (const Company &c : s->companies) {
        Record r{c.id, c.name, QStringLiteral("Khách hàng sản xuất"), c.archived ? QStringLiteral("inactive") : QStringLiteral("active"), c.branchId, 1};
        // section(' ', -2) keeps the last two words, so "Công ty TNHH Điện tử Sao Mai" becomes
        // "Sao Mai". The tax code is "37" and eight digits of the id times 104729: 201 gives
        // 21050529, so 3721050529.
        r.values = {{"name", c.name}, {"short_name", c.name.section(u' ', -2)}, {"tax_code", QStringLiteral("37%1").arg(c.id * 104729, 8, 10, QLatin1Char('0'))},
                    {"region", QStringLiteral("Bình Dương")}, {"address", QStringLiteral("KCN VSIP 1, Thuận An")},
                    {"legal_entity_id", QStringLiteral("251")}, {"internal_owner_user_id", QStringLiteral("101")},
                    {"contact_person_name", QStringLiteral("Chị Hạnh")}, {"contact_person_phone", QStringLiteral("0274 3765 888")},
                    {"payment_terms", QStringLiteral("Thanh toán trong 30 ngày")}, {"notes", QString()}};
        s->records["companies"].push_back(r);
    }
    // The customers above and contract 261 name entity 251 in their values, so changing that id
    // here means changing it there too.
    s->records["legal-entities"] = {
        {251, QStringLiteral("Công ty TNHH Dịch vụ Nhân lực Zoviri"), QStringLiteral("MST 3702000251"), QStringLiteral("active"), kHomeBranch, 1,
         {{"name", QStringLiteral("Công ty TNHH Dịch vụ Nhân lực Zoviri")}, {"short_name", QStringLiteral("Zoviri HR")}, {"code", QStringLiteral("PN-01")},
          {"tax_code", QStringLiteral("3702000251")}, {"phone", QStringLiteral("0274 3800 251")}, {"address", QStringLiteral("Thủ Dầu Một, Bình Dương")},
          {"representative_name", QStringLiteral("Lê Quốc Hùng")}, {"representative_position", QStringLiteral("Giám đốc")}}},
        {252, QStringLiteral("Công ty CP Cung ứng Lao động Phương Nam"), QStringLiteral("MST 3702000252"), QStringLiteral("inactive"), kSecondBranch, 1,
         {{"name", QStringLiteral("Công ty CP Cung ứng Lao động Phương Nam")}, {"short_name", QStringLiteral("Phương Nam")}, {"code", QStringLiteral("PN-02")},
          {"tax_code", QStringLiteral("3702000252")}, {"phone", QString()}, {"address", QStringLiteral("Thủ Đức, TP. Hồ Chí Minh")},
          {"representative_name", QStringLiteral("Phạm Thu Trang")}, {"representative_position", QStringLiteral("Tổng giám đốc")}}},
    };
    // 261 is the fully linked sample, with customer 201 and entity 251. 262 is expired and carries
    // neither link, so an editor also meets a contract whose keys are absent.
    s->records["contracts"] = {
        {261, QStringLiteral("HĐ-2026/015 · Cung ứng lao động"), QStringLiteral("Công ty TNHH Điện tử Sao Mai"), QStringLiteral("active"), kHomeBranch, 1,
         {{"title", QStringLiteral("Cung ứng lao động lắp ráp")}, {"signed_date", QStringLiteral("2026-01-05")}, {"effective_date", QStringLiteral("2026-01-10")},
          {"expiry_date", QStringLiteral("2026-12-31")}, {"amount", QStringLiteral("1200000000")}, {"note", QString()}, {"status", QStringLiteral("active")},
          {"customer_id", QStringLiteral("201")}, {"legal_entity_id", QStringLiteral("251")}}},
        {262, QStringLiteral("HĐ-2025/031 · Dịch vụ tuyển dụng"), QStringLiteral("Công ty CP May mặc Phú Thịnh"), QStringLiteral("expired"), kSecondBranch, 1,
         {{"title", QStringLiteral("Dịch vụ tuyển dụng thời vụ")}, {"signed_date", QStringLiteral("2025-03-01")}, {"effective_date", QStringLiteral("2025-03-01")},
          {"expiry_date", QStringLiteral("2025-12-31")}, {"amount", QStringLiteral("450000000")}, {"note", QString()}, {"status", QStringLiteral("expired")}}},
    };
    // parent_contract_id ties this appendix to contract 261. Several values are empty, so the
    // editor has to cope with a draft that has no signing date, expiry or amount.
    s->records["contract-appendices"] = {
        {271, QStringLiteral("PL-01 · Điều chỉnh đơn giá"), QStringLiteral("HĐ-2026/015"), QStringLiteral("draft"), kHomeBranch, 1,
         {{"title", QStringLiteral("Điều chỉnh đơn giá quý II")}, {"signed_date", QString()}, {"effective_date", QStringLiteral("2026-04-01")},
          {"expiry_date", QString()}, {"amount", QString()}, {"note", QString()}, {"status", QStringLiteral("draft")}, {"parent_contract_id", QStringLiteral("261")}}},
    };
    // Support requests have no edit values. Their content is the messages and notes, which start
    // empty and grow through the reply route.
    s->records["support"] = {
        {281, QStringLiteral("Không đăng nhập được ứng dụng chấm công"), QStringLiteral("Nguyễn Văn Tú"), QStringLiteral("new"), kHomeBranch, 1, {}},
        {282, QStringLiteral("Cập nhật số tài khoản ngân hàng"), QStringLiteral("Lý Thị Hoa"), QStringLiteral("handling"), kHomeBranch, 1, {}},
        {283, QStringLiteral("Xin xác nhận thu nhập"), QStringLiteral("Trịnh Văn Nam"), QStringLiteral("done"), kSecondBranch, 1, {}},
    };
    // Two active branches and one inactive, so that a picker which forgot to leave out inactive
    // branches would show a third entry.
    s->branches = {{kHomeBranch, QStringLiteral("Chi nhánh Bình Dương"), true, 1},
                   {kSecondBranch, QStringLiteral("Chi nhánh Thủ Đức"), true, 1},
                   {5, QStringLiteral("Chi nhánh Đồng Nai"), false, 1}};
    const QStringList workerNames{QStringLiteral("Nguyễn Văn Tú"), QStringLiteral("Lý Thị Hoa"), QStringLiteral("Trịnh Văn Nam"),
                                  QStringLiteral("Đặng Thị Lan"), QStringLiteral("Phan Minh Đức")};
    // Only the first four members are given here, and only 704 (i = 3) starts as "Tạm nghỉ". The
    // remaining members hold their defaults until the loop over all workers below.
    for (int i = 0; i < workerNames.size(); ++i)
        s->workers.push_back({701 + i, workerNames.at(i), i == 3 ? QStringLiteral("Tạm nghỉ") : QStringLiteral("Đang làm"), 1});
    // The rest over pages of 20 (forty more by default), in every status, some without a badge or a start date.
    const QStringList workerGivens{QStringLiteral("Văn An"), QStringLiteral("Thị Bích"), QStringLiteral("Văn Cường"), QStringLiteral("Thị Duyên"),
                                   QStringLiteral("Minh Hải"), QStringLiteral("Thị Kim"), QStringLiteral("Quốc Việt")};
    // Ids go on from 706. The status tests overlap and the first one wins: i = 17 gives 17 % 5 = 2
    // and 17 % 7 = 3, and becomes "Nghỉ việc". When five workers or fewer are asked for, the loop
    // does not run and the five named ones remain.
    for (int i = 0; i < workers - int(workerNames.size()); ++i)
        s->workers.push_back({706 + i, families.at(i % families.size()) + u' ' + workerGivens.at(i % workerGivens.size()),
                              i % 5 == 2 ? QStringLiteral("Nghỉ việc") : i % 7 == 3 ? QStringLiteral("Tạm nghỉ") : QStringLiteral("Đang làm"), 1});
    // The patterns below follow i, the worker's distance from 701, so a given id has the same
    // badge, branch and dates however many workers are asked for.
    for (Worker &w : s->workers) {
        const int i = int(w.id - 701);
        // Every third worker, starting with 703, is in the second branch; a director sees the
        // others in his home branch.
        w.branchId = i % 3 == 2 ? kSecondBranch : kHomeBranch;
        // Spreads the workers over 201, 202 and 203, so none belongs to the archived company 204.
        w.companyId = 201 + i % 3;
        // Every sixth has no factory badge, every twelfth not even a worker code.
        w.badge = i % 6 == 5 ? QString() : QStringLiteral("SM-%1").arg(4100 + i);
        w.code = i % 12 == 11 ? QString() : QStringLiteral("LD%1").arg(w.id);
        w.sourceId = 101 + i % 3;
        w.phone = i % 4 == 1 ? QString() : QStringLiteral("09%1").arg(w.id * 7927 % 100000000, 8, 10, QLatin1Char('0'));
        // Every tenth worker, starting with 710, has the placeholder date. The others get real
        // days: i = 13 gives month 1 + 13 % 12 = 2 and day 14, so 2026-02-14. The day stays at 28
        // or below, so it exists in each month.
        w.startDate = i % 10 == 9 ? QStringLiteral("0000-00-00") : QStringLiteral("2026-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // Needs the status set by the loops above: only workers who have left get an end date. 708
        // has i = 7 and so 2026-12-08.
        if (w.status == u"Nghỉ việc")
            w.endDate = QStringLiteral("2026-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        // With the next line this gives three kinds of card in a cycle of four: 701 has both
        // sides, 702 and 703 only the front, 704 none.
        w.front = i % 4 != 3;
        w.back = i % 4 == 0;
        // "0792" and eight digits make twelve: 701 x 104729 = 73415029, so 079273415029. Creating
        // a worker with that number answers the duplicate refusal that names 701.
        w.cccd = QStringLiteral("0792%1").arg(w.id * 104729 % 100000000, 8, 10, QLatin1Char('0'));
        // Month 01 to 09 and day 10 to 19, so each date is real: i = 12 gives 1992-04-12.
        w.birth = QStringLiteral("199%1-0%2-1%3").arg(i % 10).arg(1 + i % 9).arg(i % 10);
        w.gender = i % 2 ? QStringLiteral("Nữ") : QStringLiteral("Nam");
        w.address = QStringLiteral("Số %1 đường Lê Lợi, Thủ Dầu Một").arg(w.id);
    }
    // One rule with two steps, 200000 from a count of 5 and 350000 from 20. It is at version 2, so
    // saving it with that version answers 3.
    s->rewardRules = {json::object{{"id", 801}, {"version", 2}, {"company_id", 201}, {"company_name", "Công ty TNHH Điện tử Sao Mai"},
                                   {"site_id", nullptr}, {"department_id", nullptr}, {"starts_on", "2026-01-01"},
                                   {"ends_on", "2026-12-31"}, {"mode", "tiered"}, {"enabled", true}, {"amount_vnd", nullptr},
                                   {"tiers", json::array{json::object{{"min_count", 5}, {"amount_vnd", 200000}},
                                                         json::object{{"min_count", 20}, {"amount_vnd", 350000}}}}}};
    return s;
}

// The additional branch the request names, if any.
std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    // An empty header or one that is not a number fails toLongLong(), and the request then counts
    // as naming no branch. That differs from naming the home branch: without a header, answer()
    // adds no echo.
    const QByteArray header = r.header("X-ZOZ-Management-Branch");
    bool ok = false;
    const qint64 id = header.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The branch whose records the request sees.
qint64 workingBranch(const RecordedRequest &r)
{
    // For a director this picks the records he sees: header 4 shows the second branch, no header
    // shows branch 3. Administrators' lists do not filter by it, but records they create without a
    // branch_id are placed here.
    return requestBranch(r).value_or(kHomeBranch);
}

// Wraps data in the usual envelope of ok and data. Handlers send their successes through here so
// that the branch echo is added in one place; data is moved in, so the caller must not use it
// afterwards.
Response answer(const std::shared_ptr<State> &state, const RecordedRequest &r, json::object data, int status = 200)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    // The "branch" rule is asked for only when the header was there to be echoed, so a request
    // without the header does not use up the count. Broken, branch 3 is echoed as 4.
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = state->breaks("branch") ? *branch + 1 : *branch;
    Response out = Response::json(body);
    out.status = status;
    return out;
}

// Takes the code first and the status last, with 403 as the default, while DemoServer::failure()
// wants the status first. Refusals do not pass through answer(), so the branch echo is not added
// to them here.
Response refused(const char *code, const QString &message, int status = 403)
{
    return DemoServer::failure(status, code, message);
}

// A director whose role is also "admin" counts as a director, not as an administrator. The two
// cases never overlap, and the handlers can treat them as alternatives.
bool companyAdmin(const DemoUser &user)
{
    return user.role == u"admin" && !user.isBranchDirector();
}

bool manages(const DemoUser &user)
{
    return companyAdmin(user) || user.isBranchDirector();
}

// The side is part of the hashed text, as in "officer-card101front#1", so front and back have
// different stamps although they share one version.
std::string sideStamp(const QString &owner, qint64 id, const char *side, qint64 version)
{
    return stamp(owner + QString::number(id) + QLatin1StringView(side), version);
}

// "sides" lists only the pictures that exist, while "side_revisions" covers both. A client needs
// the revision of a missing side too, because the first upload must send it as
// expected_fingerprint.
json::object officerIdentity(const std::shared_ptr<State> &state, const Officer &o)
{
    json::array sides;
    for (const auto &[side, present] : {std::pair{"front", o.frontPresent}, std::pair{"back", o.backPresent}}) {
        if (present)
            sides.push_back(json::object{{"side", side},
                                         {"download_path", QStringLiteral("/api/erp-mobile/v1/management/officers/%1/identity/%2")
                                                               .arg(o.id).arg(QLatin1StringView(side)).toStdString()}});
    }
    return json::object{{"masked_number", "********1234"},
                        {"sides", std::move(sides)},
                        {"max_image_bytes", state->breaks("limit") ? 1 : 8 * 1024 * 1024},
                        {"side_revisions", json::object{{"front", sideStamp(QStringLiteral("officer-card"), o.id, "front", o.identityVersion)},
                                                        {"back", sideStamp(QStringLiteral("officer-card"), o.id, "back", o.identityVersion)}}}};
}

// Builds the full officer answer used by the detail route and by most officer writes. Writers must
// change the officer and its counters first, since the stamps are computed from the values at this
// moment.
json::object officerRecord(const std::shared_ptr<State> &state, const Officer &o)
{
    // Read once and applied to the record, finance, account and document stamps together. Asking
    // per field would spend the count within one answer and leave the stamps disagreeing about
    // which version they show.
    const bool fresh = !state->breaks("version");
    const qint64 version = fresh ? o.version : o.version - 1;
    const qint64 accountVersion = fresh ? o.accountVersion : o.accountVersion - 1;
    json::array roles{json::object{{"label", "Chuyên viên tuyển dụng"}, {"value", "recruitment_staff"}},
                      json::object{{"label", "Điều phối"}, {"value", "coordinator"}}};
    // The elements are evaluated from left to right, so the rules asked for inside are spent in
    // this order: "id" first, then "limit" for documents, then "limit" for card images.
    json::object out{
        {"id", state->breaks("id") ? o.id + 1 : o.id},
        {"title", text(o.name)},
        {"subtitle", text(o.position)},
        {"status", text(o.status)},
        {"expected_fingerprint", stamp(QStringLiteral("officer%1").arg(o.id), version)},
        {"expected_version", version},
        {"fields", json::array{json::object{{"label", "Chức danh"}, {"value", text(o.position)}},
                               json::object{{"label", "Tên đăng nhập"}, {"value", text(o.username)}}}},
        {"permissions", json::object{{"can_edit", true}, {"can_change_status", true},
                                     {"can_view_officer_financial_profile", true},
                                     // 104's bank details may only be read.
                                     {"can_edit_officer_financial_profile", o.id != 104},
                                     {"can_edit_officer_account_identity", true},
                                     {"can_edit_officer_account_role", true},
                                     {"can_change_officer_account_status", true},
                                     {"can_reset_officer_account_password", true},
                                     {"can_revoke_officer_account_sessions", true},
                                     {"can_view_officer_documents", true},
                                     {"can_upload_officer_document", true},
                                     {"can_view_officer_identity", true},
                                     {"can_replace_officer_identity", true}}},
        {"officer_document_upload_revision", stamp(QStringLiteral("officer-documents%1").arg(o.id), fresh ? o.documentVersion : o.documentVersion - 1)},
        {"officer_document_upload_max_bytes", state->breaks("limit") ? 1 : 10 * 1024 * 1024},
        {"officer_identity", officerIdentity(state, o)},
        {"officer_account_role", json::object{{"account_id", o.accountId}, {"role", text(o.role)},
                                              {"expected_version", accountVersion}, {"roles", roles}}},
        {"officer_account_status", json::object{{"account_id", o.accountId}, {"active", o.accountActive},
                                                {"expected_version", accountVersion}}},
        {"officer_account_password", json::object{{"account_id", o.accountId}, {"expected_version", accountVersion}}},
        {"officer_account_sessions", json::object{{"account_id", o.accountId}, {"expected_version", accountVersion}}},
        {"officer_account_identity", json::object{{"account_id", o.accountId}, {"expected_version", accountVersion},
                                                  {"username", text(o.username)}, {"email", nullptr}, {"phone", nullptr}}},
        {"financial_revision", stamp(QStringLiteral("finance%1").arg(o.id), version)},
        {"edit_values", [&o] {
             // The stored pairs become a JSON object at this point, so the client reads them by
             // key; an empty value is sent as an empty string and not left out.
             json::object values;
             for (const auto &[key, value] : o.values)
                 values[key] = text(value);
             return values;
         }()},
        {"officer_type_options", json::array{json::object{{"label", "Nội bộ"}, {"value", "internal"}},
                                             json::object{{"label", "Vendor"}, {"value", "vendor"}}}},
        {"officer_financial_profile", json::object{{"bank_name", text(o.bankName)},
                                                   {"bank_account_number_masked", text(QString(8, u'*') + o.bankAccountLast4)},
                                                   {"bank_account_holder", text(o.name.toUpper())},
                                                   {"bank_branch", "Bình Dương"},
                                                   {"social_insurance_number_masked", text(QString(8, u'*') + o.insuranceLast4)},
                                                   {"social_insurance_status", text(o.insuranceStatus)},
                                                   {"social_insurance_joined_at", text(o.insuranceJoinedAt)}}},
    };
    // The function is empty until installManagementRoutes() has received it from the contract
    // routes; calling an empty std::function would throw, hence the test.
    if (state->contractGrant)
        state->contractGrant(out, o.id);
    // Runs last, so the identity area can replace anything set above it. Note that it takes the id
    // first, while contractGrant takes the record first.
    if (state->officerOverlay)
        state->officerOverlay(o.id, out);
    return out;
}

// Returns null for an unknown id. The pointer leads into the officers vector, so a change through
// it is a change to the store.
Officer *officerById(State &state, qint64 id)
{
    for (Officer &o : state.officers) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

// A missing, non-numeric, zero or negative page becomes 1: toInt() gives 0 for text it cannot
// read, and std::max lifts it. The overload further down takes the number found here and cuts the
// list.
qint64 pageOf(const RecordedRequest &r)
{
    return std::max(1, r.queryValue(QStringLiteral("page")).toInt());
}

// A change to one officer, the path's first number: unknown officers are not found. `handle` takes
// the request, its body, the officer and the path's match.
template <typename Handle>
void officerChange(DemoServer &server, const std::shared_ptr<State> &state, const char *method, const QString &path, Handle handle)
{
    // Both state and handle are copied into the stored handler, so nothing refers back to this
    // call. The lambda has no stated return type, so handle must return exactly Response, like
    // refused() does, or the template will not compile.
    server.authorized(method, DemoServer::erp(path),
                      [state, handle](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          // The path's first group must be the officer's id. A number too long for
                          // qint64 reads as 0, which no officer has, and so ends as not found.
                          Officer *o = officerById(*state, m.captured(1).toLongLong());
                          if (!o)
                              return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                          // The body is read as JSON for every change. The two multipart uploads
                          // that come through here ignore this argument and read their fields from
                          // the request.
                          return handle(r, DemoServer::body(r), *o, m);
                      });
}

// The account changes ask for the acting user's own password: the demo accepts "123456".
bool wrongPassword(const json::object &body)
{
    // Asked before any version is compared, so a wrong password answers 401 even when the form is
    // stale too, and the account and its counter stay as they were.
    return DemoServer::text(body, "current_password") != u"123456";
}

const QStringList kRecordModules{QStringLiteral("companies"), QStringLiteral("legal-entities"), QStringLiteral("contracts"),
                                 QStringLiteral("contract-appendices"), QStringLiteral("support")};

// Each pair is label first, value second. Both are plain char pointers, so swapping them compiles
// and shows the code to the user instead of the label.
json::array choices(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    json::array out;
    for (const auto &[label, value] : entries)
        out.push_back(json::object{{"label", label}, {"value", value}});
    return out;
}

// Contracts and appendices have no test of their own and take the last set. A new module would get
// the contract statuses too, unless it is given a branch here.
json::array statusChoices(const QString &module)
{
    if (module == u"officers")
        return choices({{"Đang làm việc", "active"}, {"Tạm ngưng", "suspended"}, {"Chưa phân loại", "unclassified"}});
    if (module == u"companies")
        return choices({{"Đang hợp tác", "active"}, {"Ngừng hợp tác", "inactive"}});
    if (module == u"legal-entities")
        return choices({{"Đang hoạt động", "active"}, {"Ngừng hoạt động", "inactive"}});
    if (module == u"support")
        return choices({{"Mới", "new"}, {"Đang xử lý", "handling"}, {"Chờ phản hồi", "waiting"}, {"Hoàn tất", "done"}});
    return choices({{"Hiệu lực", "active"}, {"Hết hạn", "expired"}, {"Nháp", "draft"}});
}

// Ids are numbers here. The branches in the support form are sent as label and value with the id
// as text, so the two lists are not interchangeable.
json::array branchChoices(const std::shared_ptr<State> &state)
{
    json::array out;
    for (const Branch &b : state->branches) {
        if (b.active)
            out.push_back(json::object{{"id", b.id}, {"name", text(b.name)}});
    }
    return out;
}

// Feeds the customer editor's two pickers. The records map is read with operator[], which may add
// an empty list, so the state cannot be const here.
json::object customerFormOptions(const std::shared_ptr<State> &state)
{
    json::array entities;
    for (const Record &r : state->records["legal-entities"])
        entities.push_back(json::object{{"id", r.id}, {"name", text(r.title)}});
    json::array owners;
    // Keeps the picker short: active officers up to 112. 108 drops out as archived and 112 as
    // suspended, and officers created at run time have ids from 900 and are not offered.
    for (const Officer &o : state->officers) {
        if (o.status == u"active" && o.id <= 112)
            owners.push_back(json::object{{"branch_id", o.branchId}, {"id", o.id}, {"name", text(o.name)}});
    }
    return json::object{{"legal_entities", std::move(entities)}, {"owners", std::move(owners)}};
}

// One page of 20; a page past the end comes back empty with the number asked for.
json::object pageOf(json::array all, qint64 page)
{
    const auto total = qint64(all.size());
    // Rounds up: 45 rows give (45 + 19) / 20 = 3 pages. An empty list still has one page, so a
    // client that shows "page 1 of N" never gets 0.
    const qint64 pages = std::max<qint64>(1, (total + 19) / 20);
    json::array items;
    // Page 3 of 45 rows covers the indexes 40 to 44, the total being the smaller bound. The test i
    // >= 0 keeps a page below 1 from indexing before the start of the array.
    for (qint64 i = (page - 1) * 20; i >= 0 && i < std::min(total, page * 20); ++i)
        items.push_back(all[size_t(i)]);
    return json::object{{"items", std::move(items)}, {"page", page}, {"per_page", 20}, {"total_pages", pages}, {"total", total}};
}

bool matchesQuery(const RecordedRequest &r, const QString &title)
{
    // An empty or blank search matches every title. Case is ignored but accents are not: "trần"
    // finds "Trần Thị Mai" and "tran" does not.
    const QString q = r.queryValue(QStringLiteral("q")).trimmed();
    return q.isEmpty() || title.contains(q, Qt::CaseInsensitive);
}

// Filters first and pages afterwards, so the total and the page count describe the filtered list.
// A new filter belongs in the loop, before pageOf().
Response officerPage(const std::shared_ptr<State> &state, const RecordedRequest &r, const DemoUser &user)
{
    const QString status = r.queryValue(QStringLiteral("status"));
    const QString role = r.queryValue(QStringLiteral("officer_role"));
    const QString account = r.queryValue(QStringLiteral("officer_account_status"));
    const QString branch = r.queryValue(QStringLiteral("officer_branch_id"));
    json::array all;
    for (const Officer &o : state->officers) {
        // A filter left empty lets everyone through. The bare test for "unlinked" skips each
        // officer, so that choice answers an empty list. A director is held to the branch of his
        // header whatever officer_branch_id says.
        if (o.status == u"archived" || !matchesQuery(r, o.name) || (!status.isEmpty() && o.status != status)
            || (!role.isEmpty() && o.role != role) || (account == u"active" && !o.accountActive)
            || (account == u"locked" && o.accountActive) || account == u"unlinked"
            || (!branch.isEmpty() && QString::number(o.branchId) != branch)
            || (user.isBranchDirector() && o.branchId != workingBranch(r)))
            continue;
        json::object row{{"id", o.id}, {"title", text(o.name)}, {"subtitle", text(o.position)}, {"status", text(o.status)}};
        all.push_back(std::move(row));
    }
    json::object data = pageOf(std::move(all), pageOf(r));
    data["statuses"] = statusChoices(QStringLiteral("officers"));
    data["permissions"] = json::object{{"can_create", true}};
    data["officer_archive_available"] = true;
    data["can_bulk_manage_officer_attendance_schedules"] = true;
    data["officer_work_fields"] = true;
    data["officer_contact_fields"] = true;
    data["officer_profile_fields"] = true;
    data["officer_type_options"] = choices({{"Nội bộ", "internal"}, {"Vendor", "vendor"}});
    // A director gets an empty list, not a missing key: his new officers take the branch of the
    // request unless the body names one.
    data["branch_options"] = companyAdmin(user) ? branchChoices(state) : json::array();
    return answer(state, r, std::move(data));
}

// Null when there is no such record. An unknown module gets an empty list added to the map on the
// way, which is harmless but rules out a const State. The pointer holds until a record is added to
// that module.
Record *recordById(State &state, const QString &module, qint64 id)
{
    for (Record &record : state.records[module]) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

// Customers created at run time exist only as records, with no Company entry. They end at the
// final return, count as not archived and so appear in the list.
bool archivedCompany(const State &state, qint64 id)
{
    for (const Company &c : state.companies) {
        if (c.id == id)
            return c.archived;
    }
    return false;
}

// The full record as the detail, reply and logo routes answer it. Save and create answer a shorter
// receipt of their own and do not come through here.
json::object recordJson(const std::shared_ptr<State> &state, const QString &module, const Record &record)
{
    json::object values;
    for (const auto &[key, value] : record.values)
        values[key] = text(value);
    // The fingerprint is built from module and id without a separator, as in "companies201#1". The
    // save and logo routes build the same text to compare, so all of them must change together.
    json::object out{{"id", state->breaks("id") ? record.id + 1 : record.id},
                     {"title", text(record.title)},
                     {"subtitle", text(record.subtitle)},
                     {"status", text(record.status)},
                     {"expected_fingerprint", stamp(module + QString::number(record.id), record.version)},
                     {"expected_version", record.version},
                     {"edit_values", std::move(values)},
                     {"status_options", statusChoices(module)},
                     {"permissions", json::object{{"can_edit", true}, {"can_change_status", true}, {"can_reply", true},
                                                  {"can_add_internal_note", true}}}};
    if (module == u"companies")
        out["customer_form_options"] = customerFormOptions(state);
    // What may be uploaded to the record, and how large.
    json::object &permissions = out["permissions"].as_object();
    // Read once for all limits of the record, so one count is enough to shrink both the document
    // and the logo limit of a customer.
    const bool small = state->breaks("limit");
    // Support requests take attachments up to 8 MiB and no documents; the other modules take
    // documents up to 20 MiB. Customers and legal entities also accept a logo up to 2 MiB.
    if (module == u"support") {
        permissions["can_upload_attachment"] = true;
        out["max_attachment_bytes"] = small ? 1 : 8 * 1024 * 1024;
    } else {
        out["contract_document_upload_available"] = true;
        out["contract_document_upload_max_bytes"] = small ? 1 : 20 * 1024 * 1024;
    }
    if (module == u"companies" || module == u"legal-entities") {
        permissions["can_upload_logo"] = true;
        out["max_logo_bytes"] = small ? 1 : 2 * 1024 * 1024;
    }
    // Only support records carry a conversation. The current messages and notes are copied into
    // the answer, so a reply's answer already shows what was just stored.
    if (module == u"support") {
        out["support_requester"] = false;
        out["messages"] = record.messages;
        out["internal_notes"] = record.notes;
    }
    return out;
}

Response modulePage(const std::shared_ptr<State> &state, const RecordedRequest &r, const DemoUser &user, const QString &module)
{
    // The same address with form=1 answers the contract editor's pickers instead of a list, and
    // returns before any filter or page is read.
    if (r.queryValue(QStringLiteral("form")) == u"1") {
        json::array companies, parents, entities;
        for (const Company &c : state->companies) {
            if (!c.archived)
                companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}});
        }
        for (const Record &c : state->records["contracts"])
            parents.push_back(json::object{{"id", c.id}, {"name", text(c.title)}});
        for (const Record &e : state->records["legal-entities"])
            entities.push_back(json::object{{"id", e.id}, {"name", text(e.title)}});
        return answer(state, r, json::object{{"companies", std::move(companies)}, {"legal_entities", std::move(entities)},
                                             {"parents", std::move(parents)},
                                             {"templates", choices({{"Mẫu cung ứng lao động", "staffing"}, {"Mẫu dịch vụ tuyển dụng", "recruitment"}})}});
    }
    const QString status = r.queryValue(QStringLiteral("status"));
    json::array all;
    for (const Record &record : state->records[module]) {
        // An archived company's record is still reachable by id but not listed. The director's
        // branch is tested here as well, so the totals do not reveal rows from his other branch.
        if ((module == u"companies" && archivedCompany(*state, record.id)) || !matchesQuery(r, record.title)
            || (!status.isEmpty() && record.status != status) || (user.isBranchDirector() && record.branchId != workingBranch(r)))
            continue;
        all.push_back(json::object{{"id", record.id}, {"title", text(record.title)}, {"subtitle", text(record.subtitle)},
                                   {"status", text(record.status)}});
    }
    json::object data = pageOf(std::move(all), pageOf(r));
    data["statuses"] = statusChoices(module);
    data["permissions"] = json::object{{"can_create", true}};
    // A new customer or legal entity is placed in a branch; contracts follow their customer.
    if (companyAdmin(user) && (module == u"companies" || module == u"legal-entities"))
        data["branch_options"] = branchChoices(state);
    // The restore branch is null for the administrator and the request's branch for a director;
    // the key is present in both cases.
    if (module == u"companies") {
        data["customer_form_options"] = customerFormOptions(state);
        data["can_restore_customers"] = true;
        data["customer_restore_branch_id"] = user.isBranchDirector() ? json::value(workingBranch(r)) : json::value(nullptr);
    }
    // The administrator must name a branch and gets the active ones to choose from. A director
    // gets an empty list and branch_required false.
    if (module == u"support") {
        json::array branches;
        for (const Branch &b : state->branches) {
            if (b.active)
                branches.push_back(json::object{{"label", text(b.name)}, {"value", std::to_string(b.id)}});
        }
        data["support_create_options"] = json::object{
            {"categories", choices({{"Tài khoản & đăng nhập", "account"}, {"Chấm công", "attendance"}, {"Lương & thu nhập", "payroll"}})},
            {"priorities", choices({{"Thấp", "low"}, {"Bình thường", "normal"}, {"Cao", "high"}})},
            {"branches", companyAdmin(user) ? std::move(branches) : json::array()},
            {"branch_required", companyAdmin(user)}};
    }
    return answer(state, r, std::move(data));
}

// A save the sample server is told to refuse, or none.
std::optional<Response> refusedSave(const std::shared_ptr<State> &state)
{
    // Callers ask this before they change anything, so a refused save leaves the record and its
    // version as they were. Only one rule can be armed, so at most one of the two tests succeeds.
    if (state->breaks("conflict"))
        return refused("stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."), 409);
    if (state->breaks("forbidden"))
        return refused("forbidden", QStringLiteral("Bạn không còn quyền sửa hồ sơ này."), 403);
    return std::nullopt;
}

// Stored, but the answer is lost on the way when the server is told so.
Response delivered(const std::shared_ptr<State> &state, Response response)
{
    // The response is built before this is called, so the change is stored whether or not the
    // answer arrives. A create, reply or worker save sent again with the same key is then
    // recognised in State::created.
    if (state->breaks("lose"))
        return Response::drop(Fault::DropAfterBody);
    return response;
}

// Keeps only the string members. Numbers, booleans, nulls and nested objects, such as a numeric
// branch_id or the create_account object, do not become form values and must be read from the body
// by name.
std::vector<std::pair<std::string, QString>> valuesOf(const json::object &body)
{
    std::vector<std::pair<std::string, QString>> values;
    for (const auto &entry : body) {
        if (entry.value().is_string())
            values.push_back({std::string(entry.key()), QString::fromStdString(std::string(entry.value().get_string()))});
    }
    return values;
}

// A partial update: keys missing from the body keep their old value, known keys are overwritten
// where they stand, and new ones are added at the end. An empty string counts as a value and
// clears the field.
void mergeValues(std::vector<std::pair<std::string, QString>> &into, const json::object &body)
{
    for (const auto &[key, value] : valuesOf(body)) {
        // The fingerprint travels in the same body but only guards the save; stored as a value, it
        // would come back to the client as a form field.
        if (key == "expected_fingerprint")
            continue;
        auto it = std::find_if(into.begin(), into.end(), [&key](const auto &entry) { return entry.first == key; });
        if (it == into.end())
            into.push_back({key, value});
        else
            it->second = value;
    }
}

void installRecordRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // The entry call that tells the client which areas to show. The handlers of the single areas
    // decide for themselves and do not consult this answer.
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!manages(user))
                              return refused("management_forbidden", QStringLiteral("Không có quyền quản lý."));
                          json::object capabilities{{"audit_logs", true}, {"branch_kpi_targets", true}, {"branch_reward_rules", true},
                                                    {"organization_departments", true}};
                          // These capabilities are absent for a director, not false, so a client
                          // must treat a missing key as no.
                          if (companyAdmin(user)) {
                              for (const char *key : {"organization_branches", "organization_branch_directors",
                                                      "organization_departments_workspace", "channel_connections",
                                                      "worker_identity_reconciliation"})
                                  capabilities[key] = true;
                          }
                          // A director works with fewer modules than the administrator.
                          capabilities["document_version_history"] = true;
                          capabilities["document_library_manage"] = true;
                          capabilities["document_library_templates"] = true;
                          capabilities["document_template_archive"] = true;
                          // The two lists differ by one entry: "contract-appendices" is only in
                          // the administrator's.
                          json::array modules = companyAdmin(user)
                              ? json::array{"officers", "companies", "legal-entities", "contracts", "contract-appendices", "support", "workers"}
                              : json::array{"officers", "companies", "legal-entities", "contracts", "support", "workers"};
                          return answer(state, r, json::object{{"modules", std::move(modules)}, {"capabilities", std::move(capabilities)}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/branch-context")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          json::array branches;
                          if (state->breaks("branch-denied"))
                              return refused("management_forbidden", QStringLiteral("Không có quyền quản lý."));
                          // An administrator gets an empty list here, since only directors switch
                          // between branches. "one-branch" removes the last entry and so leaves
                          // the primary one.
                          if (user.isBranchDirector()) {
                              branches = {json::object{{"id", kHomeBranch}, {"name", "Chi nhánh Bình Dương"}, {"primary", true}},
                                          json::object{{"id", kSecondBranch}, {"name", "Chi nhánh Thủ Đức"}, {"primary", false}}};
                              if (state->breaks("one-branch"))
                                  branches.pop_back();
                          }
                          return answer(state, r, json::object{{"branches", std::move(branches)}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/officers")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // The same address serves two things: with this query it answers the
                          // companies an account may be tied to, without it the page of officers.
                          if (r.queryValue(QStringLiteral("account_company_options")) == u"1") {
                              json::array companies;
                              for (const Company &c : state->companies) {
                                  if (!c.archived)
                                      companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}});
                              }
                              return answer(state, r, json::object{{"companies", std::move(companies)}});
                          }
                          return officerPage(state, r, user);
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const Officer *o = officerById(*state, m.captured(1).toLongLong());
                          return o ? answer(state, r, officerRecord(state, *o))
                                   : refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                      });
    officerChange(server, state, "PATCH", QStringLiteral("/management/officers/([0-9]+)/status"),
                  [state](const RecordedRequest &r, const json::object &body, Officer &o, const QRegularExpressionMatch &) {
                      // The client must send the stamp it was last given. At version 1 that is the
                      // hash of "officer101#1"; after the change the record answers
                      // "officer101#2", and repeating the old request gets 409.
                      if (DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(stamp(QStringLiteral("officer%1").arg(o.id), o.version)))
                          return refused("stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."), 409);
                      o.status = DemoServer::text(body, "status");
                      ++o.version;
                      return answer(state, r, officerRecord(state, o));
                  });
    officerChange(server, state, "PATCH", QStringLiteral("/management/officers/([0-9]+)/account-(role|status|identity)"),
                  [state](const RecordedRequest &r, const json::object &body, Officer &o, const QRegularExpressionMatch &m) {
                      if (wrongPassword(body))
                          return refused("officer_role_password_invalid", QStringLiteral("Mật khẩu không đúng."), 401);
                      const json::value *version = body.if_contains("expected_version");
                      // The version must be a JSON integer equal to the stored one. A missing
                      // value, the text "1" or a fraction is refused like an outdated one.
                      if (!version || !version->is_int64() || version->get_int64() != o.accountVersion)
                          return refused("stale", QStringLiteral("Tài khoản đã thay đổi."), 409);
                      const QString what = m.captured(2);
                      // One route serves three changes, chosen by the path's second group. For the
                      // status, an "active" that is missing or not a boolean locks the account.
                      // The identity change takes the username and leaves it alone when it is not
                      // sent.
                      if (what == u"role")
                          o.role = DemoServer::text(body, "role");
                      else if (what == u"status")
                          o.accountActive = body.contains("active") && body.at("active").is_bool() && body.at("active").as_bool();
                      else if (body.contains("username"))
                          o.username = DemoServer::text(body, "username");
                      // Moves the version shown in all account parts of the record at once, so a
                      // role form opened before a status change is stale after it.
                      ++o.accountVersion;
                      return answer(state, r, officerRecord(state, o));
                  });
    officerChange(server, state, "POST", QStringLiteral("/management/officers/([0-9]+)/account-(password|sessions)"),
                  [state](const RecordedRequest &r, const json::object &body, Officer &o, const QRegularExpressionMatch &m) {
                      if (wrongPassword(body))
                          return refused("officer_role_password_invalid", QStringLiteral("Mật khẩu không đúng."), 401);
                      ++o.accountVersion;
                      const qint64 version = state->breaks("version") ? o.accountVersion - 1 : o.accountVersion;
                      json::object result{{"account_id", o.accountId}, {"expected_version", version}, {"sessions_revoked", true}};
                      const bool password = m.captured(2) == u"password";
                      if (password)
                          result["force_password_change"] = true;
                      // Answers a short receipt and not the whole record: the id and one part,
                      // named after the action in the path. Only a password reset adds
                      // force_password_change; both actions report the sessions as revoked.
                      return answer(state, r, json::object{{"id", state->breaks("id") ? o.id + 1 : o.id},
                                                           {password ? "officer_account_password" : "officer_account_sessions",
                                                            std::move(result)}});
                  });
    officerChange(server, state, "PATCH", QStringLiteral("/management/officers/([0-9]+)/financial-profile"),
                  [state](const RecordedRequest &r, const json::object &body, Officer &o, const QRegularExpressionMatch &) {
                      if (body.contains("bank_name"))
                          o.bankName = DemoServer::text(body, "bank_name");
                      if (DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(stamp(QStringLiteral("finance%1").arg(o.id), o.version)))
                          return refused("stale", QStringLiteral("Hồ sơ đã thay đổi."), 409);
                      // Each pair ties a body key to the field it fills, so both numbers go
                      // through the same reduction. A key that was not sent leaves its stored tail
                      // unchanged.
                      for (auto [key, last4] : {std::pair{"bank_account_number", &o.bankAccountLast4},
                                                std::pair{"social_insurance_number", &o.insuranceLast4}}) {
                          if (!body.contains(key))
                              continue;
                          // Drops spaces, dashes and non-ASCII characters, then keeps the last
                          // four: "1234 5678 90" becomes "7890". Fewer than five characters leave
                          // an empty tail, because four would show the whole number behind the
                          // mask.
                          QString digits;
                          for (const QChar c : DemoServer::text(body, key)) {
                              if (c.isLetterOrNumber() && c.unicode() < 128)
                                  digits.append(c);
                          }
                          *last4 = digits.size() >= 5 ? digits.right(4) : QString();
                      }
                      if (body.contains("social_insurance_status"))
                          o.insuranceStatus = DemoServer::text(body, "social_insurance_status");
                      if (body.contains("social_insurance_joined_at"))
                          o.insuranceJoinedAt = DemoServer::text(body, "social_insurance_joined_at");
                      ++o.version;
                      // The record must be built after the version moved, so that it carries the
                      // new financial_revision for the next save.
                      json::object record = officerRecord(state, o);
                      json::object &profile = record["officer_financial_profile"].as_object();
                      for (const char *key : {"bank_account_holder", "bank_branch", "social_insurance_status",
                                              "social_insurance_joined_at"}) {
                          // Echoes what was sent over the value officerRecord() filled in, with an
                          // empty string turned into null. The account holder and bank branch have
                          // no field in Officer, so this step is what puts the sent ones into the
                          // answer.
                          if (const json::value *sent = body.if_contains(key)) {
                              const bool empty = sent->is_string() && sent->as_string().empty();
                              profile[key] = empty ? json::value(nullptr) : *sent;
                          }
                      }
                      return answer(state, r, std::move(record));
                  });
}

void installOrganizationRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // The branch directory and its directors are management_branch_routes.cpp's.
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/reward-rules")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          // Without branch_id the home branch is meant; a text that is no number
                          // becomes branch 0.
                          const QString asked = r.queryValue(QStringLiteral("branch_id"));
                          const qint64 branch = asked.isEmpty() ? kHomeBranch : asked.toLongLong();
                          json::array branches;
                          for (const Branch &b : state->branches) {
                              // The administrator may switch between all active branches, while a
                              // director's picker holds only the branch he asked for.
                              if (b.active && (!user.isBranchDirector() || b.id == branch))
                                  branches.push_back(json::object{{"id", b.id}, {"name", text(b.name)}});
                          }
                          json::array companies;
                          if (!state->breaks("rules-no-companies")) {
                              for (const Company &c : state->companies)
                                  companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}});
                          }
                          // Puts a bare string among the objects, so the client meets a list whose
                          // last entry has neither id nor name.
                          if (state->breaks("rules-company-row"))
                              companies.push_back("Công ty");
                          // A copy, so that writing version 0 below spoils this one answer and not
                          // the stored rules. An empty list leaves the "rules-version" count
                          // untouched, because emptiness is tested first.
                          json::array items = state->rewardRules;
                          if (!items.empty() && state->breaks("rules-version"))
                              items.front().as_object()["version"] = 0;
                          json::object options{{"companies", std::move(companies)}, {"departments", json::array{}}};
                          // The key is left out altogether when the rule is broken; normally it is
                          // there with an empty list.
                          if (!state->breaks("rules-sites"))
                              options["sites"] = json::array{};
                          return answer(state, r, json::object{{"branch_id", state->breaks("scope") ? branch + 1 : branch},
                                                               {"branches", std::move(branches)},
                                                               {"items", std::move(items)},
                                                               {"options", std::move(options)}});
                      });
    server.authorized("PUT", DemoServer::erp(QStringLiteral("/management/reward-rules")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          json::object rule = DemoServer::body(r);
                          const qint64 branch = rule.contains("branch_id") && rule.at("branch_id").is_int64() ? rule.at("branch_id").as_int64() : 0;
                          // Only a JSON true makes this a preview. The flag is removed afterwards,
                          // so it is neither stored with the rule nor echoed in it.
                          const bool preview = rule.contains("preview") && rule.at("preview").is_bool() && rule.at("preview").as_bool();
                          rule.erase("preview");
                          const qint64 version = rule.contains("version") && rule.at("version").is_int64() ? rule.at("version").as_int64() : 0;
                          // A version that is missing or not an integer counts as 0, so a new rule
                          // answers 1. Broken, the same number comes back, as if nothing had been
                          // saved.
                          rule["version"] = state->breaks("version") ? version : version + 1;
                          if (json::value *tiers = rule.if_contains("tiers"); tiers && tiers->is_array()) {
                              json::array &list = tiers->as_array();
                              // Orders the steps by min_count, so 20 then 5 is answered as 5 then
                              // 20. Equal counts keep the order in which they were sent, and an
                              // entry without an integer count is taken as 0 and goes to the
                              // front.
                              std::stable_sort(list.begin(), list.end(), [](const json::value &a, const json::value &b) {
                                  const auto count = [](const json::value &v) {
                                      const json::value *c = v.is_object() ? v.as_object().if_contains("min_count") : nullptr;
                                      return c && c->is_int64() ? c->as_int64() : 0;
                                  };
                                  return count(a) < count(b);
                              });
                          }
                          // Returns before an id is taken and before anything is stored, but after
                          // sorting and numbering, so the preview shows the rule as a save would
                          // answer it.
                          if (preview)
                              return answer(state, r, json::object{{"branch_id", branch}, {"valid", true}, {"rule", rule}});
                          if (!rule.contains("id"))
                              rule["id"] = state->nextId++;
                          state->rewardRules.push_back(rule);
                          return answer(state, r, rule);
                      });
}

const Company *companyById(const State &state, qint64 id)
{
    for (const Company &c : state.companies) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// An id that matches no company gives an empty name instead of failing, which is what a worker
// created with an unknown company shows.
QString workerCompany(const State &state, const Worker &w)
{
    const Company *c = companyById(state, w.companyId);
    return c ? c->name : QString();
}

QString workerSource(State &state, const Worker &w)
{
    const Officer *o = officerById(state, w.sourceId);
    return o ? o->name : QString();
}

// The workers a request may see: the director's branch, or every branch for the administrator.
bool seesWorker(const RecordedRequest &r, const DemoUser &user, const Worker &w)
{
    // The administrator ignores the header here; for a director it decides, so the same worker
    // disappears when he switches branches.
    return companyAdmin(user) || w.branchId == workingBranch(r);
}

// All filters must hold together, and one left empty does not restrict. The search text may match
// the name, badge, phone or worker code.
bool matchesWorker(const RecordedRequest &r, State &state, const Worker &w)
{
    const QString q = r.queryValue(QStringLiteral("q")).toLower();
    if (!q.isEmpty() && !w.name.toLower().contains(q) && !w.badge.toLower().contains(q) && !w.phone.contains(q)
        && !w.code.toLower().contains(q))
        return false;
    const QString status = r.queryValue(QStringLiteral("status"));
    if (!status.isEmpty() && w.status != status)
        return false;
    // Compares as text, so company_id=201 matches 201 but 0201 does not, and letters match nobody.
    const auto idIs = [&r](const char *key, qint64 id) {
        const QString wanted = r.queryValue(QString::fromLatin1(key));
        return wanted.isEmpty() || wanted == QString::number(id);
    };
    if (!idIs("company_id", w.companyId) || !idIs("branch_id", w.branchId) || !idIs("source_user_id", w.sourceId))
        return false;
    // Only "yes" and "no" filter; another value is treated like none.
    const QString badge = r.queryValue(QStringLiteral("has_badge"));
    if ((badge == u"yes" && w.badge.isEmpty()) || (badge == u"no" && !w.badge.isEmpty()))
        return false;
    // Both bounds are inclusive, and plain text comparison works because YYYY-MM-DD sorts by date.
    // Once a bound is set, workers without a date drop out; "0000-00-00" needs its own test, since
    // as text it lies before any upper bound and would pass one given alone.
    const auto within = [&r](const QString &day, const char *from, const char *to) {
        const QString low = r.queryValue(QString::fromLatin1(from));
        const QString high = r.queryValue(QString::fromLatin1(to));
        if (low.isEmpty() && high.isEmpty())
            return true;
        return !day.isEmpty() && day != u"0000-00-00" && (low.isEmpty() || day >= low) && (high.isEmpty() || day <= high);
    };
    Q_UNUSED(state);
    // The two ranges combine: any end-date bound leaves only workers with an end date, so those
    // without one vanish from the list.
    return within(w.startDate, "start_from", "start_to") && within(w.endDate, "end_from", "end_to");
}

json::object workerRow(State &state, const Worker &w)
{
    return json::object{{"id", w.id},
                        {"full_name", text(w.name)},
                        {"factory_badge_code", text(w.badge)},
                        {"worker_code", text(w.code)},
                        {"company_name", text(workerCompany(state, w))},
                        {"status", text(w.status)},
                        {"source_name", text(workerSource(state, w))},
                        {"start_date", text(w.startDate)}};
}

// Offers what matchesWorker() can filter by. A director's branches are reduced to the one he is
// working in, and archived companies are left out.
json::object workerFilterOptions(State &state, const RecordedRequest &r, const DemoUser &user)
{
    json::array companies;
    for (const Company &c : state.companies) {
        if (!c.archived)
            companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}});
    }
    json::array branches;
    for (const Branch &b : state.branches) {
        if (b.active && (companyAdmin(user) || b.id == workingBranch(r)))
            branches.push_back(json::object{{"id", b.id}, {"name", text(b.name)}});
    }
    json::array sources;
    for (const Officer &o : state.officers) {
        // Seeded workers come from the officers 101 to 103 only, so these three are enough to find
        // each of them.
        if (o.id <= 103)
            sources.push_back(json::object{{"id", o.id}, {"name", text(o.name)}});
    }
    return json::object{{"companies", std::move(companies)}, {"branches", std::move(branches)}, {"sources", std::move(sources)}};
}

// A card side's version: it moves with each image stored for the worker.
std::string workerSideStamp(const Worker &w, const char *side)
{
    return sideStamp(QStringLiteral("worker-card"), w.id, side, w.identityVersion);
}

json::object workerDetail(State &state, const Worker &w, const DemoUser &user)
{
    // A missing side still has an etag, because the upload route compares expected_etag for a
    // first picture too. can_replace appears only for a side that exists, and is true only for a
    // director.
    const auto cardSide = [&](const char *name, bool present) {
        json::object entry{{"present", present}, {"etag", workerSideStamp(w, name)}};
        if (present)
            entry["can_replace"] = user.isBranchDirector();
        return entry;
    };
    json::object identity{{"can_view", true}, {"can_upload", true}, {"front", cardSide("front", w.front)},
                          {"back", cardSide("back", w.back)}};
    // For others the key is absent at this level, while the sides that exist say false.
    if (user.isBranchDirector())
        identity["can_replace"] = true;
    // The sample gives every worker the same manager, officer 102; the name follows if that
    // officer is renamed.
    const Officer *manager = officerById(state, 102);
    // Also used by the card upload, which takes only identity_documents from it, so renaming that
    // key breaks the upload's answer as well.
    return json::object{
        {"id", state.breaks("id") ? w.id + 1 : w.id},
        {"full_name", text(w.name)},
        {"factory_badge_code", text(w.badge)},
        {"worker_code", text(w.code)},
        {"company_name", text(workerCompany(state, w))},
        {"source_name", text(workerSource(state, w))},
        {"manager_name", text(manager ? manager->name : QString())},
        {"phone", text(w.phone)},
        {"worker_type", w.id % 2 ? "Lao động thời vụ" : "Lao động chính thức"},
        {"status", text(w.status)},
        {"start_date", text(w.startDate)},
        {"permissions", json::object{{"status_update", true}, {"edit", true}}},
        {"identity_documents", std::move(identity)},
        {"sections", json::array{"information", "profile", "documents", "employment", "contracts", "attendance", "timeline",
                                 "activity", "income"}},
        {"detail_sections_v2", json::array{"recruitment", "changes", "coordination", "salary", "insurance", "rewards"}},
    };
}

// The quick form's choices and a worker's values. A director edits the contact of a worker of the
// second branch only (`branch_contact`), and the factory of the rest of his branch is fixed.
json::object workerForm(State &state, const RecordedRequest &r, const DemoUser &user, const Worker *w)
{
    // Companies and sources carry their branch_id here, unlike in the list's filters; together
    // with sources_follow_company it lets the form narrow the sources to the chosen company's
    // branch.
    json::array companies;
    for (const Company &c : state.companies) {
        if (!c.archived)
            companies.push_back(json::object{{"id", c.id}, {"name", text(c.name)}, {"branch_id", c.branchId}});
    }
    json::array sources;
    for (const Officer &o : state.officers) {
        if (o.id <= 106)
            sources.push_back(json::object{{"id", o.id}, {"name", text(o.name)}, {"branch_id", o.branchId}});
    }
    // Four outcomes: the administrator has "workspace" for both new and existing workers; a
    // director has "branch_create" for a new one, "branch_quick_edit" for a worker of the branch
    // in his header, and "branch_contact" for one of another branch.
    QString scope = companyAdmin(user) ? QStringLiteral("workspace") : QStringLiteral("branch_create");
    if (w && user.isBranchDirector())
        scope = w->branchId == workingBranch(r) ? QStringLiteral("branch_quick_edit") : QStringLiteral("branch_contact");
    json::object fields;
    // The contact form holds three fields only. The fuller set below is for the administrator and
    // for a worker of the director's current branch.
    if (w && scope == u"branch_contact") {
        fields = json::object{{"full_name", text(w->name)}, {"phone", text(w->phone)}, {"note", ""}};
    } else if (w) {
        fields = json::object{{"full_name", text(w->name)}, {"cccd", text(w->cccd)}, {"date_of_birth", text(w->birth)},
                              {"gender", text(w->gender)}, {"phone", text(w->phone)}, {"company_id", w->companyId},
                              {"source_user_id", w->sourceId}, {"start_date", text(w->startDate)}, {"end_date", text(w->endDate)},
                              {"factory_badge_code", text(w->badge)}, {"permanent_address", text(w->address)},
                              {"issue_date", ""}, {"issue_place", ""}};
    } else {
        fields = json::object{{"source_user_id", "0"}, {"gender", "Nam"}};
    }
    // The rights depend only on whether a worker was given: the new form may create and not edit,
    // the edit form the reverse.
    json::object form{{"permissions", json::object{{"create", !w}, {"edit", bool(w)}}},
                      {"scope", text(scope)},
                      {"fields", std::move(fields)},
                      {"companies", std::move(companies)},
                      {"sources", std::move(sources)},
                      {"sources_follow_company", true}};
    // A new form has no version to guard. For an existing worker the stamp uses the "worker-form"
    // prefix, so it cannot be mistaken for the status form's stamp of the same version.
    if (w) {
        form["expected_version"] = stamp(QStringLiteral("worker-form%1").arg(w->id), w->version);
        form["recruiter_name"] = text(workerSource(state, *w));
        form["cccd_front_present"] = w->front;
        form["cccd_back_present"] = w->back;
    }
    return form;
}

// The identity number belongs to another worker already.
Response duplicateCccd(const Worker &holder)
{
    // Built without answer(), so it has no branch echo. worker_id names the worker who already
    // holds the number, so the client can lead the user to that profile.
    Response out = Response::json(json::object{{"ok", false}, {"code", "worker_cccd_duplicate"}, {"worker_id", holder.id},
                                               {"message", "Số CCCD này đã có hồ sơ lao động."}},
                                  409);
    return out;
}

// Shared by create and edit. The source is not among the fields taken here; the create route sets
// it on its own.
void applyWorkerBody(Worker &w, const json::object &body)
{
    // A key that was not sent leaves the field alone, while a key sent empty clears it.
    const auto take = [&body](const char *key, QString &into) {
        if (body.contains(key))
            into = DemoServer::text(body, key);
    };
    take("full_name", w.name);
    take("cccd", w.cccd);
    take("phone", w.phone);
    take("date_of_birth", w.birth);
    take("gender", w.gender);
    take("start_date", w.startDate);
    take("end_date", w.endDate);
    take("factory_badge_code", w.badge);
    take("permanent_address", w.address);
    if (body.contains("company_id"))
        w.companyId = DemoServer::text(body, "company_id").toLongLong();
    // The picture data itself is not kept; the presence of the key is enough to mark the side as
    // there, and the next line does the same for the back.
    if (body.contains("cccd_front_pasted_data"))
        w.front = true;
    if (body.contains("cccd_back_pasted_data"))
        w.back = true;
}

void installWorkerFormRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // No worker is passed, so workerForm() answers the form for a new one, with create allowed.
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/form-options")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          return answer(state, r, workerForm(*state, r, user, nullptr));
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/edit-form")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          for (const Worker &w : state->workers) {
                              if (w.id != m.captured(1).toLongLong())
                                  continue;
                              // The three rules below spoil the finished form, one field each, so
                              // the rest of the answer stays valid and the client must refuse it
                              // for that field alone.
                              json::object form = workerForm(*state, r, user, &w);
                              if (state->breaks("form-right"))
                                  form["permissions"] = json::object{{"create", true}, {"edit", "true"}};
                              if (state->breaks("form-scope"))
                                  form["scope"] = "workspace";
                              // The stamp keeps its value and length and only changes from
                              // lowercase to capital hex digits.
                              if (state->breaks("form-version"))
                                  form["expected_version"] = QString::fromStdString(std::string(form["expected_version"].as_string())).toUpper().toStdString();
                              return answer(state, r, std::move(form));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
    // A new worker, once per idempotency key.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/workers")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const json::object body = DemoServer::body(r);
                          // Creating and editing use the same prefix, so a key spent on a new
                          // worker also counts as spent for an edit.
                          const QString key = QStringLiteral("worker/") + DemoServer::text(body, "idempotency_key");
                          // Must come before the identity-number check: a resend carries the
                          // number of the worker its first attempt stored, and would otherwise be
                          // refused as a duplicate of itself.
                          if (const auto known = state->created.find(key); known != state->created.end())
                              return answer(state, r, json::object{{"worker_id", known->second}, {"replayed", true}}, 201);
                          for (const Worker &w : state->workers) {
                              if (w.cccd == DemoServer::text(body, "cccd"))
                                  return duplicateCccd(w);
                          }
                          Worker w;
                          w.id = state->nextId++;
                          // A new worker belongs to the branch of the request's header, or to the
                          // home branch without one; the body has no say in it.
                          w.branchId = workingBranch(r);
                          w.sourceId = DemoServer::text(body, "source_user_id").toLongLong();
                          applyWorkerBody(w, body);
                          Q_UNUSED(user);
                          state->workers.push_back(w);
                          // Remembered before the answer is made, so that an attempt whose answer
                          // is lost is still recognised when it comes again.
                          state->created[key] = w.id;
                          return delivered(state, answer(state, r, json::object{{"worker_id", w.id}, {"replayed", false}}, 201));
                      });
    server.authorized("PATCH", DemoServer::erp(QStringLiteral("/workers/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const json::object body = DemoServer::body(r);
                          for (Worker &w : state->workers) {
                              if (w.id != m.captured(1).toLongLong())
                                  continue;
                              const QString key = QStringLiteral("worker/") + DemoServer::text(body, "idempotency_key");
                              // Looked up before the refusals and the version check, because the
                              // first attempt already moved the version: a resend still carries
                              // the old stamp and would otherwise get 409.
                              if (state->created.count(key))
                                  return answer(state, r, json::object{{"worker_id", w.id}, {"replayed", true}});
                              if (std::optional<Response> refusal = refusedSave(state))
                                  return *refusal;
                              // Compared with the stamp the edit form was given. Since a status
                              // change moves the same version, a form opened before one is refused
                              // here.
                              if (DemoServer::text(body, "expected_version")
                                  != QString::fromStdString(stamp(QStringLiteral("worker-form%1").arg(w.id), w.version)))
                                  return refused("stale", QStringLiteral("Hồ sơ lao động đã thay đổi. Hãy tải lại."), 409);
                              applyWorkerBody(w, body);
                              ++w.version;
                              state->created[key] = w.id;
                              return delivered(state, answer(state, r, json::object{{"worker_id", state->breaks("id") ? w.id + 1 : w.id}}));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
}

void installWorkerRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // The form routes have addresses of their own beside the digits-only worker paths, so
    // "/workers/form-options" cannot be taken for a worker's id.
    installWorkerFormRoutes(server, state);
    // The list 20 a page, or with filter_options=1 the choices of the advanced filters.
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!manages(user))
                              return refused("forbidden", QStringLiteral("Bạn không có quyền xem hồ sơ lao động."));
                          if (r.queryValue(QStringLiteral("filter_options")) == u"1")
                              return answer(state, r, workerFilterOptions(*state, r, user));
                          // Holds pointers into state->workers, which is fine because nothing is
                          // added before the rows are built.
                          std::vector<const Worker *> found;
                          for (const Worker &w : state->workers) {
                              if (seesWorker(r, user, w) && matchesWorker(r, *state, w))
                                  found.push_back(&w);
                          }
                          // A missing or unreadable per_page reads as 0 and is raised to 1, so the
                          // client has to send its page size; 200 is lowered to 50.
                          const qint64 perPage = std::clamp<qint64>(r.queryValue(QStringLiteral("per_page")).toLongLong(), 1, 50);
                          const qint64 page = std::max<qint64>(1, r.queryValue(QStringLiteral("page")).toLongLong());
                          // With 45 workers found and 20 a page this gives (45 + 19) / 20 = 3.
                          // Nobody found still counts as one page, and a page past the end answers
                          // no items.
                          const qint64 pages = std::max<qint64>(1, (qint64(found.size()) + perPage - 1) / perPage);
                          json::array items;
                          for (qint64 i = (page - 1) * perPage; i < std::min<qint64>(qint64(found.size()), page * perPage); ++i)
                              items.push_back(workerRow(*state, *found[size_t(i)]));
                          return answer(state, r, json::object{{"items", std::move(items)}, {"total", qint64(found.size())},
                                                               {"total_pages", pages}, {"page", page},
                                                               {"permissions", json::object{{"create", true}}}});
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          for (const Worker &w : state->workers) {
                              // A worker of another branch gets the same 404 as one that does not
                              // exist, so a director must switch branches before he can open it.
                              if (w.id == m.captured(1).toLongLong() && seesWorker(r, user, w))
                                  return answer(state, r, workerDetail(*state, w, user));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/status")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          for (const Worker &w : state->workers) {
                              if (w.id != m.captured(1).toLongLong())
                                  continue;
                              // This stamp has the "worker" prefix and belongs to the status
                              // change alone; the edit form's stamp is not accepted there.
                              json::object data{{"can_update", true}, {"status", text(w.status)},
                                                {"expected_version", stamp(QStringLiteral("worker%1").arg(w.id), w.version)},
                                                {"allowed_statuses", json::array{"Đang làm", "Tạm nghỉ", "Nghỉ việc"}}};
                              // Only a director's answer has an assignment, made up from the
                              // worker's id: 701 gives 9701.
                              if (user.isBranchDirector())
                                  data["assignment_id"] = 9000 + w.id;
                              return answer(state, r, std::move(data));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/status")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const json::object body = DemoServer::body(r);
                          for (Worker &w : state->workers) {
                              if (w.id != m.captured(1).toLongLong())
                                  continue;
                              // The same attempt again: the change it made, not a second one.
                              const QString key = QStringLiteral("worker-status/") + DemoServer::text(body, "idempotency_key");
                              // Asked first, so a resend neither meets its own outdated version
                              // nor uses up an armed rule. It reports the worker's present status,
                              // which may have changed again since that attempt.
                              if (state->created.count(key))
                                  return answer(state, r, json::object{{"worker_id", w.id}, {"replayed", true}, {"status", text(w.status)}});
                              if (state->breaks("forbidden"))
                                  return refused("forbidden", QStringLiteral("Bạn không còn quyền đổi trạng thái lao động này."));
                              if (state->breaks("invalid"))
                                  return refused("worker_status_invalid", QStringLiteral("Ngày nghỉ chưa hợp lệ."), 422);
                              if (state->breaks("conflict"))
                                  return refused("worker_status_conflict", QStringLiteral("Lao động đã ở trạng thái này."), 409);
                              // The version is optional here: it is compared only when the client
                              // sends one, unlike in the edit form.
                              if (body.contains("expected_version")
                                  && DemoServer::text(body, "expected_version") != QString::fromStdString(stamp(QStringLiteral("worker%1").arg(w.id), w.version)))
                                  return refused("worker_version_conflict", QStringLiteral("Trạng thái lao động đã thay đổi. Hãy mở lại hồ sơ."), 409);
                              // Setting the status a worker already has is a conflict, not a
                              // silent success, so the version and the counter stay put.
                              if (DemoServer::text(body, "status") == w.status)
                                  return refused("worker_status_conflict", QStringLiteral("Lao động đã ở trạng thái này."), 409);
                              w.status = DemoServer::text(body, "status");
                              // Taken from the same request as the status, so the end date of an
                              // earlier change does not linger beside the new status.
                              w.endDate = DemoServer::text(body, "end_date");
                              ++w.version;
                              state->created[key] = w.id;
                              // Reached only after each refusal and the replay test, so it counts
                              // real changes. A change whose answer is then cut off is counted
                              // too, which is how a test can tell that it was stored.
                              ++state->statusChanges;
                              return delivered(state, answer(state, r, json::object{{"worker_id", state->breaks("id") ? w.id + 1 : w.id},
                                                                                    {"replayed", false}, {"status", text(w.status)}}));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/identity-reconciliation")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!companyAdmin(user))
                              return refused("forbidden", QStringLiteral("Bạn không có quyền đối soát chi nhánh lao động."));
                          const QString kind = r.queryValue(QStringLiteral("classification"));
                          // Four fixed cases, ordered by falling document id. They are not derived
                          // from the workers above, so no status or branch change affects them.
                          const QList<std::pair<const char *, qint64>> cases{{"conflicting_owner", 9120}, {"missing_worker_owner", 9110},
                                                                             {"conflicting_owner", 9102}, {"missing_both", 9090}};
                          json::array items;
                          for (const auto &[classification, document] : cases) {
                              if (!kind.isEmpty() && kind != QLatin1StringView(classification))
                                  continue;
                              // The worker's id follows from the document's: 9120 gives 720 and
                              // 9102 gives 702.
                              json::object item{{"document_id", document}, {"worker_id", document - 8400},
                                                {"classification", classification}};
                              // A missing owner is null, not absent. Of the four cases,
                              // "missing_worker_owner" and "missing_both" have no worker branch;
                              // the document branch below is null for "missing_both" alone.
                              item["worker_branch_id"] = QLatin1StringView(classification) == u"missing_worker_owner"
                                      || QLatin1StringView(classification) == u"missing_both"
                                  ? json::value(nullptr)
                                  : json::value(kHomeBranch);
                              item["document_branch_id"] = QLatin1StringView(classification) == u"missing_both"
                                  ? json::value(nullptr)
                                  : json::value(kSecondBranch);
                              items.push_back(std::move(item));
                          }
                          // The counts and the total describe all four cases even when a
                          // classification narrows the items: 1 + 0 + 1 + 2 = 4. The "counts" rule
                          // raises the total to 5 and leaves the counts alone.
                          return answer(state, r, json::object{{"items", std::move(items)},
                                                               {"counts", json::object{{"missing_worker_owner", 1},
                                                                                       {"missing_document_owner", 0},
                                                                                       {"missing_both", 1},
                                                                                       {"conflicting_owner", 2}}},
                                                               {"total", state->breaks("counts") ? 5 : 4}, {"next_before_id", nullptr}});
                      });
}

void installModuleRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // Used as the first group in the paths below, so captured(1) is the module and an id comes
    // second. Officers and workers are not in it and have routes of their own.
    const QString modules = QStringLiteral("(companies|legal-entities|contracts|contract-appendices|support)");
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/") + modules),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          return modulePage(state, r, user, m.captured(1));
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/management/") + modules + QStringLiteral("/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const Record *record = recordById(*state, m.captured(1), m.captured(2).toLongLong());
                          return record ? answer(state, r, recordJson(state, m.captured(1), *record))
                                        : refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                      });
    // Creating: a resend with the same request id or nonce stores nothing twice.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/") + modules),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          // Unlike the worker routes, the refusal comes before the replay test, so
                          // an armed rule also hits a resend.
                          if (std::optional<Response> refusal = refusedSave(state))
                              return *refusal;
                          const QString module = m.captured(1);
                          const json::object body = DemoServer::body(r);
                          // Some forms identify an attempt by client_request_id and others by
                          // submission_nonce; the first one that is not empty counts.
                          QString key = DemoServer::text(body, "client_request_id");
                          if (key.isEmpty())
                              key = DemoServer::text(body, "submission_nonce");
                          const bool contract = module == u"contracts" || module == u"contract-appendices";
                          // The module is part of the key, so the same id may be used once per
                          // module. Without any key a request is not recognised again, and each
                          // one stores a new record.
                          const auto known = key.isEmpty() ? state->created.end() : state->created.find(module + u'/' + key);
                          if (known != state->created.end()) {
                              // A repeated attempt answers the first record's id with created
                              // false. Contracts and appendices also say replayed and use 200, the
                              // others 201.
                              json::object again{{"id", known->second}, {"created", false}};
                              if (contract)
                                  again["replayed"] = true;
                              return answer(state, r, std::move(again), contract ? 200 : 201);
                          }
                          Record record;
                          record.id = state->nextId++;
                          record.values = valuesOf(body);
                          // The modules name their title field differently; the first of these
                          // keys with text in it wins, in this order.
                          for (const char *title : {"name", "title", "subject", "contract_no"}) {
                              if (record.title.isEmpty())
                                  record.title = DemoServer::text(body, title);
                          }
                          // A support request starts as "new" whatever the body says. The others
                          // take the status that was sent, or "active" when none was.
                          record.status = module == u"support" ? QStringLiteral("new") : DemoServer::text(body, "status");
                          if (record.status.isEmpty())
                              record.status = QStringLiteral("active");
                          const json::value *branch = body.if_contains("branch_id");
                          // A branch is taken only when it is an integer; otherwise the record
                          // goes to the branch of the request, where a director will find it in
                          // his list.
                          record.branchId = branch && branch->is_int64() ? branch->get_int64() : workingBranch(r);
                          state->records[module].push_back(record);
                          if (!key.isEmpty())
                              state->created[module + u'/' + key] = record.id;
                          const qint64 id = state->breaks("id") ? record.id + 1 : record.id;
                          json::object made{{"id", id}, {"created", true}};
                          // A new contract, appendix or support request is answered with 200, a
                          // new customer or legal entity with 201.
                          return delivered(state, answer(state, r, std::move(made), contract || module == u"support" ? 200 : 201));
                      });
    server.authorized("PATCH", DemoServer::erp(QStringLiteral("/management/") + modules + QStringLiteral("/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const QString module = m.captured(1);
                          Record *record = recordById(*state, module, m.captured(2).toLongLong());
                          if (!record)
                              return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                          // After the lookup, so an unknown id answers 404 without using up the
                          // armed rule, and before the fingerprint, so the rule wins over a stale
                          // form.
                          if (std::optional<Response> refusal = refusedSave(state))
                              return *refusal;
                          const json::object body = DemoServer::body(r);
                          if (DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(stamp(module + QString::number(record->id), record->version)))
                              return refused("stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."), 409);
                          mergeValues(record->values, body);
                          ++record->version;
                          const qint64 id = state->breaks("id") ? record->id + 1 : record->id;
                          // The receipt carries the new fingerprint, so the client can save again
                          // without loading the record first. It is computed after the version has
                          // moved.
                          return delivered(state, answer(state, r, json::object{{"id", id}, {"updated", true},
                                                                                {"expected_fingerprint", stamp(module + QString::number(record->id), record->version)}}));
                      });
    // A reply or an internal note, once per client message id.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/support/([0-9]+)/(messages|notes)")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          Record *record = recordById(*state, QStringLiteral("support"), m.captured(1).toLongLong());
                          if (!record)
                              return refused("not_found", QStringLiteral("Không tìm thấy yêu cầu."), 404);
                          if (std::optional<Response> refusal = refusedSave(state))
                              return *refusal;
                          const json::object body = DemoServer::body(r);
                          const bool note = m.captured(2) == u"notes";
                          const QString clientId = DemoServer::text(body, "client_message_id");
                          // Replies and notes share one key space, so a client message id must not
                          // be used for both.
                          const QString key = QStringLiteral("support-message/") + clientId;
                          qint64 messageId = 0;
                          // A resend finds the first attempt's id and adds nothing, yet still gets
                          // the full record and receipt below, just as the first would have.
                          if (const auto known = state->created.find(key); known != state->created.end()) {
                              messageId = known->second;
                          } else {
                              messageId = state->nextId++;
                              state->created[key] = messageId;
                              // The time is a fixed value, which keeps answers the same from run
                              // to run. A body without text is stored as an empty one.
                              json::object message{{"id", messageId}, {"body", body.contains("body") ? body.at("body") : json::value("")},
                                                   {"sender_name", text(user.name)}, {"created_at", "2027-01-01T02:00:00Z"}};
                              if (!note)
                                  message["is_from_customer"] = false;
                              (note ? record->notes : record->messages).push_back(std::move(message));
                          }
                          json::object item = recordJson(state, QStringLiteral("support"), *record);
                          // Returns the client's own message id beside the server's, so the client
                          // can match the stored message to the one it is showing as being sent.
                          item["support_message_receipt"] = json::object{{"message_id", messageId}, {"client_message_id", text(clientId)},
                                                                        {"kind", note ? "internal_note" : "reply"}};
                          return delivered(state, answer(state, r, std::move(item)));
                      });
    // Officers: a new one (with its login account when asked), and edits of one.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/officers")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          if (std::optional<Response> refusal = refusedSave(state))
                              return *refusal;
                          const json::object body = DemoServer::body(r);
                          const QString key = QStringLiteral("officers/") + DemoServer::text(body, "client_request_id");
                          const json::value *account = body.if_contains("create_account");
                          qint64 id = 0;
                          // Only the first attempt stores an officer. Both ways lead to the same
                          // answer below, which is why it works from id and account and not from
                          // the new Officer.
                          if (const auto known = state->created.find(key); known != state->created.end()) {
                              id = known->second;
                          } else {
                              Officer o;
                              o.id = state->nextId++;
                              o.name = DemoServer::text(body, "display_name");
                              o.position = QStringLiteral("Nhân sự mới");
                              o.role = DemoServer::text(body, "profile_role");
                              const json::value *branch = body.if_contains("branch_id");
                              o.branchId = branch && branch->is_int64() ? branch->get_int64() : workingBranch(r);
                              o.values = valuesOf(body);
                              if (account && account->is_object()) {
                                  // Keeps the seed's rule of officer id plus 400. The receipt
                                  // below computes the same sum again, for a resend as well, so
                                  // the two must change together.
                                  o.accountId = o.id + 400;
                                  o.username = DemoServer::text(account->get_object(), "username");
                              }
                              state->officers.push_back(o);
                              state->created[key] = o.id;
                              id = o.id;
                          }
                          json::object made{{"id", state->breaks("id") ? id + 1 : id}};
                          // With an account the receipt names it; without one it says instead that
                          // an account may still be created.
                          if (account && account->is_object())
                              made["officer_account_created"] = json::object{{"account_id", id + 400}};
                          else
                              made["permissions"] = json::object{{"can_create_officer_account", true}};
                          return delivered(state, answer(state, r, std::move(made), 201));
                      });
    officerChange(server, state, "PATCH", QStringLiteral("/management/officers/([0-9]+)"),
                  [state](const RecordedRequest &r, const json::object &body, Officer &o, const QRegularExpressionMatch &) {
                      if (std::optional<Response> refusal = refusedSave(state))
                          return *refusal;
                      if (DemoServer::text(body, "expected_fingerprint") != QString::fromStdString(stamp(QStringLiteral("officer%1").arg(o.id), o.version)))
                          return refused("stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."), 409);
                      // The form values and the fields shown in lists are stored separately. The
                      // name and role are therefore copied over below when they were sent; without
                      // that the editor would show the new name and the list the old one.
                      mergeValues(o.values, body);
                      if (body.contains("display_name"))
                          o.name = DemoServer::text(body, "display_name");
                      if (body.contains("profile_role"))
                          o.role = DemoServer::text(body, "profile_role");
                      ++o.version;
                      return delivered(state, answer(state, r, officerRecord(state, o)));
                  });
}

// The text fields of a multipart body; its one file part into `file`.
json::object formFields(const RecordedRequest &r, MultipartPart *file)
{
    json::object fields;
    for (const MultipartPart &part : r.multipartParts()) {
        // A part with a file name is the file; every other part becomes a text field under its own
        // name. If there were several files, the last would win. Callers that need no file pass
        // null, and its content is then dropped.
        if (!part.fileName.isEmpty()) {
            if (file)
                *file = part;
        } else {
            fields[part.name.toStdString()] = part.body.toStdString();
        }
    }
    return fields;
}

// An upload the sample server is told to refuse, or none.
std::optional<Response> refusedUpload(const std::shared_ptr<State> &state)
{
    // An upload can meet the same refusals as a save, and 413 besides. Like refusedSave(), it must
    // be asked before anything is stored.
    if (std::optional<Response> refusal = refusedSave(state))
        return refusal;
    if (state->breaks("too-large"))
        return refused("too_large", QStringLiteral("Tệp vượt quá dung lượng ERP cho phép."), 413);
    return std::nullopt;
}

Response uploaded(const std::shared_ptr<State> &state, Response response)
{
    // The work is already done when the delay is added, so a client that gives up within the 20
    // seconds has still had its file stored.
    if (state->breaks("slow"))
        return delivered(state, std::move(response)).withDelay(std::chrono::seconds(20));
    return delivered(state, std::move(response));
}

void installUploadRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/support/([0-9]+)/attachments")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          if (std::optional<Response> refusal = refusedUpload(state))
                              return *refusal;
                          MultipartPart file;
                          const json::object fields = formFields(r, &file);
                          const qint64 id = m.captured(1).toLongLong();
                          const QString key = QStringLiteral("support-attachment/") + DemoServer::text(fields, "client_message_id");
                          auto known = state->created.find(key);
                          // The first upload with this client message id takes a new id, and a
                          // resend gets the same one. The file itself is not kept, so nothing is
                          // added to the request's messages.
                          if (known == state->created.end())
                              known = state->created.emplace(key, state->nextId++).first;
                          const qint64 attachment = known->second;
                          // file_size is the number of bytes that arrived, so the client can
                          // compare it with what it sent; the "version" rule reports one byte
                          // more. The message id is simply the attachment's plus one.
                          return uploaded(state, answer(state, r, json::object{
                              {"attachment_id", attachment}, {"message_id", attachment + 1},
                              {"file_size", state->breaks("version") ? file.body.size() + 1 : file.body.size()},
                              {"download_path", QStringLiteral("/api/erp-mobile/v1/management/support/%1/attachments/%2").arg(id).arg(attachment).toStdString()}}));
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/(companies|legal-entities)/([0-9]+)/logo")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          const QString module = m.captured(1);
                          Record *record = recordById(*state, module, m.captured(2).toLongLong());
                          if (!record)
                              return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                          if (std::optional<Response> refusal = refusedUpload(state))
                              return *refusal;
                          const json::object fields = formFields(r, nullptr);
                          // The logo is guarded by the record's own fingerprint and moves the same
                          // version, so an editor opened before the upload is stale after it.
                          if (DemoServer::text(fields, "expected_fingerprint") != QString::fromStdString(stamp(module + QString::number(record->id), record->version)))
                              return refused("stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại."), 409);
                          // When the rule is spent, the version stays, and the answer below
                          // repeats the fingerprint the client already had.
                          if (!state->breaks("version"))
                              ++record->version;
                          json::object item = recordJson(state, module, *record);
                          item["logo_download_path"] = QStringLiteral("/api/erp-mobile/v1/management/%1/%2/logo").arg(module).arg(record->id).toStdString();
                          return uploaded(state, answer(state, r, std::move(item)));
                      });
    officerChange(server, state, "POST", QStringLiteral("/management/officers/([0-9]+)/identity/(front|back)"),
                  [state](const RecordedRequest &r, const json::object &, Officer &o, const QRegularExpressionMatch &m) {
                      if (std::optional<Response> refusal = refusedUpload(state))
                          return *refusal;
                      const json::object fields = formFields(r, nullptr);
                      const std::string side = m.captured(2).toStdString();
                      // Compared with the stamp of the side named in the path. The back's stamp
                      // does not fit the front even though both come from the same version.
                      if (DemoServer::text(fields, "expected_fingerprint") != QString::fromStdString(sideStamp(QStringLiteral("officer-card"), o.id, side.c_str(), o.identityVersion)))
                          return refused("stale", QStringLiteral("Ảnh CCCD đã thay đổi."), 409);
                      // The broken case leaves both the presence and the version untouched, so the
                      // answer looks as if the picture had not been stored.
                      if (!state->breaks("version")) {
                          (side == "front" ? o.frontPresent : o.backPresent) = true;
                          ++o.identityVersion;
                      }
                      return uploaded(state, answer(state, r, officerRecord(state, o)));
                  });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/identity")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          for (Worker &w : state->workers) {
                              if (w.id != m.captured(1).toLongLong())
                                  continue;
                              if (std::optional<Response> refusal = refusedUpload(state))
                                  return *refusal;
                              const json::object fields = formFields(r, nullptr);
                              const QString sideName = DemoServer::text(fields, "side");
                              const std::string side = sideName.toStdString();
                              // The side comes from the form here and not from the path, so it is
                              // checked first; an unknown side gets the same 409 as an outdated
                              // etag.
                              if ((side != "front" && side != "back")
                                  || DemoServer::text(fields, "expected_etag") != QString::fromStdString(workerSideStamp(w, side.c_str())))
                                  return refused("stale", QStringLiteral("Ảnh CCCD đã thay đổi."), 409);
                              if (!state->breaks("version")) {
                                  (side == "front" ? w.front : w.back) = true;
                                  ++w.identityVersion;
                              }
                              // Built after the side and version changed, so it holds the new
                              // etags the client needs for its next upload.
                              json::object out = workerDetail(*state, w, user).at("identity_documents").as_object();
                              out["worker_id"] = state->breaks("id") ? w.id + 1 : w.id;
                              return uploaded(state, answer(state, r, std::move(out)));
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."), 404);
                      });
    // A document of a record or an officer, once per submission nonce.
    const auto storeDocument = [state](const RecordedRequest &r, const QString &owner) {
        // Captured by copy in the handlers of records and of officers, so both store documents in
        // one way. The owner is "{module}/{id}", as in "contracts/261", the key the listing reads.
        if (std::optional<Response> refusal = refusedUpload(state))
            return *refusal;
        MultipartPart file;
        const json::object fields = formFields(r, &file);
        // The owner is part of the key, so the same nonce sent for two records stores two
        // documents.
        const QString key = QStringLiteral("document/") + owner + u'/' + DemoServer::text(fields, "submission_nonce");
        // Must be read before the entry is made below, since afterwards the key exists for a first
        // upload too.
        const bool replayed = state->created.contains(key);
        if (!replayed) {
            const qint64 id = state->nextId++;
            state->created[key] = id;
            QString title = DemoServer::text(fields, "document_title");
            if (title.isEmpty())
                title = DemoServer::text(fields, "document_type");
            // Decided by the file name alone: ".pdf" in any case is a PDF, anything else is called
            // a Word document.
            const QString mime = file.fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                ? QStringLiteral("application/pdf")
                : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
            json::object stored{{"id", id}, {"title", text(title)}, {"file_name", text(file.fileName)}, {"mime_type", text(mime)},
                                {"created_at", "2027-01-01T02:00:00Z"},
                                {"download_path", QStringLiteral("/api/erp-mobile/v1/management/%1/documents/%2/download").arg(owner).arg(id).toStdString()}};
            // Matches both "contracts/..." and "contract-appendices/...", the two modules whose
            // documents the DELETE route serves. Others get no remove fingerprint.
            if (owner.startsWith(QStringLiteral("contract")))
                stored["remove_fingerprint"] = stamp(owner + QString::number(id), 1);
            state->documents[owner].push_back(std::move(stored));
        }
        // The key exists by now in either case, so a replay answers the id of the first upload.
        json::object out{{"uploaded", !state->breaks("version")}, {"replayed", replayed}, {"id", state->created[key]}};
        return uploaded(state, answer(state, r, std::move(out), 201));
    };
    // The sample's documents: the customer's signed contract, the contract's own scan with its
    // remove fingerprint, and one of an officer's file.
    state->documents["companies/201"] = {json::object{
        {"id", 951}, {"title", "Hợp đồng đã ký"}, {"file_name", "HD-2026-015.pdf"}, {"mime_type", "application/pdf"},
        {"created_at", "2026-01-06T03:15:00Z"}, {"effective_date", "2026-01-10"}, {"expiry_date", "2026-12-31"},
        {"download_path", "/api/erp-mobile/v1/management/companies/201/documents/951/download"}}};
    // The remove fingerprint is compared as the stored text and not computed again, so its input
    // may be spelled differently from the one used for uploads.
    state->documents["contracts/261"] = {json::object{
        {"id", 952}, {"title", ""}, {"file_name", "scan-hop-dong.pdf"}, {"mime_type", "application/pdf"},
        {"created_at", "2026-01-06T03:20:00Z"},
        {"download_path", "/api/erp-mobile/v1/management/contracts/261/documents/952/download"},
        {"remove_fingerprint", stamp(QStringLiteral("contracts/261/952"), 1)}}};
    state->documents["officers/101"] = {json::object{
        {"id", 953}, {"title", "Quyết định tiếp nhận"}, {"file_name", "QD-tiep-nhan.docx"},
        {"mime_type", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"created_at", "2024-02-01T01:00:00Z"}, {"effective_date", "2024-02-01"},
        {"download_path", "/api/erp-mobile/v1/management/officers/101/documents/953/download"}}};
    // Shared by the listing and the contract choices below. Its two groups joined by a slash give
    // the key into State::documents.
    const QString owners = QStringLiteral("/management/(companies|legal-entities|contracts|contract-appendices|officers)/([0-9]+)/documents");
    server.authorized("GET", DemoServer::erp(owners),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          // An owner without documents gets an empty list here, so it answers an
                          // empty page and not 404.
                          const json::array &all = state->documents[m.captured(1) + u'/' + m.captured(2)];
                          const qint64 page = pageOf(r);
                          json::array items;
                          // Ten a page: with 12 documents page 1 holds ten and has_more is true
                          // (10 < 12), page 2 holds two and has_more is false (20 < 12 fails).
                          for (std::size_t i = std::size_t(page - 1) * 10; i < all.size() && items.size() < 10; ++i)
                              items.push_back(all[i]);
                          return answer(state, r, json::object{{"items", std::move(items)}, {"page", page},
                                                               {"has_more", std::size_t(page) * 10 < all.size()}});
                      });
    server.authorized("GET", DemoServer::erp(owners + QStringLiteral("/contracts")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          const qint64 page = pageOf(r);
                          json::array items;
                          // The same contract and appendix are offered to each owner, all on the
                          // first page; later pages are empty.
                          if (page == 1) {
                              items.push_back(json::object{{"id", 261}, {"contract_type", "contract"}, {"contract_no", "HĐ-2026/015"},
                                                           {"title", "Cung ứng lao động"}});
                              items.push_back(json::object{{"id", 271}, {"contract_type", "appendix"}, {"contract_no", "PL-01"},
                                                           {"title", "Điều chỉnh đơn giá"}});
                          }
                          return answer(state, r, json::object{{"items", std::move(items)}, {"page", page}, {"has_more", false}});
                      });
    server.authorized("DELETE", DemoServer::erp(QStringLiteral("/management/(contracts|contract-appendices)/([0-9]+)/documents/([0-9]+)")),
                      [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          if (std::optional<Response> refusal = refusedSave(state))
                              return *refusal;
                          json::array &all = state->documents[m.captured(1) + u'/' + m.captured(2)];
                          const qint64 id = m.captured(3).toLongLong();
                          const QString sent = DemoServer::text(DemoServer::body(r), "expected_fingerprint");
                          for (auto it = all.begin(); it != all.end(); ++it) {
                              const json::object &entry = it->as_object();
                              if (entry.at("id").to_number<qint64>() != id)
                                  continue;
                              // The fingerprint belongs to the single document, not to its record,
                              // so removing one leaves the fingerprints of the others valid.
                              if (DemoServer::text(entry, "remove_fingerprint") != sent)
                                  return refused("stale", QStringLiteral("Tài liệu đã thay đổi."), 409);
                              // Erasing ends the life of entry and may move the elements after it,
                              // so the loop has to be left right away.
                              all.erase(it);
                              return answer(state, r, json::object{{"removed", true}, {"id", id}, {"contract_id", m.captured(2).toLongLong()}});
                          }
                          return refused("not_found", QStringLiteral("Không tìm thấy tài liệu."), 404);
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/management/(companies|legal-entities|contracts|contract-appendices)/([0-9]+)/documents")),
                      [state, storeDocument](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
                          // The record must exist here, while listing documents does not ask for
                          // it.
                          if (!recordById(*state, m.captured(1), m.captured(2).toLongLong()))
                              return refused("not_found", QStringLiteral("Không tìm thấy hồ sơ."), 404);
                          return storeDocument(r, m.captured(1) + u'/' + m.captured(2));
                      });
    officerChange(server, state, "POST", QStringLiteral("/management/officers/([0-9]+)/documents"),
                  [state, storeDocument](const RecordedRequest &r, const json::object &, Officer &o, const QRegularExpressionMatch &) {
                      const json::object fields = formFields(r, nullptr);
                      // The form is read here only for the revision; storeDocument() reads it
                      // again for the file and the nonce. The revision follows documentVersion, so
                      // an edit of the profile does not disturb an upload in progress.
                      if (DemoServer::text(fields, "expected_revision") != QString::fromStdString(stamp(QStringLiteral("officer-documents%1").arg(o.id), o.documentVersion)))
                          return refused("stale", QStringLiteral("Hồ sơ đã thay đổi."), 409);
                      const qint64 before = qint64(state->created.size());
                      Response out = storeDocument(r, QStringLiteral("officers/%1").arg(o.id));
                      // The created map grows only when a document was really stored. A refusal or
                      // a replay leaves its size alone, and so the revision, while an upload whose
                      // answer is lost still moves it.
                      if (qint64(state->created.size()) > before)
                          ++o.documentVersion;
                      return out;
                  });
}

} // namespace

void installManagementRoutes(DemoServer &server)
{
    // One store per server, sized by its options. Each installer below captures the pointer or
    // callbacks that hold it, so the store outlives this function.
    auto state = seed(server.options().managementOfficers, server.options().managementWorkers);
    installRecordRoutes(server, state);
    installOrganizationRoutes(server, state);
    installWorkerRoutes(server, state);
    // The worker sections get three callbacks in place of the store: whether a rule is armed, how
    // to wrap an answer, and whether the user may see a worker. They therefore spend the same
    // count as the routes here.
    installManagementWorkerSectionRoutes(server, {[state](const char *rule) { return state->breaks(rule); },
                                                  [state](const RecordedRequest &r, json::object data, int status) {
                                                      return answer(state, r, std::move(data), status);
                                                  },
                                                  [state](const RecordedRequest &r, const DemoUser &user, qint64 id) {
                                                      for (const Worker &w : state->workers) {
                                                          if (w.id == id)
                                                              return seesWorker(r, user, w);
                                                      }
                                                      // An unknown worker is reported as not visible, so
                                                      // the caller needs no separate test for existence.
                                                      return false;
                                                  }});
    installModuleRoutes(server, state);
    installUploadRoutes(server, state);
    // These three areas receive only the rule callback and not the answer wrapper.
    installManagementConfigurationRoutes(server, [state](const char *rule) { return state->breaks(rule); });
    installManagementDetailRoutes(server, [state](const char *rule) { return state->breaks(rule); });
    installManagementLibraryRoutes(server, [state](const char *rule) { return state->breaks(rule); });
    // What the management area's other route files share of it: its rules and its answers.
    const ManagementShared shared{[state](const char *rule) { return state->breaks(rule); },
                                  [state](const RecordedRequest &r, json::object data, int status) {
                                      return answer(state, r, std::move(data), status);
                                  },
                                  {}};
    installManagementOrganizationRoutes(server, shared);
    DepartmentDirectory directory;
    directory.homeBranch = kHomeBranch;
    // Copied once at installation, with the inactive branch and the archived company among them.
    // Later changes to the store do not reach this directory.
    for (const Branch &b : state->branches)
        directory.branches.push_back({b.id, b.name, b.id});
    for (const Company &c : state->companies)
        directory.companies.push_back({c.id, c.name, c.branchId});
    installManagementDepartmentRoutes(server, shared, std::move(directory));
    // The two callbacks left empty are not set for this area, so it cannot call them; only the
    // rule and the picture check are given.
    installManagementIdentityImageRoutes(
        server, ManagementShared{[state](const char *rule) { return state->breaks(rule); },
                                 {},
                                 {},
                                 [state](const RecordedRequest &r, const DemoUser &user, bool worker, qint64 id, const QString &side) {
                                     const bool front = side == u"front";
                                     // A worker's picture needs a visible worker and a side that
                                     // is present. An officer's needs a present side and a user
                                     // who manages, without regard to the branch.
                                     if (worker) {
                                         for (const Worker &w : state->workers) {
                                             if (w.id == id)
                                                 return seesWorker(r, user, w) && (front ? w.front : w.back);
                                         }
                                         return false;
                                     }
                                     const Officer *o = officerById(*state, id);
                                     return o && manages(user) && (front ? o->frontPresent : o->backPresent);
                                 }});
    installManagementKpiTargetRoutes(server, shared);
    // After the organisation routes above: these answer the branch directory in their place.
    installManagementBranchRoutes(server, shared);
    // Registered with open() where the routes above use authorized(). It writes the same state
    // their rule callbacks read, so an armed rule takes effect from the next request on.
    server.open("POST", QStringLiteral("/__control/management"), [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        state->breakRule = DemoServer::text(body, "break");
        const json::value *count = body.if_contains("count");
        // A count that is missing or not an integer arms the rule once; 0 or less arms nothing,
        // because breaks() wants a positive count.
        state->breakCount = count && count->is_int64() ? int(count->get_int64()) : 1;
        return DemoServer::ok(json::object{{"break", text(state->breakRule)}, {"count", state->breakCount},
                                           {"worker_status_changes", state->statusChanges}});
    });
    // After the control above, so that the contracts' own rules reach them.
    state->contractGrant = installManagementOfficerContractRoutes(server);
    // After the control above, so that the identity area's own rules reach it.
    state->officerOverlay = installManagementOfficerIdentityRoutes(
        server,
        shared,
        [state](qint64 id) -> std::optional<json::object> {
            // Gives the identity routes the complete officer record, or nothing for an unknown id.
            // officerRecord() applies the stored overlay itself, so the record handed over already
            // includes that area's data.
            const Officer *o = officerById(*state, id);
            return o ? std::optional<json::object>(officerRecord(state, *o)) : std::nullopt;
        });
}

} // namespace vudar::testing::demo
