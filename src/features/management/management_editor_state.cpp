/*
 * Drives a management form from opening to save: it builds the inputs, decides whether the form
 * may still be shown, and sends what was entered. openManagementEditor creates the state, starts
 * it and pushes its page; the constructor turns the options into text fields and drop-downs.
 * rebuild reacts to the watched session, connectivity, access revision and branch selection,
 * closing the form or asking the server again through checkAccess. save validates, gathers
 * values(), sends them and passes a success to finishSave, which accepts it only if revision,
 * offline epoch and session still match those at the start. Since the state can die during a wait,
 * the tasks that resume look at a QPointer first.
 */
#include "features/management/management_editor_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/iso_day.h"
#include "core/utils/vietnam_time.h"
#include "features/management/management_clock.h"
#include "features/management/management_design.h"
#include "features/management/management_pages.h"
#include "shared/widgets/sheets/choice_sheet.h"
#include "shared/widgets/frame/route_lifetime.h"

#include <QQmlEngine>
#include <QUuid>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

// Label first, sent value second. buildChoices works on a copy from profileRoles(), to which it
// may add the vendor role or a stored role not listed here.
const ManagementChoice kProfileRoles[] = {
    {QStringLiteral("Nhân viên"), QStringLiteral("recruitment_staff")},
    {QStringLiteral("Quản lý"), QStringLiteral("manager")},
    {QStringLiteral("Trưởng phòng"), QStringLiteral("regional_recruitment_head")},
};
// The only statuses contractStatus() accepts. A stored status outside this list leaves the
// drop-down empty rather than being shown as one of the three.
const ManagementChoice kContractStatuses[] = {
    {QStringLiteral("Hiệu lực"), QStringLiteral("active")},
    {QStringLiteral("Hết hạn"), QStringLiteral("expired")},
    {QStringLiteral("Nháp"), QStringLiteral("draft")},
};

QList<ManagementChoice> profileRoles()
{
    return QList<ManagementChoice>(std::begin(kProfileRoles), std::end(kProfileRoles));
}

// A random UUID as 36 characters, hyphens included. save() removes the hyphens itself where a
// module's nonce goes without them.
QString uuid4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString conflictText()
{
    return QStringLiteral("Dữ liệu đã thay đổi. Hãy quay lại chi tiết và mở lại biểu mẫu.");
}

// Replaces the first entry with this key in place, or appends one. values() relies on this to let
// a later source override an earlier one without sending the key twice.
void setValue(ManagementFieldValues &values, const QString &key, const QString &value)
{
    for (auto &entry : values) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    values.push_back({key, value});
}

// Removes every entry with the key, and does nothing when there is none.
void removeValue(ManagementFieldValues &values, const QString &key)
{
    values.removeIf([&key](const auto &entry) { return entry.first == key; });
}

// An absent key gives nullopt, while a key stored with "" gives an empty string. The difference
// matters: "" in m_choices means the user picked the blank entry, and it must win over the
// record's stored value.
std::optional<QString> valueOf(const ManagementFieldValues &values, const QString &key)
{
    for (const auto &entry : values) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

// Drop-down values are strings, so ids travel as decimal text, for instance 12 as "12".
// onBranchChosen turns the text back into a number.
QList<ManagementChoice> idChoices(const QList<ManagementIdName> &options)
{
    QList<ManagementChoice> choices;
    for (const ManagementIdName &o : options)
        choices.push_back({o.name, QString::number(o.id)});
    return choices;
}

// True when everything in inner is also in outer; extra entries in outer do no harm and an empty
// inner always passes. isStillAllowed calls it with the fresh list as outer, so a newly offered
// choice keeps the form open and a withdrawn one closes it.
bool containsAll(const QList<ManagementChoice> &outer, const QList<ManagementChoice> &inner)
{
    for (const ManagementChoice &c : inner) {
        if (!outer.contains(c))
            return false;
    }
    return true;
}

} // namespace

// A drop-down.

ManagementChoiceField::ManagementChoiceField(QString key, QString label, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_label(std::move(label))
{
}

// Gives an empty label when the value matches no option, as happens while nothing is chosen and
// the list has no blank entry.
QString ManagementChoiceField::valueLabel() const
{
    for (const ManagementChoice &o : m_options) {
        if (o.value == m_value)
            return o.label;
    }
    return {};
}

// Only the list is replaced. The current value stays even if the new list lacks it, so callers
// that swap lists reset the value themselves, as onBranchChosen and loadAccountCompanies do.
void ManagementChoiceField::setOptions(QList<ManagementChoice> options)
{
    m_options = std::move(options);
    emit changed();
}

// The way for code to set a value: unlike choose(), it neither runs the onChange callback nor
// clears the error.
void ManagementChoiceField::setValue(const QString &value)
{
    m_value = value;
    emit changed();
}

void ManagementChoiceField::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit changed();
}

void ManagementChoiceField::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

// Held apart from m_enabled so that unlocking after a failed save does not enable a field that was
// disabled for another reason, such as the owner list without a branch.
void ManagementChoiceField::setLocked(bool locked)
{
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit changed();
}

// Emits nothing, as it is called while the form is being built. Without a message, validate()
// composes one from the label.
void ManagementChoiceField::setRequired(bool required, QString message)
{
    m_required = required;
    m_message = std::move(message);
}

// The way for the user to set a value. The field is updated and announced before the callback
// runs, so the callback finds the new value in place; an old error goes at once instead of waiting
// for the next validate().
void ManagementChoiceField::choose(const QString &value)
{
    if (!enabled())
        return;
    m_value = value;
    m_error.clear();
    emit changed();
    if (m_onChange)
        m_onChange(value);
}

bool ManagementChoiceField::validate()
{
    // An empty value never counts as selected, although the blank entry of an optional list also
    // has the value "" and would match it.
    bool selected = false;
    for (const ManagementChoice &o : m_options)
        selected = selected || (!m_value.isEmpty() && o.value == m_value);
    // A hidden or optional field passes whatever it holds. A required one needs a value that is in
    // the current list, so a leftover from a replaced list fails. With the label "Hợp đồng gốc"
    // and no message set, the error reads "Hãy chọn hợp đồng gốc."
    const bool ok = !m_shown || !m_required || selected;
    m_error = ok ? QString() : (m_message.isEmpty() ? QStringLiteral("Hãy chọn ") + m_label.toLower() + u'.' : m_message);
    // Emitted on success as well, so that an error shown earlier disappears.
    emit changed();
    return ok;
}

// The models.

void ManagementEditorFieldModel::setFields(QList<ManagementEditorField> fields)
{
    // Qt requires the swap to happen between these two calls; attached views then discard their
    // rows and read the model afresh.
    beginResetModel();
    m_fields = std::move(fields);
    endResetModel();
}

// Announces a change of the label alone, so the row and the text typed into its FormField stay. A
// key that is not in this model is ignored, which lets onRoleChosen call it on both models without
// knowing which one holds the field.
void ManagementEditorFieldModel::relabel(const QString &key, const QString &label)
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].key == key && m_fields[i].label != label) {
            m_fields[i].label = label;
            emit dataChanged(index(int(i)), index(int(i)), {LabelRole});
        }
    }
}

int ManagementEditorFieldModel::rowCount(const QModelIndex &parent) const
{
    // A list model has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ManagementEditorFieldModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid and out-of-range indexes before at() is reached, which would assert on a
    // bad row in debug builds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ManagementEditorField &f = m_fields.at(index.row());
    switch (role) {
    case KeyRole:
        return f.key;
    case LabelRole:
        return f.label;
    case FieldRole:
        return QVariant::fromValue(f.field);
    case DateRole:
        return f.date;
    case MultiLineRole:
        return f.multiLine;
    case MinimumLinesRole:
        return f.minimumLines;
    case MaximumLengthRole:
        return f.maximumLength;
    case HintsRole:
        return f.inputHints;
    default:
        return {};
    }
}

