/*
 * Builds the management list page, its items and the form options from the server's JSON, and
 * answers what the current user may do with an item. ManagementPage::fromJson reads each entry
 * through ManagementItem::fromJson, which in turn hands messages, classification and officer
 * blocks to their own readers. Reading is lenient: unusable list entries are dropped and optional
 * blocks stay empty instead of failing the page. The predicates at the end combine the server's
 * permissions with status and version, so they depend on the defaults chosen while reading.
 */
#include "core/management/management_records.h"

#include "core/management/management_scope.h"
#include "core/models/json_readers.h"
#include "core/utils/vietnam_time.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

std::optional<QDateTime> timeOf(const json::object &map, std::string_view key)
{
    const json::value *value = member(map, key);
    return value ? parseApiTime(*value) : std::nullopt;
}

// Only the values are compared, as they identify a choice; two choices may share a label.
bool distinctValues(const QList<ManagementChoice> &choices)
{
    QSet<QString> seen;
    for (const ManagementChoice &c : choices) {
        if (seen.contains(c.value))
            return false;
        seen.insert(c.value);
    }
    return true;
}

// A byte ceiling offered only with its right and an integer from the server.
qint64 ceiling(bool allowed, const json::value *value, qint64 limit)
{
    const std::optional<qint64> bytes = integer(value);
    if (!allowed || !bytes)
        return 0;
    // With a limit of 100, a server value of 250 gives 100 and -5 gives 0. Zero is also the result
    // without the right or the number, so callers see one value for "no upload".
    return std::clamp<qint64>(*bytes, 0, limit);
}

// Drops the branch id of each owner, so lists without a use for it can still share the filtering
// done by customerOptions.
QList<ManagementIdName> idNames(const QList<ManagementOwnerChoice> &owners)
{
    QList<ManagementIdName> out;
    out.reserve(owners.size());
    for (const ManagementOwnerChoice &owner : owners)
        out.push_back({owner.id, owner.name});
    return out;
}

} // namespace

// Reads just the part that notes and messages share. Internal notes use it directly, so an
// attachment or a read time in their JSON is ignored.
ManagementMessage ManagementMessage::noteFromJson(const json::object &map)
{
    ManagementMessage m;
    m.body = string(map, "body");
    m.senderName = string(map, "sender_name");
    m.createdAt = timeOf(map, "created_at");
    return m;
}

ManagementMessage ManagementMessage::fromJson(const json::object &map)
{
    ManagementMessage m = noteFromJson(map);
    if (const json::value *attachment = member(map, "attachment"); attachment && attachment->is_object())
        m.attachment = ManagementAttachment::fromJson(attachment->get_object());
    const json::value *fromCustomer = member(map, "is_from_customer");
    // The read time is taken only when the server says outright that the message is not from the
    // customer. A missing or non-boolean flag leaves readAt empty, so no read mark is shown on a
    // guess.
    if (fromCustomer && fromCustomer->is_bool() && !fromCustomer->get_bool())
        m.readAt = timeOf(map, "read_at");
    return m;
}

std::optional<ManagementSupportClassification> ManagementSupportClassification::parse(const json::value *value)
{
    const json::object &block = mjson::map(value);
    ManagementSupportClassification c;
    c.categoryKey = string(block, "category_key");
    c.priority = string(block, "priority");
    c.categories = statuses(member(block, "categories"));
    c.priorities = statuses(member(block, "priorities"));
    const std::optional<qint64> version = integer(block, "expected_version");
    // One unusable part discards the whole block, so a classification that exists always has
    // choices to offer and a version to send. Version 0 is accepted here, unlike in the item
    // predicates below, which want at least 1. Repeated values are refused because a selection
    // could not be told apart by value.
    if (c.categoryKey.isEmpty() || c.priority.isEmpty() || !version || *version < 0 || c.categories.isEmpty()
        || c.priorities.isEmpty() || !distinctValues(c.categories) || !distinctValues(c.priorities))
        return std::nullopt;
    c.expectedVersion = *version;
    return c;
}

ManagementSupportCreateOptions ManagementSupportCreateOptions::fromJson(const json::object &map)
{
    ManagementSupportCreateOptions o;
    o.categories = statuses(member(map, "categories"));
    o.priorities = statuses(member(map, "priorities"));
    for (const ManagementChoice &c : statuses(member(map, "branches"))) {
        // Branches arrive as ordinary choices with the id in the text value. Wrapping that text in
        // a JSON value lets apiInt apply the same number reading as elsewhere, and entries without
        // a positive id are skipped.
        const qint64 id = apiInt(json::value(c.value.toStdString()));
        if (id > 0)
            o.branches.push_back({id, c.label});
    }
    o.branchRequired = flag(map, "branch_required");
    return o;
}