// These names are what QML delegates bind to, so renaming one breaks its bindings at run time, not
// at compile time. The date flag is exposed as "isDate", unlike its role constant.
QHash<int, QByteArray> ManagementEditorFieldModel::roleNames() const
{
    return {{KeyRole, "key"},           {LabelRole, "label"},       {FieldRole, "field"},
            {DateRole, "isDate"},       {MultiLineRole, "multiLine"}, {MinimumLinesRole, "minimumLines"},
            {MaximumLengthRole, "maximumLength"}, {HintsRole, "inputHints"}};
}

void ManagementChoiceFieldModel::setFields(QList<ManagementChoiceField *> fields)
{
    beginResetModel();
    m_fields = std::move(fields);
    endResetModel();
}

QVariant ManagementChoiceFieldModel::data(const QModelIndex &index, int role) const
{
    // The row hands out only the field object. Its value, options and error change through the
    // field's own changed signal, so no dataChanged is sent from here.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != FieldRole)
        return {};
    return QVariant::fromValue(m_fields.at(index.row()));
}

// The editor.

ManagementEditorState::ManagementEditorState(rt::ContainerHandle *handle, AuthSessionPtr session,
                                             ManagementEditorOptions options, QObject *parent)
    : ScreenState(parent), m_session(std::move(session)), m_options(std::move(options))
{
    // Comes before anything that calls container(). A null handle is allowed: the clock then stays
    // unset and today() uses the system time.
    setContainer(handle);
    const bool support = m_options.module == ManagementModule::support;
    // For support, the presence of supportOptions separates a new request from a reply. For the
    // other modules an existing item means editing and a missing one means creating.
    if (support && m_options.supportOptions)
        m_mode = ManagementEditorMode::supportCreate;
    else if (support)
        m_mode = ManagementEditorMode::supportReply;
    else
        m_mode = m_options.item ? ManagementEditorMode::edit : ManagementEditorMode::create;

    // The three account inputs are members outside m_fields, so each method that walks m_fields
    // has to deal with them separately.
    m_username = new widgets::FormField(this);
    m_temporaryPassword = new widgets::FormField(this);
    m_currentPassword = new widgets::FormField(this);
    m_username->setValidator(validateAccountUsername);
    // Only emptiness is tested, not blanks: the password is sent exactly as typed, so spaces count
    // as part of it.
    m_temporaryPassword->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Nhập mật khẩu ban đầu.");
        return std::nullopt;
    });
    m_currentPassword->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("Nhập mật khẩu hiện tại của bạn.");
        return std::nullopt;
    });
    m_accountCompany = new ManagementChoiceField(QStringLiteral("account_company"), QStringLiteral("Công ty phụ trách"), this);

    if (handle) {
        rt::ProviderContainer &c = handle->container();
        // Starting from the current revision means that rebuild() sees a difference only once
        // access has moved after the form was made.
        m_clock = c.read(managementClockProvider);
        m_accessRevision = c.read(managementAccessRevisionProvider);
    }
    // officerTypes() is empty outside the officers module, and also when the initial type is not
    // among those offered. m_officerType then stays unset, which accountShown() treats as
    // internal.
    if (!officerTypes().isEmpty())
        m_officerType = initialOfficerType();
    // Set only when the record carries the key. An unset m_profileRole keeps buildChoices from
    // adding the role drop-down.
    if (m_options.item && m_options.item->hasEditValue(QStringLiteral("profile_role")))
        m_profileRole = m_options.item->editValue(QStringLiteral("profile_role"));
    // A single branch is chosen in advance. With two or more the user has to pick, because the
    // drop-down is required.
    if (m_options.branchOptions.size() == 1)
        m_branchId = m_options.branchOptions.first().id;
    if (m_options.supportOptions) {
        if (m_options.supportOptions->categories.size() == 1)
            m_categoryKey = m_options.supportOptions->categories.first().value;
        // Preselects "normal" only if it is among the offered priorities; otherwise nothing is
        // selected and values() sends "".
        for (const ManagementChoice &p : m_options.supportOptions->priorities) {
            if (p.value == u"normal") {
                m_priority = p.value;
                break;
            }
        }
    }
    // Both builders read the mode, officer type, branch and support choices set above, so they
    // have to come last.
    buildFields();
    buildChoices();
}

ManagementEditorState::~ManagementEditorState()
{
    // A QPointer to this object turns null only in the QObject base destructor, which runs later;
    // the flag marks the form as gone from here on.
    m_shown = false;
}

// Needs a container, and returns without effect if there is none. m_lastSession is read before
// componentComplete() so that a rebuild has a session to compare with. The route signal matters
// because rebuild() asks about a moved revision only while this form is on top; when a covering
// route goes away, the postponed check runs.
void ManagementEditorState::start(rt::Navigator *navigator, std::optional<rt::RouteId> route)
{
    if (!container())
        return;
    m_navigator = navigator;
    m_route = route;
    m_shown = true;
    m_lastSession = container()->container().read(currentSessionProvider);
    componentComplete();
    if (navigator)
        connect(navigator, &rt::Navigator::currentRouteChanged, this, [this] { rebuildNow(); });
}

// Called when the route is gone. The flag makes a check or save still under way drop its outcome,
// and resetting the watcher ends the calls to rebuild().
void ManagementEditorState::stop()
{
    m_shown = false;
    watcher().reset();
}

// A new officer begins as internal; an existing one keeps the type stored in the record.
QString ManagementEditorState::initialOfficerType() const
{
    if (!m_options.item)
        return QStringLiteral("internal");
    return m_options.item->editValue(QStringLiteral("officer_type"));
}

// Returns the offered list whole or not at all. If only "vendor" is offered while a new officer
// starts as "internal", the result is empty, and vendorOffered() is then false too.
QList<ManagementChoice> ManagementEditorState::officerTypes() const
{
    if (m_options.module != ManagementModule::officers)
        return {};
    const QList<ManagementChoice> &offered = m_options.item ? m_options.item->officerTypeOptions : m_options.officerTypeOptions;
    const QString initial = initialOfficerType();
    for (const ManagementChoice &o : offered) {
        if (o.value == initial)
            return offered;
    }
    return {};
}

bool ManagementEditorState::vendorOffered() const
{
    for (const ManagementChoice &o : officerTypes()) {
        if (o.value == u"vendor")
            return true;
    }
    return false;
}

bool ManagementEditorState::editingContract() const
{
    return m_options.item
        && (m_options.module == ManagementModule::contracts || m_options.module == ManagementModule::contractAppendices);
}

// True for creating and for editing contracts or appendices. It ties the form to the selected
// branch in sameScope() and rebuild(), and makes values() add a status.
bool ManagementEditorState::contractEditor() const
{
    return m_options.contractOptions.has_value() || editingContract();
}

// Creating takes the branch from the contract options, editing from its own option. nullopt is a
// real value here: it matches a selection that has no additional branch.
std::optional<qint64> ManagementEditorState::contractBranch() const
{
    return m_options.contractOptions ? m_options.contractOptions->branchId : m_options.contractBranchId;
}

// The user's choice comes first, then the stored status, then "active". A record stored as
// "expired" and left alone gives "expired", a new contract gives "active", and a stored value
// outside the list gives nullopt.
std::optional<QString> ManagementEditorState::contractStatus() const
{
    QString status = valueOf(m_choices, QStringLiteral("status"))
                         .value_or(m_options.item && m_options.item->hasEditValue(QStringLiteral("status"))
                                       ? m_options.item->editValue(QStringLiteral("status"))
                                       : QStringLiteral("active"));
    for (const ManagementChoice &c : kContractStatuses) {
        if (c.value == status)
            return status;
    }
    return std::nullopt;
}

// Creates one FormField per spec, filled from the record, with its validator. Two lists are built
// for display, while m_fields keeps them all in spec order for validation and saving.
void ManagementEditorState::buildFields()
{
    const ManagementItem *item = m_options.item ? &*m_options.item : nullptr;
    ManagementFieldMapInput input;
    input.module = m_options.module;
    input.mode = m_mode;
    input.internalNote = m_options.internalNote;
    input.officerWorkFields = m_options.officerWorkFields;
    input.officerContactFields = m_options.officerContactFields;
    input.officerProfileFields = m_options.officerProfileFields;
    input.customerOptions = m_options.customerOptions.has_value();
    // A code counts as editable only if the record carries one and isGeneratedOfficerCode() does
    // not recognise it.
    input.editableOfficerCode = item && item->hasEditValue(QStringLiteral("officer_code"))
        && !editorField::isGeneratedOfficerCode(item->editValue(QStringLiteral("officer_code")));
    input.vendor = m_officerType.value_or(initialOfficerType()) == u"vendor";

    // Each validator captures its own copy of these rules, since the validators live on after this
    // local is gone.
    const ManagementFieldRuleInput rules{m_options.module, m_mode == ManagementEditorMode::create
                                                               && m_options.module == ManagementModule::officers,
                                         m_options.internalNote};
    QList<ManagementEditorField> first, folded;
    for (const ManagementEditorFieldSpec &spec : managementEditorFields(input)) {
        // An edited record shows only what its edit values hold; a reply always has its body.
        if (item && m_mode != ManagementEditorMode::supportReply && !item->hasEditValue(spec.key))
            continue;
        auto *formField = new widgets::FormField(this);
        const QString key = spec.key;
        // The key is captured by value as well: the spec belongs to a list that ends with the
        // loop.
        formField->setValidator([key, rules](const QString &text) { return validateManagementField(key, text, rules); });
        const bool date = editorField::isDate(key);
        QString initial;
        if (item && item->hasEditValue(key)) {
            const QString stored = item->editValue(key);
            if (date) {
                const std::optional<QDate> day = editorField::storedDate(stored);
                initial = day ? editorField::display(*day) : QString();
                // Remembers stored text that is no readable date. The input appears empty, so
                // without this mark values() could not tell it from a date that was never set. A
                // blank stored value is not marked, since sending "" for it loses nothing.
                if (!day && !stored.trimmed().isEmpty())
                    m_unreadableDates.insert(key);
            } else {
                initial = stored;
            }
        }
        formField->setText(initial);
        // Zero or less means no limit and passes on 0. With a limit of 50, a stored text of 70
        // characters gets 70 and one of 20 gets 50.
        const int limit = editorField::maximumLength(key);
        // A stored value over its limit stays whole.
        const int length = limit > 0 ? std::max<int>(limit, int(initial.size())) : 0;
        ManagementEditorField field{key,  spec.label, formField, date, editorField::isMultiLine(key), editorField::minimumLines(key),
                                    length, editorField::inputHints(key)};
        m_fields.push_back(field);
        // Officer fields outside the main set go to the second model; every other module uses the
        // first model alone. The split does not affect validation or saving.
        const bool extra = m_options.module == ManagementModule::officers && !editorField::isMainOfficerField(key);
        (extra ? folded : first).push_back(field);
    }
    m_main.setFields(std::move(first));
    m_extra.setFields(std::move(folded));
}

// Adds one relation as a drop-down with a blank entry on top. An edited record that lacks the key
// gets none, so the form cannot overwrite a relation it was never given.
void ManagementEditorState::relationship(const QString &key, const QString &label, const QList<ManagementIdName> &options,
                                         bool required)
{
    if (m_mode == ManagementEditorMode::edit && !m_options.item->hasEditValue(key))
        return;
    auto *field = new ManagementChoiceField(key, label, this);
    QList<ManagementChoice> entries{{QStringLiteral("Chưa chọn"), QString()}};
    entries += idChoices(options);
    field->setOptions(entries);
    // The stored id is only displayed, not copied into m_choices, so values() picks up a relation
    // from there only after the user has chosen one. A stored choice of "" still wins over the
    // record.
    const QString current = valueOf(m_choices, key).value_or(m_options.item ? m_options.item->editValue(key) : QString());
    field->setValue(current);
    // With required set, the blank entry can still be picked but fails validation.
    field->setRequired(required);
    field->onChange([this, key](const QString &value) { storeChoice(key, value); });
    m_choiceFields.push_back(field);
}

// The order of these blocks is the order of the rows, and also the order in which validateForm()
// looks for the first error.
void ManagementEditorState::buildChoices()
{
    if (!m_options.branchOptions.isEmpty()) {
        auto *branch = new ManagementChoiceField(QStringLiteral("branch"), QStringLiteral("Chi nhánh"), this);
        branch->setOptions(idChoices(m_options.branchOptions));
        // The branch is kept in m_branchId, not in m_choices; save() passes it to the API as a
        // separate argument.
        branch->setValue(m_branchId ? QString::number(*m_branchId) : QString());
        branch->setRequired(true, QStringLiteral("Hãy chọn chi nhánh."));
        branch->onChange([this](const QString &value) { onBranchChosen(value); });
        m_choiceFields.push_back(branch);
    }
    // Offered only for a new officer. The choice sets the officer type as well as the role, which
    // is why it has its own handler.
    if (m_options.module == ManagementModule::officers && m_mode == ManagementEditorMode::create) {
        auto *role = new ManagementChoiceField(QStringLiteral("account_role"), QStringLiteral("Vai trò"), this);
        QList<ManagementChoice> roles = profileRoles();
        if (vendorOffered())
            roles.push_back({QStringLiteral("Vendor"), QStringLiteral("vendor")});
        role->setOptions(roles);
        role->setValue(m_accountRole);
        role->onChange([this](const QString &value) { onRoleChosen(value); });
        m_choiceFields.push_back(role);
    }
    if (m_profileRole) {
        auto *role = new ManagementChoiceField(QStringLiteral("profile_role"), QStringLiteral("Vai trò"), this);
        QList<ManagementChoice> roles = profileRoles();
        // A role outside the three stays as it is, and is sent only when changed.
        bool known = m_profileRole->isEmpty();
        // An empty stored role starts as known, so no blank row is added for it. A stored code
        // outside the list adds a fourth row labelled by UserRole, so that the drop-down can
        // display it.
        for (const ManagementChoice &r : roles)
            known = known || r.value == *m_profileRole;
        if (!known)
            roles.push_back({UserRole::labelForCode(*m_profileRole), *m_profileRole});
        role->setOptions(roles);
        role->setValue(*m_profileRole);
        role->onChange([this](const QString &value) { m_profileRole = value; });
        m_choiceFields.push_back(role);
    }
    // Both values live in their own members and reach the request at the end of values(), not
    // through m_choices.
    if (m_options.supportOptions) {
        auto *category = new ManagementChoiceField(QStringLiteral("category_key"), QStringLiteral("Danh mục"), this);
        category->setOptions(m_options.supportOptions->categories);
        category->setValue(m_categoryKey.value_or(QString()));
        category->onChange([this](const QString &value) { m_categoryKey = value; });
        auto *priority = new ManagementChoiceField(QStringLiteral("priority"), QStringLiteral("Mức ưu tiên"), this);
        priority->setOptions(m_options.supportOptions->priorities);
        priority->setValue(m_priority.value_or(QString()));
        priority->onChange([this](const QString &value) { m_priority = value; });
        m_choiceFields.push_back(category);
        m_choiceFields.push_back(priority);
    }
    if (m_options.customerOptions) {
        relationship(QStringLiteral("legal_entity_id"), QStringLiteral("Pháp nhân"), m_options.customerOptions->legalEntities, false);
        // The relation is created with only the blank entry, because the list of owners depends on
        // the branch. filterOwners() finds the field through m_choiceFields, so relationship() has
        // to add it there first.
        if (!(m_mode == ManagementEditorMode::edit && !m_options.item->hasEditValue(QStringLiteral("internal_owner_user_id")))) {
            relationship(QStringLiteral("internal_owner_user_id"), QStringLiteral("Người phụ trách nội bộ"), {}, false);
            filterOwners();
        }
    }
    if (m_options.contractOptions) {
        const ManagementContractFormOptions &c = *m_options.contractOptions;
        // An appendix must name its parent contract. A contract itself may be saved without a
        // customer or a legal entity.
        if (m_options.module == ManagementModule::contractAppendices) {
            relationship(QStringLiteral("parent_contract_id"), QStringLiteral("Hợp đồng gốc"), c.parents, true);
        } else {
            relationship(QStringLiteral("customer_id"), QStringLiteral("Khách hàng"), c.companies, false);
            relationship(QStringLiteral("legal_entity_id"), QStringLiteral("Pháp nhân"), c.legalEntities, false);
        }
        if (!c.templates.isEmpty()) {
            auto *templates = new ManagementChoiceField(QStringLiteral("template_type"), QStringLiteral("Kho mẫu"), this);
            QList<ManagementChoice> entries{{QStringLiteral("Chưa chọn"), QString()}};
            entries += c.templates;
            templates->setOptions(entries);
            templates->setValue(valueOf(m_choices, QStringLiteral("template_type")).value_or(QString()));
            templates->setRequired(false);
            templates->onChange([this](const QString &value) { storeChoice(QStringLiteral("template_type"), value); });
            m_choiceFields.push_back(templates);
        }
    }
    if (contractEditor()) {
        auto *status = new ManagementChoiceField(QStringLiteral("status"), QStringLiteral("Trạng thái"), this);
        status->setOptions(QList<ManagementChoice>(std::begin(kContractStatuses), std::end(kContractStatuses)));
        status->setValue(contractStatus().value_or(QString()));
        // An empty value is stored as "active", so m_choices never holds a blank status from this
        // drop-down.
        status->onChange([this](const QString &value) {
            storeChoice(QStringLiteral("status"), value.isEmpty() ? QStringLiteral("active") : value);
        });
        m_choiceFields.push_back(status);
    }
    // Handed over once, after the last field is added; nothing adds or removes a drop-down later,
    // only their contents change.
    m_choiceModel.setFields(m_choiceFields);
}