bool ManagementSupportCreateOptions::isReady() const
{
    // An empty branch list blocks the form only when a branch is required; categories and
    // priorities are needed in either case.
    return !categories.isEmpty() && !priorities.isEmpty() && (!branchRequired || !branches.isEmpty());
}

// Shared reader for owners, legal entities, companies and parent contracts. Entries need a
// positive id and a name, the first of a repeated id wins, and the server's order is kept. The
// branch id is not checked, so an entry without a usable one still gets through. Distinct ids in
// the result are what matches() relies on.
QList<ManagementOwnerChoice> ManagementCustomerFormOptions::customerOptions(const json::value *value)
{
    QList<ManagementOwnerChoice> out;
    QSet<qint64> seen;
    for (const json::object *entry : maps(value)) {
        ManagementOwnerChoice c{apiInt(entry->if_contains("branch_id")), apiInt(entry->if_contains("id")), string(*entry, "name")};
        if (c.id <= 0 || c.name.isEmpty() || seen.contains(c.id))
            continue;
        seen.insert(c.id);
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<ManagementCustomerFormOptions> ManagementCustomerFormOptions::parse(const json::value *value)
{
    // None means the server sent no options object; an object without usable entries gives a value
    // with empty lists instead, and callers can tell the two apart.
    if (!value || !value->is_object())
        return std::nullopt;
    const json::object &map = value->get_object();
    return ManagementCustomerFormOptions{idNames(customerOptions(member(map, "legal_entities"))),
                                         customerOptions(member(map, "owners"))};
}

// Compares without regard to order. Equal sizes plus one-way containment are enough only because
// parse leaves no repeated ids: without that, [A, A] would match [A, B]. Whole entries are
// compared, so a renamed owner counts as a difference.
bool ManagementCustomerFormOptions::matches(const std::optional<ManagementCustomerFormOptions> &other) const
{
    if (!other || legalEntities.size() != other->legalEntities.size() || owners.size() != other->owners.size())
        return false;
    for (const ManagementIdName &entry : legalEntities) {
        if (!other->legalEntities.contains(entry))
            return false;
    }
    for (const ManagementOwnerChoice &owner : owners) {
        if (!other->owners.contains(owner))
            return false;
    }
    return true;
}

ManagementContractFormOptions ManagementContractFormOptions::parse(const json::object &map, std::optional<qint64> branchId)
{
    ManagementContractFormOptions o;
    // The branch is the one the caller asked about and is not checked against the answer.
    o.branchId = branchId;
    o.companies = idNames(ManagementCustomerFormOptions::customerOptions(member(map, "companies")));
    o.legalEntities = idNames(ManagementCustomerFormOptions::customerOptions(member(map, "legal_entities")));
    o.parents = idNames(ManagementCustomerFormOptions::customerOptions(member(map, "parents")));
    QSet<QString> seen;
    for (const json::object *entry : maps(member(map, "templates"))) {
        ManagementChoice c{string(*entry, "label"), string(*entry, "value")};
        // Templates are identified by value, so a later entry with a known value is dropped even
        // if its label differs.
        if (c.label.isEmpty() || c.value.isEmpty() || seen.contains(c.value))
            continue;
        seen.insert(c.value);
        o.templates.push_back(std::move(c));
    }
    return o;
}

ManagementItem ManagementItem::fromJson(const json::object &map)
{
    ManagementItem r;
    // The mjson:: prefix is needed because the parameter map hides the function of that name.
    // Rights are read from this nested block through can(), while availability flags are read from
    // the item itself.
    const json::object &permissions = mjson::map(map, "permissions");
    const auto can = [&permissions](std::string_view key) { return flag(permissions, key); };

    r.id = apiInt(map.if_contains("id"));
    r.title = string(map, "title");
    r.subtitle = string(map, "subtitle");
    r.avatarUrl = string(map, "avatar_url");
    r.status = string(map, "status");
    for (const json::object *entry : maps(member(map, "fields"))) {
        ManagementChoice line{string(*entry, "label"), string(*entry, "value")};
        // A field line is shown as a label and value pair, so one with either half empty is left
        // out.
        if (!line.label.isEmpty() && !line.value.isEmpty())
            r.fields.push_back(std::move(line));
    }
    for (const json::object *entry : maps(member(map, "messages"))) {
        ManagementMessage message = ManagementMessage::fromJson(*entry);
        // A message without text is kept when it carries an attachment; notes below have no
        // attachment and need a body.
        if (!message.body.isEmpty() || message.attachment)
            r.messages.push_back(std::move(message));
    }
    for (const json::object *entry : maps(member(map, "internal_notes"))) {
        ManagementMessage note = ManagementMessage::noteFromJson(*entry);
        if (!note.body.isEmpty())
            r.internalNotes.push_back(std::move(note));
    }
    // Has to be read before the reply and note rights, which depend on it. A requester never gets
    // canReply or canAddInternalNote, and anyone else never gets canRequesterReply, whatever the
    // permissions say.
    r.supportRequester = flag(map, "support_requester");
    r.canAddInternalNote = !r.supportRequester && can("can_add_internal_note");
    // The raw status decides: a padded one does not open the reply.
    const json::value *rawStatus = member(map, "status");
    const bool open = rawStatus && rawStatus->is_string()
        && (rawStatus->get_string() == "new" || rawStatus->get_string() == "handling" || rawStatus->get_string() == "waiting");
    r.canRequesterReply = r.supportRequester && open && can("can_requester_reply");
    r.supportReadCursor = integer(map, "support_read_cursor").value_or(0);
    r.canEdit = can("can_edit");
    r.canDelete = can("can_delete");
    r.canSetActive = can("can_set_active");
    // Only a real boolean is stored, so an item whose state the server did not give keeps the
    // field's default instead of being taken for inactive.
    if (const json::value *active = member(map, "active"); active && active->is_bool())
        r.active = active->get_bool();
    r.canChangeStatus = can("can_change_status");
    r.canReply = !r.supportRequester && can("can_reply");
    r.canAssign = can("can_assign");
    r.customerSitesAvailable = flag(map, "customer_sites_available");
    r.recruitmentNeedsAvailable = flag(map, "recruitment_needs_available");
    r.supportClassification = ManagementSupportClassification::parse(member(map, "support_classification"));
    r.maxAttachmentBytes = ceiling(can("can_upload_attachment"), member(map, "max_attachment_bytes"), maxAttachmentLimit);
    r.maxLogoBytes = ceiling(can("can_upload_logo"), member(map, "max_logo_bytes"), maxLogoLimit);
    r.logoDownloadPath = string(map, "logo_download_path");
    r.canViewLegalDocuments = can("can_view_legal_documents");
    r.canViewContractDocuments = can("can_view_contract_documents");
    r.customerDocumentsAvailable = flag(map, "customer_documents_available");
    r.canViewOfficerDocuments = can("can_view_officer_documents");
    r.officerDocumentUpload = ManagementOfficerDocumentUpload::parse(map);
    r.canViewOfficerContracts = can("can_view_officer_contracts");
    r.officerContractAccess = ManagementOfficerContractAccess::parse(map);
    // Here the gate is a flag on the item itself, not an entry in permissions as for attachments
    // and logos.
    r.contractDocumentUploadMaxBytes = ceiling(flag(map, "contract_document_upload_available"),
                                               member(map, "contract_document_upload_max_bytes"), contractDocumentLimit);
    r.officerIdentity = ManagementOfficerIdentity::parse(map);
    // Qualified because the class has a member of the same name, which would otherwise be found
    // first.
    r.officerTypeOptions = mjson::officerTypeOptions(member(map, "officer_type_options"));
    r.officerFinancialProfile = ManagementOfficerFinancialProfile::parse(map);
    r.officerAccountRole = ManagementOfficerAccountRole::parse(map);
    r.officerAccountStatus = ManagementOfficerAccountStatus::parse(map);
    r.officerAccountPassword = ManagementOfficerAccountPassword::parse(map);
    r.officerAccountSessions = ManagementOfficerAccountSessions::parse(map);
    r.officerAccountActivity = ManagementOfficerAccountActivity::parse(map);
    r.officerAccountIdentity = ManagementOfficerAccountIdentity::parse(map);
    r.officerAccountCreate = ManagementOfficerAccountCreate::parse(map);
    r.officerOffboardLock = ManagementOfficerOffboardLock::parse(map);
    r.canScheduleOfficerAccountLock = can("can_schedule_officer_account_lock");
    r.officerAttendanceEmployeeId = apiInt(map.if_contains("officer_attendance_employee_id"));
    r.canManageOfficerAttendanceSchedule = can("can_manage_officer_attendance_schedule");
    r.canManageOfficerCompanyAssignments = can("can_manage_officer_company_assignments");
    r.officerArchiveFingerprint = string(map, "officer_archive_fingerprint");
    r.officerVendorReview = ManagementOfficerVendorReview::parse(member(map, "officer_vendor_review"));
    // Stored only from 1 upwards; otherwise the branch stays unset, and
    // canManageOfficerCompanyScope passes it on in that form.
    if (const std::optional<qint64> branch = integer(map, "officer_company_assignments_branch_id"); branch && *branch >= 1)
        r.officerCompanyAssignmentsBranchId = branch;
    r.expectedFingerprint = string(map, "expected_fingerprint");
    // Kept as a list of pairs in the order of the JSON object. The key is a string view without a
    // guaranteed terminating zero, so its length is passed along.
    for (const auto &entry : mjson::map(map, "edit_values"))
        r.editValues.push_back({QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), string(&entry.value())});
    r.statusOptions = statuses(member(map, "status_options"));
    // A missing version becomes -1, which fails the version tests of the predicates below, so an
    // action that must send a version is not offered without one.
    r.expectedVersion = integer(map, "expected_version").value_or(-1);
    r.assigneeId = apiInt(map.if_contains("assignee_id"));
    r.assigneeOptions = statuses(member(map, "assignee_options"));
    r.customerFormOptions = ManagementCustomerFormOptions::parse(member(map, "customer_form_options"));
    return r;
}

// Tells a key that is present with an empty value from one that is absent; editValue returns an
// empty string for both.
bool ManagementItem::hasEditValue(const QString &key) const
{
    return std::any_of(editValues.cbegin(), editValues.cend(), [&key](const auto &entry) { return entry.first == key; });
}

QString ManagementItem::editValue(const QString &key) const
{
    for (const auto &[name, value] : editValues) {
        if (name == key)
            return value;
    }
    return {};
}

// Support requests can be hidden only once they are "done", only by the operator side, and only
// with a version above 0.
bool ManagementItem::canHideSupport() const
{
    return canDelete && !supportRequester && status == u"done" && expectedVersion > 0;
}

bool ManagementItem::canOperatorChangeSupportStatus() const
{
    // At least one option must differ from the current status. With status "new", options of just
    // "new" give false, while "new" and "handling" give true.
    return id > 0 && !supportRequester && canChangeStatus && expectedVersion >= 1
        && std::any_of(statusOptions.cbegin(), statusOptions.cend(), [this](const ManagementChoice &c) { return c.value != status; });
}

// A requester may only close: the request must still be open and the server must offer exactly one
// option, "done". A second option makes this false even if "done" is among them.
bool ManagementItem::canRequesterClose() const
{
    return id > 0 && supportRequester && canChangeStatus && expectedVersion > 0
        && (status == u"new" || status == u"handling" || status == u"waiting") && statusOptions.size() == 1
        && statusOptions.front().value == u"done";
}

ManagementPage ManagementPage::fromJson(const json::object &map)
{
    ManagementPage p;
    for (const json::object *entry : maps(member(map, "items"))) {
        ManagementItem item = ManagementItem::fromJson(*entry);
        // Items without a positive id cannot be addressed by later actions, so they are dropped;
        // the page can therefore hold fewer items than the server's total suggests.
        if (item.id > 0)
            p.items.push_back(std::move(item));
    }
    // The prefix is needed because the member statuses hides the function inside this class.
    p.statuses = mjson::statuses(member(map, "statuses"));
    p.page = apiInt(map.if_contains("page"), 1);
    p.totalPages = apiInt(map.if_contains("total_pages"), 1);
    // Without the key the total keeps its default, so an answer that gives no count is not read as
    // a count.
    if (const json::value *total = map.if_contains("total"))
        p.total = apiInt(total);
    p.canCreate = flag(mjson::map(map, "permissions"), "can_create");
    p.customerArchiveScope = CustomerArchiveScope::fromGrant(map);
    p.officerArchiveAvailable = flag(map, "officer_archive_available");
    p.officerWorkFields = flag(map, "officer_work_fields");
    p.canBulkManageOfficerAttendanceSchedules = flag(map, "can_bulk_manage_officer_attendance_schedules");
    p.officerContactFields = flag(map, "officer_contact_fields");
    p.officerProfileFields = flag(map, "officer_profile_fields");
    p.officerTypeOptions = mjson::officerTypeOptions(member(map, "officer_type_options"));
    for (const json::object *entry : maps(member(map, "branch_options"))) {
        ManagementIdName branch{apiInt(entry->if_contains("id")), string(*entry, "name")};
        if (branch.id > 0 && !branch.name.isEmpty())
            p.branchOptions.push_back(std::move(branch));
    }
    // Filled only from an object, which keeps "not offered" apart from options that are offered
    // but incomplete; isReady covers the latter.
    if (const json::value *options = member(map, "support_create_options"); options && options->is_object())
        p.supportCreateOptions = ManagementSupportCreateOptions::fromJson(options->get_object());
    p.customerFormOptions = ManagementCustomerFormOptions::parse(member(map, "customer_form_options"));
    return p;
}

// Both sides must agree: the server's right on this officer, and the session's own scope for the
// officer's branch. The right alone does not open the tool.
bool canManageOfficerCompanyScope(const AuthSession &session, const ManagementItem &officer)
{
    return officer.canManageOfficerCompanyAssignments
        && canUseOfficerCompanyScope(session, officer.officerCompanyAssignmentsBranchId);
}

} // namespace vudar