void ManagementEditorState::storeChoice(const QString &key, const QString &value)
{
    setValue(m_choices, key, value);
}

// Without branches every owner is listed. With branches, only those of the chosen one: with branch
// 3 chosen, an owner of branch 5 is left out. Until a branch is chosen the list has just the blank
// entry and is disabled.
void ManagementEditorState::filterOwners()
{
    ManagementChoiceField *owner = choice(QStringLiteral("internal_owner_user_id"));
    if (!owner || !m_options.customerOptions)
        return;
    QList<ManagementChoice> entries{{QStringLiteral("Chưa chọn"), QString()}};
    const bool byBranch = !m_options.branchOptions.isEmpty();
    for (const ManagementOwnerChoice &o : m_options.customerOptions->owners) {
        if (!byBranch || (m_branchId && o.branchId == *m_branchId))
            entries.push_back({o.name, QString::number(o.id)});
    }
    owner->setOptions(entries);
    owner->setEnabled(!byBranch || m_branchId.has_value());
}

void ManagementEditorState::onBranchChosen(const QString &value)
{
    // Empty or non-numeric text fails to parse and means that no branch is chosen.
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    const std::optional<qint64> chosen = ok ? std::optional<qint64>(id) : std::nullopt;
    // Picking the same branch again must not wipe the owner or reload the companies.
    if (chosen == m_branchId)
        return;
    m_branchId = chosen;
    // The companies are requested for a branch, so a new branch makes the loaded list and the
    // selected company outdated.
    if (m_createAccount)
        loadAccountCompanies();
    // A branch's owner is no owner of another branch.
    removeValue(m_choices, QStringLiteral("internal_owner_user_id"));
    // setValue() does not run the callback; choose() would, and it would put the key just removed
    // back into m_choices as "".
    if (ManagementChoiceField *owner = choice(QStringLiteral("internal_owner_user_id")))
        owner->setValue(QString());
    filterOwners();
    emit changed();
}

// The role also fixes the officer type: "vendor" gives vendor, any other role gives internal. A
// vendor gets no login here, so the account switch is turned off and both passwords are wiped.
void ManagementEditorState::onRoleChosen(const QString &value)
{
    m_accountRole = value.isEmpty() ? QStringLiteral("recruitment_staff") : value;
    m_officerType = m_accountRole == u"vendor" ? QStringLiteral("vendor") : QStringLiteral("internal");
    if (m_accountRole == u"vendor") {
        m_createAccount = false;
        m_temporaryPassword->clear();
        m_currentPassword->clear();
    }
    // The start date is worded differently for vendors. Both models are told because the field
    // sits in only one of them and the other ignores the call.
    m_main.relabel(QStringLiteral("employment_start_date"),
                   m_officerType == u"vendor" ? QStringLiteral("Ngày bắt đầu hợp tác") : QStringLiteral("Ngày vào làm"));
    m_extra.relabel(QStringLiteral("employment_start_date"),
                    m_officerType == u"vendor" ? QStringLiteral("Ngày bắt đầu hợp tác") : QStringLiteral("Ngày vào làm"));
    // Every role change runs through this, also away from manager, to drop the selected company
    // and void a request still running.
    loadAccountCompanies();
    emit changed();
}

// An account can be created only along with a new internal officer. An unset officer type counts
// as internal.
bool ManagementEditorState::accountShown() const
{
    return m_options.module == ManagementModule::officers && m_mode == ManagementEditorMode::create
        && (!m_officerType || *m_officerType == u"internal");
}

// Ignored during a save, whose request was built with the old setting. Switching off wipes the
// passwords but keeps the user name for switching on again.
void ManagementEditorState::setCreateAccount(bool on)
{
    if (m_submitting || on == m_createAccount)
        return;
    m_createAccount = on;
    if (!on) {
        m_temporaryPassword->clear();
        m_currentPassword->clear();
    } else {
        loadAccountCompanies();
    }
    emit changed();
}

// Only a manager account belongs to a company. save() demands a selected company under the same
// condition.
bool ManagementEditorState::accountCompanyShown() const
{
    return accountShown() && m_createAccount && m_accountRole == u"manager";
}

// Clears the selected company first, as it may not exist in the next list. The serial rises even
// when nothing is loaded: if request 4 is running and the role changes to staff, the serial
// becomes 5 and the answer to 4 is discarded.
void ManagementEditorState::loadAccountCompanies()
{
    m_accountCompany->setValue(QString());
    const quint64 serial = ++m_companiesSerial;
    if (m_accountRole != u"manager" || !container()) {
        m_companies = Companies::None;
        emit changed();
        return;
    }
    m_companies = Companies::Loading;
    emit changed();
    fetchAccountCompanies(serial, m_branchId);
}

QCoro::Task<> ManagementEditorState::fetchAccountCompanies(quint64 serial, std::optional<qint64> branch)
{
    // The state may be destroyed while the request runs, so everything after the wait goes through
    // this pointer.
    QPointer<ManagementEditorState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<QMap<QString, QString>> companies;
    try {
        // A failure is swallowed here and leaves companies unset, which becomes the Failed state
        // below instead of an exception in a task nobody awaits.
        companies = co_await api->officerAccountCompanies(m_session, branch);
    } catch (...) {
    }
    // Has to come before any member is written: the answer may belong to an earlier role or
    // branch, and storing it would offer the wrong companies.
    if (!self || self->m_companiesSerial != serial)
        co_return;
    if (!companies) {
        self->m_companies = Companies::Failed;
    } else {
        QList<ManagementChoice> options;
        // The map key is the value that gets sent and the map value is its label. QMap iterates by
        // key as text, so "10" comes before "9" and the list is not sorted by name.
        for (auto it = companies->cbegin(); it != companies->cend(); ++it)
            options.push_back({it.value(), it.key()});
        self->m_accountCompany->setOptions(options);
        self->m_companies = Companies::Ready;
    }
    emit self->changed();
}

// Returns null for a key the form has no field for, for instance one missing from the edited
// record.
widgets::FormField *ManagementEditorState::field(const QString &key) const
{
    for (const ManagementEditorField &f : m_fields) {
        if (f.key == key)
            return f.field;
    }
    return nullptr;
}

// The company drop-down is not part of m_choiceFields, so it is compared separately; lock() has to
// treat it separately for the same reason.
ManagementChoiceField *ManagementEditorState::choice(const QString &key) const
{
    if (key == m_accountCompany->key())
        return m_accountCompany;
    for (ManagementChoiceField *c : m_choiceFields) {
        if (c->key() == key)
            return c;
    }
    return nullptr;
}

QString ManagementEditorState::title() const
{
    if (m_mode == ManagementEditorMode::supportReply)
        return m_options.internalNote ? QStringLiteral("Ghi chú nội bộ") : QStringLiteral("Phản hồi hỗ trợ");
    return (m_options.item ? QStringLiteral("Sửa ") : QStringLiteral("Thêm ")) + recordNoun(m_options.module);
}

// The sending text outranks the others. The account wording appears only when the switch is on and
// the account part is actually shown.
QString ManagementEditorState::saveText() const
{
    if (m_submitting)
        return QStringLiteral("Đang gửi…");
    if (m_mode == ManagementEditorMode::supportReply)
        return m_options.internalNote ? QStringLiteral("Lưu ghi chú") : QStringLiteral("Gửi phản hồi");
    if (m_createAccount && accountShown())
        return QStringLiteral("Lưu nhân sự & tài khoản");
    return QStringLiteral("Lưu ") + recordNoun(m_options.module);
}

// The guard.

bool ManagementEditorState::sameScope(const AuthSessionPtr &current) const
{
    // A new session object is accepted if it has the same owner and both role codes are unchanged.
    // m_scopeClosed is never reset, so switching back to the old account or branch does not reopen
    // the form.
    if (m_scopeClosed || !m_session || !current || !sameManagementOwner(*m_session, current.get())
        || m_session->user().role != current->user().role
        || m_session->user().companyRoleCode != current->user().companyRoleCode)
        return false;
    // A contract form is bound to the branch it was opened under: opened for branch 7, it stops
    // matching once 9 is selected.
    if (contractEditor() && container()) {
        const auto selection = container()->container().read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
        if (additionalManagementBranchId(selection) != contractBranch())
            return false;
    }
    return true;
}

// Reads the session at the moment of the call instead of relying on the last rebuild(), which
// save() and finishSave() need.
bool ManagementEditorState::sameScopeNow() const
{
    return providers() && sameScope(providers()->read(currentSessionProvider));
}

// Without providers the answer is false, so nothing is sent.
bool ManagementEditorState::onlineNow() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

// Returns -1 when there are no providers to ask.
qint64 ManagementEditorState::readRevision() const
{
    return providers() ? providers()->read(managementAccessRevisionProvider) : -1;
}

// A form without a navigator or route counts as being on top, so its checks are not held back.
bool ManagementEditorState::isTopRoute() const
{
    return !m_navigator || !m_route || m_navigator->isCurrent(*m_route);
}

void ManagementEditorState::clearTexts()
{
    for (const ManagementEditorField &f : m_fields)
        f.field->clear();
}

// Runs again whenever a watched value changes. The scope is settled first, then the offline
// transition, and last the moved revision, because both reasons to call checkAccess() depend on
// the scope still being open.
void ManagementEditorState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // body() compares this with m_accessRevision, so the form is hidden as soon as access moves,
    // even if the check has to wait until the route is on top.
    m_watchedRevision = revision;

    if (contractEditor()) {
        // The watch only triggers the rebuild. The selection itself is read for the form's own
        // session, not for whichever session is current.
        w.watch(managementBranchSelectionProvider);
        const auto selection = w.read(managementBranchSelectionProvider.notifier())->forOwner(m_session);
        if (!m_scopeClosed && additionalManagementBranchId(selection) != contractBranch()) {
            // Values typed for one branch never go to another.
            m_scopeClosed = true;
            clearTexts();
            m_choices.clear();
            for (ManagementChoiceField *c : m_choiceFields)
                c->setValue(QString());
            // The nonce belongs to the values just cleared, so it goes with them, together with
            // their fingerprint.
            m_submissionFingerprint.reset();
            m_submissionNonce.reset();
            emit releaseFocus();
        }
    }
    // A different session object is only a reason to look closer; sameScope() decides whether it
    // closes the form.
    if (session != m_lastSession) {
        m_lastSession = session;
        if (!m_scopeClosed && !sameScope(session)) {
            m_scopeClosed = true;
            emit releaseFocus();
            // Support texts and the pending reply id are wiped. For the other modules the values
            // stay in their fields, hidden behind the session notice from body().
            if (m_options.module == ManagementModule::support) {
                clearTexts();
                m_replyBody.reset();
                m_replyMessageId.reset();
                m_submissionFingerprint.reset();
                m_submissionNonce.reset();
                m_error.clear();
            }
        }
    }
    // The previous value is unset on the first run, so opening the form is not mistaken for losing
    // or regaining the connection.
    const std::optional<bool> wasOffline = std::exchange(m_wasOffline, offline);
    m_offline = offline;
    // Going offline raises the epoch, so a save in flight ends as unconfirmed in finishSave(). The
    // higher check serial makes a running check drop its answer, and clearing m_hasCheck keeps
    // that abandoned check from showing as a refusal.
    if (wasOffline && !*wasOffline && offline) {
        ++m_offlineEpoch;
        m_accessConfirmed = false;
        ++m_checkSerial;
        m_checkRunning = false;
        m_hasCheck = false;
        emit releaseFocus();
    } else if (wasOffline && *wasOffline && !offline && !m_accessDenied && !m_unconfirmed && sameScope(session)) {
        // Losing the connection withdrew the confirmation that save() requires, so it has to be
        // obtained again even if the revision never moved.
        checkAccess();
    }
    // The access moved: the open form asks ERP again before it is shown.
    if (!offline && !m_unconfirmed && !m_accessDenied && sameScope(session) && revision != m_accessRevision && isTopRoute())
        checkAccess();
    emit changed();
}

// The order of the tests is the order of importance. A changed session hides everything else, and
// an unconfirmed save comes before a refusal, so the user first learns that the server may already
// hold the data.
ManagementEditorState::Body ManagementEditorState::body() const
{
    if (!providers())
        return Body::Form;
    if (!sameScope(providers()->read(currentSessionProvider)))
        return Body::SessionChanged;
    if (m_offline)
        return Body::Offline;
    if (m_unconfirmed)
        return Body::Unconfirmed;
    if (m_accessDenied)
        return Body::Denied;
    // Covers both a running check and a moved revision for which no check has started yet.
    if (m_watchedRevision != m_accessRevision || m_checkRunning)
        return Body::Checking;
    // m_hasCheck tells a refused check from one that was never made; without it, a form not yet
    // checked would appear as denied.
    if (m_hasCheck && !m_accessConfirmed)
        return Body::Denied;
    return Body::Form;
}

QString ManagementEditorState::panelText() const
{
    switch (body()) {
    case Body::SessionChanged:
        return QStringLiteral("Phiên tài khoản đã thay đổi. Hãy mở lại mục Quản lý.");
    case Body::Offline:
        return QStringLiteral("Kết nối Internet để tiếp tục chỉnh sửa trên ERP.");
    case Body::Unconfirmed:
        // finishSave() leaves m_error empty and gets this general text, while a failure that could
        // not be verified brings its own message.
        return m_error.isEmpty() ? QStringLiteral("ERP đã nhận thao tác. Hãy mở lại hồ sơ để kiểm tra dữ liệu.") : m_error;
    case Body::Denied:
        return QStringLiteral("Quyền hoặc dữ liệu đã thay đổi. Hãy mở lại biểu mẫu.");
    default:
        return {};
    }
}

// Asks the server whether the form is still valid, and hides it meanwhile through m_checkRunning.
void ManagementEditorState::checkAccess()
{
    if (!providers())
        return;
    // The revision is taken over before the request goes out. Otherwise the next rebuild() would
    // still see a difference and start another check.
    m_accessRevision = readRevision();
    m_accessConfirmed = false;
    m_checkRunning = true;
    m_hasCheck = true;
    const quint64 serial = ++m_checkSerial;
    runCheck(serial);
}

// Any error counts as a refusal, so a failed request shows the denied panel until a later check
// succeeds. The serial ensures that only the newest check sets the result.
QCoro::Task<> ManagementEditorState::runCheck(quint64 serial)
{
    QPointer<ManagementEditorState> self(this);
    bool allowed = false;
    try {
        allowed = co_await isStillAllowed();
    } catch (...) {
        allowed = false;
    }
    if (!self || !self->m_shown || self->m_checkSerial != serial)
        co_return;
    self->m_checkRunning = false;
    self->m_accessConfirmed = allowed;
    emit self->changed();
}

// Fetches the page or record again and compares it with the options this form was built from. It
// returns false as soon as something the form depends on is gone or has changed.
QCoro::Task<bool> ManagementEditorState::isStillAllowed()
{
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    const ManagementEditorOptions o = m_options;
    const QList<ManagementChoice> types = officerTypes();
    if (m_mode == ManagementEditorMode::create || m_mode == ManagementEditorMode::supportCreate) {
        const ManagementPage page = co_await api->page(m_session, o.module, 1, QString(), QString());
        // Each flag is tested in one direction. A form with work fields is refused if the page no
        // longer grants them; a form without them passes even if the page now does.
        if (!page.canCreate || (o.officerWorkFields && !page.officerWorkFields)
            || (o.officerContactFields && !page.officerContactFields) || (o.officerProfileFields && !page.officerProfileFields)
            || !containsAll(page.officerTypeOptions, types))
            co_return false;
        if (o.customerOptions && !o.customerOptions->matches(page.customerFormOptions))
            co_return false;
        QList<ManagementIdName> branches = page.branchOptions;
        if (o.supportOptions) {
            const std::optional<ManagementSupportCreateOptions> &fresh = page.supportCreateOptions;
            if (!fresh || fresh->branchRequired != o.supportOptions->branchRequired
                || !containsAll(fresh->categories, o.supportOptions->categories)
                || !containsAll(fresh->priorities, o.supportOptions->priorities))
                co_return false;
            // Support takes its branches from its own options, and has none when no branch is
            // required. This mirrors managementCreateOptions(), so a change to one needs the same
            // change in the other.
            branches = fresh->branchRequired ? fresh->branches : QList<ManagementIdName>();
        }
        if (o.module == ManagementModule::support && !o.supportOptions)
            branches.clear();
        // Equal size plus the loop below compares the branches regardless of order: 1, 2 matches
        // 2, 1, but a third branch refuses the form.
        if (branches.size() != o.branchOptions.size())
            co_return false;
        for (const ManagementIdName &b : o.branchOptions) {
            if (!branches.contains(b))
                co_return false;
        }
        co_return true;
    }
    const ManagementItem fresh = co_await api->itemDetail(m_session, o.module, o.item->id);
    if (m_mode == ManagementEditorMode::supportReply) {
        // A requester and a handler reply under different rights, so a record that switched sides
        // no longer fits this form.
        if (fresh.supportRequester != o.item->supportRequester)
            co_return false;
        // An internal note has its own right. A normal reply depends on the side, the same rule
        // that save() applies to the stored item.
        if (o.internalNote)
            co_return fresh.canAddInternalNote;
        co_return fresh.supportRequester ? fresh.canRequesterReply : fresh.canReply;
    }
    // A different fingerprint means the record was changed after the form was filled, and saving
    // would build on outdated values.
    if (!fresh.canEdit || fresh.expectedFingerprint != o.item->expectedFingerprint)
        co_return false;
    // Every field the form was given must still be editable; newly added ones are no obstacle.
    for (const auto &entry : o.item->editValues) {
        if (!fresh.hasEditValue(entry.first))
            co_return false;
    }
    if (!containsAll(fresh.officerTypeOptions, types))
        co_return false;
    if (o.customerOptions && !o.customerOptions->matches(fresh.customerFormOptions))
        co_return false;
    co_return true;
}

// Dates.

QDate ManagementEditorState::today() const
{
    // The moment is turned into a calendar day in Vietnam, which is UTC+7: at 20:00 UTC it is
    // already 03:00 on the next day there.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return VietnamTime::calendarDay(now).date();
}

QString ManagementEditorState::dateFrom(const QString &) const
{
    return QStringLiteral("1900-01-01");
}

QString ManagementEditorState::dateTo(const QString &key) const
{
    // A birth date may not lie in the future; other dates may run to the end of 2100.
    return key == u"date_of_birth" ? editorField::wire(today()) : QStringLiteral("2100-12-31");
}

// The day a date picker opens on: the entered date if it can be read and is within range,
// otherwise today.
QString ManagementEditorState::dateStart(const QString &key) const
{
    const widgets::FormField *f = field(key);
    const std::optional<QDate> day = f ? editorField::fromDisplay(f->text()) : std::nullopt;
    const QString from = dateFrom(key);
    const QString to = dateTo(key);
    if (day) {
        const QString wire = editorField::wire(*day);
        // Dates are compared as text. This holds because they have the zero-padded year-month-day
        // form of the bounds, where "2024-05-09" sorts before "2024-10-01".
        if (wire >= from && wire <= to)
            return wire;
    }
    return editorField::wire(today());
}

// The picker may answer late, so the state is tested again here, and a day out of range is ignored
// without a message.
void ManagementEditorState::pickDate(const QString &key, const QString &day)
{
    widgets::FormField *f = field(key);
    const std::optional<QDate> picked = isoDay(QStringView(day));
    if (!f || !picked || m_submitting || m_accessDenied || !m_shown)
        return;
    const QString wire = editorField::wire(*picked);
    if (wire < dateFrom(key) || wire > dateTo(key))
        return;
    // Marks the date as set by the user, so values() sends it even if the stored one could not be
    // read.
    m_touchedDates.insert(key);
    f->setText(editorField::display(*picked));
}

void ManagementEditorState::clearDate(const QString &key)
{
    widgets::FormField *f = field(key);
    if (!f || m_submitting)
        return;
    // The mark is what tells a deliberate clearing from an unreadable date left alone; only the
    // first is sent as "".
    m_touchedDates.insert(key);
    f->clear();
}

void ManagementEditorState::pickChoice(ManagementChoiceField *field)
{
    if (!field || !field->enabled() || !m_navigator)
        return;
    QList<widgets::Choice> rows;
    for (const ManagementChoice &o : field->options())
        rows.push_back({o.value, o.label, o.value == field->value()});
    // The lambda captures nothing and takes everything as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would vanish with this temporary lambda at the
    // first suspension.
    [](QPointer<rt::Navigator> navigator, QString title, QList<widgets::Choice> rows, QPointer<ManagementChoiceField> target,
       QPointer<ManagementEditorState> self) -> QCoro::Task<> {
        const std::optional<QString> chosen = co_await widgets::chooseInSheet(navigator, std::move(title), std::move(rows));
        // No choice comes back if the sheet was dismissed. A save may also have begun while the
        // sheet was open, and its values must not change any more.
        if (!self || !target || !chosen || self->m_submitting)
            co_return;
        target->choose(*chosen);
    }(m_navigator, field->label(), std::move(rows), QPointer<ManagementChoiceField>(field), QPointer<ManagementEditorState>(this));
}

// The save.

void ManagementEditorState::lock(bool locked)
{
    for (ManagementChoiceField *c : m_choiceFields)
        c->setLocked(locked);
    m_accountCompany->setLocked(locked);
}

// Every validator runs, even after a failure, so that all errors show at once. Only the first
// failing key is scrolled to: drop-downs first, then account inputs, then text fields.
bool ManagementEditorState::validateForm()
{
    QString first;
    const auto note = [&first](bool ok, const QString &key) {
        if (!ok && first.isEmpty())
            first = key;
    };
    for (ManagementChoiceField *c : m_choiceFields)
        note(c->validate(), c->key());
    // The account inputs are checked only when they will be sent; otherwise empty ones would block
    // an ordinary save.
    if (accountShown() && m_createAccount) {
        note(m_username->validate(), QStringLiteral("username"));
        note(m_temporaryPassword->validate(), QStringLiteral("temporary_password"));
        note(m_currentPassword->validate(), QStringLiteral("current_password"));
    }
    for (const ManagementEditorField &f : m_fields)
        note(f.field->validate(), f.key);
    if (!first.isEmpty())
        emit scrollTo(first);
    return first.isEmpty();
}

// Collects what will be sent. Text fields come first, then choices, then derived values, each
// later step replacing an earlier entry with the same key.
ManagementFieldValues ManagementEditorState::values() const
{
    ManagementFieldValues values;
    for (const ManagementEditorField &f : m_fields) {
        const QString text = f.field->text();
        if (!f.date) {
            values.push_back({f.key, text.trimmed()});
            continue;
        }
        // A stored date this form could not read, left alone, is not sent: "" would erase it.
        if (text.isEmpty() && m_unreadableDates.contains(f.key) && !m_touchedDates.contains(f.key))
            continue;
        // A readable date goes out in wire form; if no day can be read, the trimmed text itself is
        // sent.
        const std::optional<QDate> day = editorField::fromDisplay(text.trimmed());
        values.push_back({f.key, day ? editorField::wire(*day) : text.trimmed()});
    }
    for (const auto &[key, value] : m_choices)
        setValue(values, key, value);
    // Adds the status even when the user never touched it, so a new contract is sent as "active".
    if (contractEditor()) {
        if (const std::optional<QString> status = contractStatus())
            setValue(values, QStringLiteral("status"), *status);
    }
    if (m_options.module == ManagementModule::officers) {
        if (m_options.item) {
            // An unchanged officer code is left out; only an edited one is sent.
            const std::optional<QString> code = valueOf(values, QStringLiteral("officer_code"));
            if (code && *code == m_options.item->editValue(QStringLiteral("officer_code")))
                removeValue(values, QStringLiteral("officer_code"));
        } else {
            // For a new officer the role and type are sent whether or not an account is created,
            // both derived from the same choice so that they cannot disagree.
            setValue(values, QStringLiteral("profile_role"), m_accountRole);
            setValue(values, QStringLiteral("officer_type"),
                     m_accountRole == u"vendor" ? QStringLiteral("vendor") : QStringLiteral("internal"));
        }
    }
    if (m_profileRole && !m_profileRole->isEmpty() && m_options.item
        && *m_profileRole != m_options.item->editValue(QStringLiteral("profile_role")))
        setValue(values, QStringLiteral("profile_role"), *m_profileRole);
    // Both keys are present in every new request, with "" when nothing was picked.
    if (m_mode == ManagementEditorMode::supportCreate) {
        setValue(values, QStringLiteral("category_key"), m_categoryKey.value_or(QString()));
        setValue(values, QStringLiteral("priority"), m_priority.value_or(QString()));
    }
    return values;
}

// Decides whether save() prepares a fingerprint and a nonce. Edits never get one, and modules not
// listed are sent without.
bool ManagementEditorState::idempotentCreate() const
{
    if (m_options.item)
        return false;
    // A legal entity too: its lost answer may be sent again, and the id keeps it from being stored twice.
    return m_options.module == ManagementModule::officers || m_options.module == ManagementModule::support
        || m_options.module == ManagementModule::contracts || m_options.module == ManagementModule::contractAppendices
        || m_options.module == ManagementModule::legalEntities;
}

// Starts the task without waiting for it; progress and errors reach the page through the changed
// signal.
void ManagementEditorState::submit()
{
    save();
}

QCoro::Task<> ManagementEditorState::save()
{
    // Connectivity, revision and session are read afresh, as they may have moved since the last
    // rebuild(). An unfinished check also blocks the save, because m_accessConfirmed is false
    // until it succeeds.
    if (m_submitting || m_accessDenied || !m_accessConfirmed || m_conflicted || m_unconfirmed || !providers() || !onlineNow()
        || readRevision() != m_accessRevision || !sameScopeNow())
        co_return;
    const bool reply = m_mode == ManagementEditorMode::supportReply;
    if (reply) {
        const ManagementItem &item = *m_options.item;
        const bool right = m_options.internalNote ? item.canAddInternalNote
                                                  : (item.supportRequester ? item.canRequesterReply : item.canReply);
        if (!right)
            co_return;
    }
    if (!validateForm())
        co_return;
    const bool withAccount = accountShown() && m_createAccount;
    // The company is not covered by validateForm(), so it is checked here and reported as a form
    // error.
    if (withAccount && m_accountRole == u"manager" && m_accountCompany->value().isEmpty()) {
        m_error = QStringLiteral("Chọn công ty cho tài khoản Quản lý.");
        emit changed();
        co_return;
    }
    emit releaseFocus();
    // The state of affairs at sending time. If the connection drops and returns during the
    // request, the epoch goes from, say, 2 to 3 and finishSave() notices.
    const qint64 revision = m_accessRevision;
    const qint64 epoch = m_offlineEpoch;
    // Set before the first wait, so a second submit() stops at the opening test.
    m_submitting = true;
    m_error.clear();
    lock(true);
    emit changed();

    QPointer<ManagementEditorState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    const AuthSessionPtr session = m_session;
    const ManagementModule module = m_options.module;
    std::optional<qint64> officerId;
    std::optional<qint64> supportId;
    std::optional<ApiFailure> failure;
    std::optional<QString> otherError;
    try {
        if (reply) {
            const QString body = field(QStringLiteral("body"))->text().trimmed();
            // The message id is tied to the text. Sending the same text again after a failure
            // reuses the id, so a repeat can be recognised; a changed text gets a new one.
            if (!m_replyBody || *m_replyBody != body) {
                m_replyBody = body;
                m_replyMessageId = uuid4();
            }
            const QString messageId = *m_replyMessageId;
            const qint64 id = m_options.item->id;
            if (m_options.internalNote) {
                co_await api->addSupportNote(session, id, body, messageId);
            } else {
                const bool requester = m_options.item->supportRequester;
                co_await api->reply(session, id, body, messageId, requester);
            }
        } else {
            const ManagementFieldValues values = this->values();
            // Describes the submission as JSON, for example [7,{"profile_role":"manager"},false]
            // for branch 7 without an account. An identical retry keeps its nonce and any
            // difference makes a new one. The passwords are not part of it, so retyping them does
            // not count as a new submission.
            if (idempotentCreate()) {
                json::array print;
                print.push_back(m_branchId ? json::value(*m_branchId) : json::value(nullptr));
                json::object fields;
                for (const auto &[key, value] : values)
                    fields[key.toStdString()] = value.toStdString();
                print.push_back(std::move(fields));
                print.push_back(withAccount);
                if (withAccount) {
                    print.push_back(json::string(m_username->text().trimmed().toStdString()));
                    print.push_back(json::string(m_accountRole.toStdString()));
                    if (m_accountRole == u"manager")
                        print.push_back(json::string(m_accountCompany->value().toStdString()));
                }
                const QString fingerprint = QString::fromStdString(json::serialize(print));
                if (!m_submissionFingerprint || *m_submissionFingerprint != fingerprint) {
                    m_submissionFingerprint = fingerprint;
                    const bool contract = module == ManagementModule::contracts || module == ManagementModule::contractAppendices;
                    // Contracts get two UUIDs joined without hyphens: 36 + 36 - 8 = 64 characters.
                    // The others get one UUID of 36.
                    QString nonce = contract ? uuid4() + uuid4() : uuid4();
                    if (contract)
                        nonce.remove(u'-');
                    m_submissionNonce = nonce;
                }
            }
            const std::optional<QString> nonce = idempotentCreate() ? m_submissionNonce : std::nullopt;
            const std::optional<qint64> branch = m_branchId;
            // An edited contract is tested first, then a new one, then an officer with an account;
            // saveRecord() takes all the rest.
            if (editingContract()) {
                // The item and the arguments below are copied into locals, which live in the
                // coroutine frame and outlast the form if it closes during the request.
                const ManagementItem item = *m_options.item;
                const std::optional<qint64> contractBranchId = contractBranch();
                co_await api->updateContract(session, module, item, values, contractBranchId);
            } else if (m_options.contractOptions) {
                const ManagementContractFormOptions options = *m_options.contractOptions;
                const QString submissionNonce = nonce.value_or(QString());
                co_await api->createContract(session, module, values, options, submissionNonce);
            } else if (withAccount) {
                ManagementFieldValues account{{QStringLiteral("username"), m_username->text().trimmed()},
                                              {QStringLiteral("role"), m_accountRole}};
                if (m_accountRole == u"manager")
                    account.push_back({QStringLiteral("company_id"), m_accountCompany->value()});
                // As typed: a password is never trimmed.
                account.push_back({QStringLiteral("temporary_password"), m_temporaryPassword->text()});
                account.push_back({QStringLiteral("current_password"), m_currentPassword->text()});
                const QString requestId = nonce.value_or(QString());
                // The passwords are wiped whether the request succeeds or fails, so after a
                // failure they must be typed again. The exception is then passed on to the
                // handlers below.
                try {
                    co_await api->createOfficerWithAccount(session, values, account, branch, requestId);
                } catch (...) {
                    if (self) {
                        self->m_temporaryPassword->clear();
                        self->m_currentPassword->clear();
                    }
                    throw;
                }
                if (self) {
                    self->m_temporaryPassword->clear();
                    self->m_currentPassword->clear();
                }
            } else {
                const std::optional<ManagementItem> item = m_options.item;
                const std::optional<ManagementCreatedRecord> created
                    = co_await api->saveRecord(session, module, values, branch, nonce, item);
                // An officer id is kept only if the answer permits creating an account for it, a
                // support id only for a new request. finishSave() hands them to the callbacks.
                if (created && module == ManagementModule::officers && created->canCreateAccount)
                    officerId = created->id;
                if (created && module == ManagementModule::support && !item)
                    supportId = created->id;
            }
        }
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (...) {
        otherError = rt::errorMessage(std::current_exception());
    }
    // The form was closed meanwhile: the result is dropped, and on success the callbacks do not
    // run either.
    if (!self || !self->m_shown)
        co_return;
    if (failure || otherError) {
        self->m_submitting = false;
        self->lock(false);
        if (otherError) {
            // Not an answer of the ERP: back to editing, values kept.
            self->m_error = *otherError;
        } else if (module == ManagementModule::support && !self->sameScopeNow()) {
            // The session notice is shown already.
        } else {
            const bool denied = isManagementAccessDenied(*failure);
            const bool unverified = failure->is<ManagementCustomerSaveUnverified>();
            // A 409 counts as a conflict only while editing; when creating or replying the
            // server's own message is shown.
            const bool conflict = failure->statusCode() == 409 && self->m_mode == ManagementEditorMode::edit;
            // Both flags stay set once raised, and each of them blocks further saves and hides the
            // form.
            self->m_accessDenied = self->m_accessDenied || denied;
            self->m_unconfirmed = self->m_unconfirmed || unverified;
            // For officers and contracts a conflict bars saving until the form is reopened. Other
            // modules get the same text but may try again.
            if (conflict && (module == ManagementModule::officers || self->editingContract()))
                self->m_conflicted = true;
            self->m_error = conflict ? conflictText() : failure->message();
            // Tells everything that watches the revision that access has moved. This form does not
            // ask again, since the flags just set hold rebuild() back.
            if ((denied || unverified) && self->providers())
                self->providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
        }
        emit self->changed();
        co_return;
    }
    self->finishSave(true, officerId, supportId, revision, epoch);
}

void ManagementEditorState::finishSave(bool, std::optional<qint64> officerId, std::optional<qint64> supportId,
                                       qint64 revision, qint64 epoch)
{
    // All three must match the start of the save; a changed session, access revision or connection
    // makes the outcome uncertain.
    if (revision == readRevision() && epoch == m_offlineEpoch && sameScopeNow()) {
        // The callbacks run before the route is removed, while the form still exists.
        if (officerId && m_options.onAccountCreatable)
            m_options.onAccountCreatable(*officerId);
        if (supportId && m_options.onSupportCreated)
            m_options.onSupportCreated(*supportId);
        m_submitting = false;
        emit changed();
        // The value true is the result that openManagementEditor() recognises as a save.
        if (m_navigator && m_route)
            m_navigator->remove(*m_route, true);
        return;
    }
    // ERP took it, but what it was sent under moved meanwhile: never a success.
    m_submitting = false;
    // Blocks a second save, which could store the record twice, and switches body() to the
    // unconfirmed panel.
    m_unconfirmed = true;
    m_error.clear();
    lock(false);
    emit changed();
}

// Turns a freshly loaded page into the options for a new record. isStillAllowed() later compares a
// newer page with exactly these.
ManagementEditorOptions managementCreateOptions(ManagementModule module, const ManagementPage &page,
                                                std::optional<ManagementContractFormOptions> contractOptions)
{
    ManagementEditorOptions options;
    options.module = module;
    if (module == ManagementModule::support) {
        // Support branches are offered only when one is required; otherwise the form shows no
        // branch drop-down.
        if (page.supportCreateOptions && page.supportCreateOptions->branchRequired)
            options.branchOptions = page.supportCreateOptions->branches;
        options.supportOptions = page.supportCreateOptions;
    } else {
        options.branchOptions = page.branchOptions;
    }
    options.customerOptions = page.customerFormOptions;
    options.contractOptions = std::move(contractOptions);
    options.officerWorkFields = page.officerWorkFields;
    options.officerContactFields = page.officerContactFields;
    options.officerProfileFields = page.officerProfileFields;
    options.officerTypeOptions = page.officerTypeOptions;
    return options;
}

// Serves both editing and replying: for support, leaving supportOptions unset makes the
// constructor choose the reply mode.
ManagementEditorOptions managementEditOptions(ManagementModule module, ManagementItem item,
                                              std::optional<qint64> contractBranchId, bool internalNote)
{
    ManagementEditorOptions options;
    options.module = module;
    // Has to be read before the item is moved on the next line.
    options.customerOptions = item.customerFormOptions;
    options.item = std::move(item);
    options.contractBranchId = contractBranchId;
    options.internalNote = internalNote;
    return options;
}

// Opens the form and waits until its route ends. Returns true only for a confirmed save, and false
// at once without a navigator or container handle.
QCoro::Task<bool> openManagementEditor(QObject *from, QPointer<rt::ContainerHandle> handle, AuthSessionPtr session,
                                       ManagementEditorOptions options)
{
    rt::Navigator *navigator = rt::Navigator::of(from);
    if (!navigator || !handle)
        co_return false;
    QPointer<ManagementEditorState> editor = new ManagementEditorState(handle, std::move(session), std::move(options));
    // The state has no parent, so the QML engine may collect it once the page no longer refers to
    // it. That is why it is held here by QPointer only.
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(managementViewUrl("ManagementEditorPage.qml"),
                                      {{QStringLiteral("editor"), QVariant::fromValue(editor.data())}},
                                      QStringLiteral("management/editor"));
    // Taken before the route is moved into push(). start() needs it so that the form can tell
    // whether it is on top and can later remove itself.
    const rt::RouteId id = route.id;
    editor->start(navigator, id);
    widgets::onRouteGone(editor, navigator, id, [editor] {
        if (editor)
            editor->stop();
    });
    QPointer<rt::Navigator> guard(navigator);
    QVariant result;
    // A failed push leaves the result empty, which the comparison below turns into false.
    try {
        result = co_await guard->push(std::move(route));
    } catch (...) {
    }
    co_return result == QVariant(true);
}

} // namespace vudar
