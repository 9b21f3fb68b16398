/*
 * Runs the form that creates or edits one worker: it holds the typed text, chosen values, dates
 * and identity card photos, checks them, and sends them to the ERP as a JSON body. Typed text
 * lives in the form fields and the rest in m_values, and value() reads both. syncChoices()
 * rebuilds the drop-downs from the server's form and m_values, so it follows changes to a choice
 * or to m_saving. save() checks the input and hands a body to submit(). Photo picking, photo
 * loading and saving are coroutines, which hold the form through a QPointer because it may be
 * destroyed while they wait.
 */
#include "features/management/workers/quick_worker_form.h"

#include "core/management/erp_management_api.h"
#include "core/network/api_failure.h"
#include "core/utils/iso_day.h"
#include "features/documents/attachment_view_state.h"
#include "features/management/workers/worker_values.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <boost/json/serialize.hpp>

namespace vudar {

namespace json = boost::json;

namespace {

// A tile's picture is 64 pixels high; decoded this wide, it stays sharp on a dense screen.
constexpr int tilePictureWidth = 320;

// These keys each get a FormField, whose text value() reads in place of the entry in m_values.
const QStringList kTextKeys{QStringLiteral("full_name"), QStringLiteral("cccd"), QStringLiteral("phone"),
                            QStringLiteral("permanent_address"), QStringLiteral("issue_place"),
                            QStringLiteral("factory_badge_code"), QStringLiteral("note")};
// Under the contact scope, the keys of this list that the server's fields contain become
// m_contactKeys, in this order.
const QStringList kContactKeys{QStringLiteral("full_name"), QStringLiteral("phone"), QStringLiteral("permanent_address"),
                               QStringLiteral("note")};
// pickDate() and clearDate() refuse a key outside this list, so neither can overwrite a choice or
// a text value.
const QStringList kDateKeys{QStringLiteral("date_of_birth"), QStringLiteral("start_date"), QStringLiteral("end_date"),
                            QStringLiteral("issue_date")};

// The phone as checked: without blanks, dots, brackets and hyphens.
bool validPhone(const QString &phone)
{
    QString bare = phone;
    bare.remove(QRegularExpression(QStringLiteral("[\\s.()\\-]")));
    // Takes 0 or +84 followed by 9 or 10 digits. "090 000-0000" becomes 0900000000, which is 0 and
    // nine digits, and passes. Only the check uses the stripped form; save() sends the number with
    // its punctuation.
    static const QRegularExpression pattern(QStringLiteral("^(?:0[0-9]{9,10}|\\+84[0-9]{9,10})$"));
    return pattern.match(bare).hasMatch();
}

// Names the image subtype for the data URL built in save(), judged by the leading bytes alone. The
// size tests come first so that no index runs past the end.
QString imageType(const QByteArray &bytes)
{
    if (bytes.size() > 8 && uchar(bytes[0]) == 0x89 && uchar(bytes[1]) == 0x50)
        return QStringLiteral("png");
    // A WebP file starts with RIFF, four bytes of length, then WEBP, hence the letters looked for
    // at 0, 1, 8 and 9.
    if (bytes.size() > 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[8] == 'W' && bytes[9] == 'E')
        return QStringLiteral("webp");
    // Whatever matches neither signature is labelled jpeg, without a check that it is one.
    return QStringLiteral("jpeg");
}

} // namespace

// A drop-down.

ManagementWorkerFormChoice::ManagementWorkerFormChoice(QString key, QString label, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_label(std::move(label))
{
    // An empty model from the start, so options() has an object to return before the first
    // setChoices().
    m_model = new widgets::ChoiceListModel({}, this);
}

// Looks the held value up in the list on each call, so the index follows whatever list was set
// last. It is -1 when the value is not among the choices, and the first match wins if a value
// occurs twice.
int ManagementWorkerFormChoice::currentIndex() const
{
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        if (m_choices.at(i).value == m_value)
            return int(i);
    }
    return -1;
}

// Replaces list, value and enabled state together, and emits changed() only once all three agree.
// It does not emit chosen(), so the form can call it from its chosen() handler without a loop.
void ManagementWorkerFormChoice::setChoices(QList<widgets::Choice> choices, const QString &value, bool enabled)
{
    m_value = value;
    m_enabled = enabled;
    m_choices = std::move(choices);
    auto *model = new widgets::ChoiceListModel(m_choices, this);
    // After the swap the local pointer holds the old model. It is deleted later, not at once,
    // because a view may still be using it until it has reacted to changed().
    std::swap(model, m_model);
    model->deleteLater();
    emit changed();
}

// Only announces the choice. m_value stays as it was until the form answers with setChoices(), so
// a choice the form ignores, as it does while saving, leaves the selection unchanged.
void ManagementWorkerFormChoice::select(int index)
{
    if (!m_enabled || index < 0 || index >= m_choices.size())
        return;
    emit chosen(m_choices.at(index).value);
}

// The form.

ManagementQuickWorkerForm::ManagementQuickWorkerForm(std::shared_ptr<ErpManagementApi> api, AuthSessionPtr session,
                                                     std::optional<qint64> workerId, json::object form, Hooks hooks,
                                                     QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(std::move(session)), m_workerId(workerId), m_form(std::move(form)),
      m_hooks(std::move(hooks))
{
    const json::object &fields = workerRecord(m_form.if_contains("fields"));
    for (const auto &entry : fields)
        m_values.insert(QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())), workerText(&entry.value()));
    // The contact shape needs an existing worker; the same scope on a new form still gives the
    // full form.
    m_contactOnly = editing() && workerText(m_form, "scope") == u"branch_contact";
    for (const QString &key : kContactKeys) {
        if (fields.contains(key.toStdString()))
            m_contactKeys.push_back(key);
    }
    const QString me = m_session ? m_session->user().id : QString();
    // A new worker starts without gender, start date or end date, even if the server sent some.
    // The recruiter becomes the signed-in user when the server names none or sends "0".
    if (!editing()) {
        m_values.insert(QStringLiteral("gender"), QString());
        m_values.insert(QStringLiteral("start_date"), QString());
        m_values.insert(QStringLiteral("end_date"), QString());
        const QString source = m_values.value(QStringLiteral("source_user_id"));
        if (source.isEmpty() || source == u"0")
            m_values.insert(QStringLiteral("source_user_id"), me);
    }
    // The starting values, against which save() finds the changed contact fields. Taken after the
    // defaults above, so these do not count as changes.
    m_initial = m_values;
    // All text fields are made in both shapes of the form, so the CONSTANT properties that expose
    // them always have an object to return.
    for (const QString &key : kTextKeys) {
        auto *field = new widgets::FormField(this);
        field->setText(m_values.value(key));
        m_text.insert(key, field);
    }
    m_gender = new ManagementWorkerFormChoice(QStringLiteral("gender"), QStringLiteral("Giới tính"), this);
    m_company = new ManagementWorkerFormChoice(QStringLiteral("company_id"), QStringLiteral("Nhà máy *"), this);
    m_recruiter = new ManagementWorkerFormChoice(QStringLiteral("source_user_id"), QStringLiteral("Người tuyển"), this);
    for (ManagementWorkerFormChoice *choice : {m_gender, m_company, m_recruiter}) {
        connect(choice, &ManagementWorkerFormChoice::chosen, this, [this, choice](const QString &value) {
            if (m_saving)
                return;
            // Stored before syncChoices(), because the value refers to an entry of the very list
            // that call replaces.
            m_values.insert(choice->key(), value);
            // Must run before the test below: offersRecruiter() reads the recruiter list, which
            // has to be rebuilt for the new factory first.
            syncChoices();
            // Another factory may offer other recruiters: one no longer offered gives way to the user.
            if (choice == m_company && !editing() && !offersRecruiter(this->value(QStringLiteral("source_user_id")))) {
                m_values.insert(QStringLiteral("source_user_id"), m_session ? m_session->user().id : QString());
                syncChoices();
            }
        });
    }
    syncChoices();
    // Stored photos are fetched only for the full form of an existing worker, and only for a side
    // the server flags with a boolean true. loadSavedPhoto() relies on this, as it dereferences
    // m_workerId unchecked.
    if (editing() && !m_contactOnly) {
        for (const char *side : {"front", "back"}) {
            const json::value *present = m_form.if_contains(std::string("cccd_") + side + "_present");
            if (present && present->is_bool() && present->get_bool())
                loadSavedPhoto(QString::fromLatin1(side));
        }
    }
}

ManagementQuickWorkerForm::~ManagementQuickWorkerForm()
{
    // The token goes to the requests for stored photos. A running save does not get it; submit()
    // notices through its QPointer that the form is gone.
    m_cancel.cancel();
}

// The side is taken by value because the coroutine outlives the call that starts it. The local
// copy of the API pointer keeps the API alive if the form is destroyed during the wait.
QCoro::Task<> ManagementQuickWorkerForm::loadSavedPhoto(QString side)
{
    QPointer<ManagementQuickWorkerForm> self(this);
    const std::shared_ptr<ErpManagementApi> api = m_api;
    const ManagementIdentitySide which = side == u"front" ? ManagementIdentitySide::front : ManagementIdentitySide::back;
    QByteArray bytes;
    try {
        bytes = co_await api->workerIdentityImage(m_session, *m_workerId, which, m_cancel);
    } catch (...) {
        // Without it the tile keeps its camera icon.
        co_return;
    }
    if (!self || bytes.isEmpty())
        co_return;
    self->m_savedPhotos.insert(side, std::move(bytes));
    self->showPicture(side);
}

// Rebuilds a side's tile from the bytes held now. A new photo goes before the stored one, so a
// download that ends after the user has picked a photo does not replace the picked one on the
// tile.
void ManagementQuickWorkerForm::showPicture(const QString &side)
{
    const std::optional<QByteArray> held = newPhoto(side);
    const QByteArray bytes = held ? *held : m_savedPhotos.value(side);
    Picture picture;
    if (!bytes.isEmpty()) {
        try {
            picture.image = AttachmentViewState::decodeImage(bytes, tilePictureWidth);
        } catch (...) {
        }
        // A decode that threw also leaves the image null, so both kinds of failure count as
        // broken. Without bytes the flag stays false and the tile is merely empty.
        picture.broken = picture.image.isNull();
    }
    m_pictures.insert(side, picture);
    emit picturesChanged();
}

bool ManagementQuickWorkerForm::photoCurrent() const
{
    return m_hooks.photoCurrent ? m_hooks.photoCurrent() : current();
}

// A missing hook counts as not current, and then saving, picking a date and choosing a photo do
// nothing.
bool ManagementQuickWorkerForm::current() const
{
    return m_hooks.isCurrent && m_hooks.isCurrent();
}

// For a text key the FormField decides; its entry in m_values is only the starting text and is not
// updated by typing. The result is trimmed, so a field of blanks counts as empty in the checks.
QString ManagementQuickWorkerForm::value(const QString &key) const
{
    if (const auto it = m_text.constFind(key); it != m_text.cend())
        return (*it)->text().trimmed();
    return m_values.value(key).trimmed();
}

bool ManagementQuickWorkerForm::offersRecruiter(const QString &id) const
{
    const QList<widgets::Choice> &choices = m_recruiter->choices();
    return std::any_of(choices.cbegin(), choices.cend(), [&id](const widgets::Choice &c) { return c.value == id; });
}

// Fills the three drop-downs afresh. They are enabled according to m_saving, so submit() calls
// this after setting the flag and again after clearing it. The raised serial gives QML a property
// that changes along with the values.
void ManagementQuickWorkerForm::syncChoices()
{
    m_gender->setChoices({{QStringLiteral("Nam"), QStringLiteral("Nam")}, {QStringLiteral("Nữ"), QStringLiteral("Nữ")},
                          {QStringLiteral("Khác"), QStringLiteral("Khác")}},
                         value(QStringLiteral("gender")), !m_saving);
    QList<widgets::Choice> companies;
    const QString companyId = value(QStringLiteral("company_id"));
    QString branch;
    bool branchFound = false;
    for (const json::object *row : workerRows(m_form.if_contains("companies"))) {
        const QString id = workerText(*row, "id");
        companies.push_back({id, workerText(*row, "name")});
        // Remembers the branch of the chosen factory for the recruiter filter below. If no factory
        // matches, the branch stays empty, and a filtered list then keeps only rows whose branch
        // is empty too.
        if (!branchFound && id == companyId) {
            branch = workerText(*row, "branch_id");
            branchFound = true;
        }
    }
    // Under this scope the factory is shown but cannot be changed.
    const bool quickEdit = workerText(m_form, "scope") == u"branch_quick_edit";
    m_company->setChoices(companies, companyId, !m_saving && !quickEdit);

    const QString me = m_session ? m_session->user().id : QString();
    QList<widgets::Choice> sources;
    if (!editing())
        sources.push_back({me, QStringLiteral("Tôi tuyển")});
    const json::value *follow = m_form.if_contains("sources_follow_company");
    const bool followCompany = follow && follow->is_bool() && follow->get_bool();
    for (const json::object *row : workerRows(m_form.if_contains("sources"))) {
        const QString id = workerText(*row, "id");
        // The user's own row is skipped because a new form already lists the user first under a
        // label of its own. When the list follows the factory, recruiters of other branches are
        // dropped as well.
        if (id == me || (followCompany && workerText(*row, "branch_id") != branch))
            continue;
        sources.push_back({id, workerText(*row, "name")});
    }
    const QString source = value(QStringLiteral("source_user_id"));
    // An existing worker's recruiter must be in the list, or currentIndex() would be -1. If the
    // filter removed it, it is added back. For example, a worker recruited by the user loses that
    // row in the loop above and regains it here, labelled with recruiter_name or, if that is
    // empty, "Tôi tuyển".
    if (editing()) {
        const QString named = workerText(m_form, "recruiter_name");
        const QString label = !named.isEmpty() ? named : source == me ? QStringLiteral("Tôi tuyển") : QStringLiteral("Người tuyển hiện tại");
        auto it = std::find_if(sources.begin(), sources.end(), [&source](const widgets::Choice &c) { return c.value == source; });
        if (it != sources.end())
            it->label = label;
        else
            sources.push_back({source, label});
    }
    // The recruiter can be chosen only for a new worker, which matches save(): it sends
    // source_user_id only then.
    m_recruiter->setChoices(sources, source, !m_saving && !editing());
    ++m_serial;
    emit changed();
}

// A newly chosen photo decides the text before a stored one. Stored means the flag in the server's
// form, not that the download worked, so the text can report a photo while the tile shows none.
QString ManagementQuickWorkerForm::photoStatus(const QString &side) const
{
    const bool chosen = newPhoto(side).has_value();
    const json::value *present = m_form.if_contains(("cccd_" + side + "_present").toStdString());
    const bool stored = present && present->is_bool() && present->get_bool();
    if (!stored || chosen)
        return chosen ? QStringLiteral("Đã chọn · Cắt hoặc đổi ảnh") : QStringLiteral("Chụp / Chọn ảnh");
    return QStringLiteral("Đã có ảnh · Chọn ảnh mới");
}

bool ManagementQuickWorkerForm::takePhoto(const QString &side, QByteArray bytes)
{
    // Exactly 2,097,152 bytes still pass and one more is refused. A refusal leaves an earlier
    // photo of the side in place.
    if (bytes.isEmpty() || bytes.size() > maxPhotoBytes) {
        fail(QStringLiteral("Ảnh CCCD không hợp lệ hoặc vượt 2 MB."));
        return false;
    }
    // A side chosen again keeps its place in the order chosen.
    auto it = std::find_if(m_newPhotos.begin(), m_newPhotos.end(), [&side](const auto &p) { return p.first == side; });
    if (it != m_newPhotos.end())
        it->second = std::move(bytes);
    else
        m_newPhotos.push_back({side, std::move(bytes)});
    m_error.clear();
    // Called after the list is updated, since it reads the new photo from there.
    showPicture(side);
    emit changed();
    return true;
}

// The row values are matched again as text in offerPhoto(); a row added here needs a branch there,
// or choosing it does nothing.
QList<widgets::Choice> ManagementQuickWorkerForm::photoChoices(const QString &side) const
{
    QList<widgets::Choice> rows{{QStringLiteral("camera"), QStringLiteral("Chụp ảnh")},
                                {QStringLiteral("gallery"), QStringLiteral("Chọn ảnh")}};
    if (newPhoto(side))
        rows.push_back({QStringLiteral("crop"), QStringLiteral("Cắt ảnh")});
    return rows;
}

// Gives nullopt when no new photo is held. A held one is never empty, because takePhoto() is the
// only place that adds to the list and refuses empty bytes.
std::optional<QByteArray> ManagementQuickWorkerForm::newPhoto(const QString &side) const
{
    for (const auto &[held, bytes] : m_newPhotos) {
        if (held == side)
            return bytes;
    }
    return std::nullopt;
}

// Asked before the photo sheet opens and again in pickPhoto(), because a save or another pick may
// have begun while the sheet was up.
bool ManagementQuickWorkerForm::photoChoiceOpen(const QString &side) const
{
    return (side == u"front" || side == u"back") && current() && !m_saving && !m_photoBusy;
}

void ManagementQuickWorkerForm::choosePhoto(const QString &side)
{
    // The returned task is dropped on purpose: a QCoro task starts running when called and goes on
    // without its handle.
    offerPhoto(side);
}

QCoro::Task<> ManagementQuickWorkerForm::offerPhoto(QString side)
{
    if (!photoChoiceOpen(side) || !m_hooks.choose)
        co_return;
    QPointer<ManagementQuickWorkerForm> self(this);
    const QString title = side == u"front" ? QStringLiteral("CCCD mặt trước") : QStringLiteral("CCCD mặt sau");
    QCoro::Task<std::optional<QString>> choosing = m_hooks.choose(title, photoChoices(side));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    std::optional<WorkerCccdPhotoAction> action;
    if (*chosen == u"camera")
        action = WorkerCccdPhotoAction::camera;
    else if (*chosen == u"gallery")
        action = WorkerCccdPhotoAction::gallery;
    else if (*chosen == u"crop")
        action = WorkerCccdPhotoAction::crop;
    if (action)
        co_await self->pickPhoto(side, *action);
}

QCoro::Task<> ManagementQuickWorkerForm::pickPhoto(QString side, WorkerCccdPhotoAction action)
{
    if (!photoChoiceOpen(side))
        co_return;
    const std::optional<QByteArray> held = newPhoto(side);
    const bool crop = action == WorkerCccdPhotoAction::crop;
    // A crop needs a held photo and the crop hook; camera and gallery need only the pick hook.
    if (crop ? !held || !m_hooks.cropPhoto : !m_hooks.pickPhoto)
        co_return;
    QPointer<ManagementQuickWorkerForm> self(this);
    // Blocks save() and a second pick until the photo is settled. Nothing below may leave before
    // the flag is cleared, except when the form itself is gone; the catch-all keeps an exception
    // from skipping that step.
    m_photoBusy = true;
    emit changed();
    std::optional<QByteArray> bytes;
    bool kept = false;
    QString failure;
    try {
        QString label = QStringLiteral("mặt sau");
        if (side == u"front")
            label = QStringLiteral("mặt trước");
        // A crop starts again from the held photo, not from the one first taken.
        QCoro::Task<std::optional<QByteArray>> picking =
            crop ? m_hooks.cropPhoto(*held, label)
                 : m_hooks.pickPhoto(action == WorkerCccdPhotoAction::camera ? WorkerCccdSource::camera : WorkerCccdSource::gallery,
                                     label);
        bytes = co_await std::move(picking);
        if (bytes && self && self->photoCurrent()) {
            // Without a verify hook, a photo that arrives while the form still stands is kept.
            // With one, its answer decides.
            kept = true;
            if (self->m_hooks.verifyPhotoReturn) {
                QCoro::Task<bool> verify = self->m_hooks.verifyPhotoReturn();
                kept = co_await std::move(verify);
            }
        }
    } catch (...) {
        failure = QStringLiteral("Không mở được ảnh. Bạn vẫn có thể nhập tay.");
    }
    // The form may have been destroyed during either wait, so self is tested again before any
    // member is touched.
    if (!self)
        co_return;
    self->m_photoBusy = false;
    // If the form no longer stands, the photo is dropped without a message. Otherwise a failure
    // comes first, even when bytes had arrived before verification threw. No bytes and no failure
    // means the user cancelled, which shows nothing.
    if (self->photoCurrent()) {
        if (!failure.isEmpty())
            self->fail(failure);
        else if (bytes && !kept)
            self->fail(QStringLiteral("Chưa thể giữ ảnh. Vui lòng chọn lại ảnh CCCD."));
        else if (bytes)
            self->takePhoto(side, std::move(*bytes));
    }
    emit self->changed();
}

QString ManagementQuickWorkerForm::dateText(const QString &key) const
{
    const QString day = value(key);
    if (day.isEmpty())
        return key == u"end_date" ? QStringLiteral("Chưa có") : QStringLiteral("Chọn ngày");
    return workerDate(day);
}

// The day a date picker opens on: the field's own day if valid and in range, else today. ISO days
// are zero-padded, so comparing them as text gives calendar order: "2024-02-09" sorts before
// "2024-11-30". A held "1899-12-31" falls below dateFrom() and gives today.
QString ManagementQuickWorkerForm::dateStart(const QString &key) const
{
    const QString day = value(key);
    if (isoDay(QStringView(day)) && day >= dateFrom() && day <= dateTo())
        return day;
    return m_hooks.today ? m_hooks.today() : QString();
}

void ManagementQuickWorkerForm::pickDate(const QString &key, const QString &day)
{
    if (m_saving || !kDateKeys.contains(key) || !isoDay(QStringView(day)) || !current())
        return;
    m_values.insert(key, day);
    ++m_serial;
    emit changed();
}

void ManagementQuickWorkerForm::clearDate(const QString &key)
{
    if (m_saving || !kDateKeys.contains(key))
        return;
    // An emptied date is a legal value: checkFull() lets it pass and save() sends it as an empty
    // string.
    m_values.insert(key, QString());
    ++m_serial;
    emit changed();
}

void ManagementQuickWorkerForm::fail(const QString &message)
{
    m_error = message;
    emit changed();
}

// Returns the first problem found, so the user sees one message at a time. Gender, recruiter and
// the dates themselves are not required.
std::optional<QString> ManagementQuickWorkerForm::checkFull() const
{
    static const QRegularExpression twelve(QStringLiteral("^[0-9]{12}$"));
    if (value(QStringLiteral("full_name")).isEmpty())
        return QStringLiteral("Nhập họ và tên.");
    if (!twelve.match(value(QStringLiteral("cccd"))).hasMatch())
        return QStringLiteral("CCCD phải gồm đúng 12 chữ số.");
    if (!validPhone(value(QStringLiteral("phone"))))
        return QStringLiteral("Nhập số điện thoại lao động hợp lệ.");
    bool ok = false;
    const qint64 company = value(QStringLiteral("company_id")).toLongLong(&ok);
    // An empty choice fails the conversion, while "0" converts but is below 1; both count as no
    // factory chosen.
    if (!ok || company < 1)
        return QStringLiteral("Chọn nhà máy.");
    const QString start = value(QStringLiteral("start_date"));
    const QString end = value(QStringLiteral("end_date"));
    // Compared only when both days are set. Leaving on the starting day is allowed: 2024-03-05
    // with 2024-03-05 passes, while an end of 2024-03-04 is refused.
    if (!start.isEmpty() && !end.isEmpty() && end < start)
        return QStringLiteral("Ngày nghỉ không được trước ngày vào làm.");
    return std::nullopt;
}

// Builds one of two bodies. The contact shape sends only changed fields and returns early; the
// full shape sends its whole list of fields, changed or not, plus any new photos.
void ManagementQuickWorkerForm::save()
{
    if (!current() || m_saving || m_photoBusy || m_stale)
        return;
    json::object body;
    if (m_contactOnly) {
        for (const QString &key : m_contactKeys) {
            const QString now = value(key);
            if (now != m_initial.value(key))
                body[key.toStdString()] = now.toStdString();
        }
        // Only fields in the body are checked, so an old phone number that would fail does not
        // block a change of address. Unlike in the full form, the phone may be emptied here.
        QString problem;
        if (body.empty())
            problem = QStringLiteral("Chưa có thông tin liên hệ nào thay đổi.");
        else if (body.contains("full_name") && value(QStringLiteral("full_name")).isEmpty())
            problem = QStringLiteral("Nhập họ và tên.");
        else if (body.contains("phone") && !value(QStringLiteral("phone")).isEmpty() && !validPhone(value(QStringLiteral("phone"))))
            problem = QStringLiteral("Số điện thoại liên hệ không hợp lệ.");
        if (!problem.isEmpty()) {
            fail(problem);
            return;
        }
        body["expected_version"] = workerText(m_form, "expected_version").toStdString();
        submit(std::move(body));
        return;
    }
    body["quick_form"] = "1";
    for (const char *key : {"full_name", "cccd", "phone", "company_id", "date_of_birth", "gender", "start_date", "end_date",
                            "permanent_address", "issue_date", "issue_place", "factory_badge_code"})
        body[key] = value(QString::fromLatin1(key)).toStdString();
    if (editing())
        body["expected_version"] = workerText(m_form, "expected_version").toStdString();
    else
        body["source_user_id"] = value(QStringLiteral("source_user_id")).toStdString();
    // Tested before the photos are encoded, so a refused form costs no Base64 work and sends
    // nothing.
    if (const std::optional<QString> problem = checkFull()) {
        fail(*problem);
        return;
    }
    // Each new photo travels inside the JSON as a data URL, for example under
    // cccd_front_pasted_data. Base64 turns 3 bytes into 4 characters, so a photo of the full
    // 2,097,152 bytes becomes 2,796,204 characters.
    for (const auto &[side, bytes] : m_newPhotos)
        body[("cccd_" + side + "_pasted_data").toStdString()]
            = (QStringLiteral("data:image/") + imageType(bytes) + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64())).toStdString();
    submit(std::move(body));
}

// Does not itself test whether a save is running or the form is current; save() does that before
// calling it.
QCoro::Task<> ManagementQuickWorkerForm::submit(json::object body)
{
    // Hashed before the idempotency key is added, because the digest decides which key to use. If
    // a connection fails and the user saves again unchanged, the digest matches and the key is
    // repeated. Only the last digest is kept, so changing a field, saving, changing it back and
    // saving again makes a new key each time.
    const QByteArray encoded = QByteArray::fromStdString(json::serialize(body));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex());
    if (digest != m_lastDigest)
        m_idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_lastDigest = digest;
    body["idempotency_key"] = m_idempotencyKey.toStdString();
    // Set before syncChoices(), so that this call disables the drop-downs for as long as the
    // request runs.
    m_saving = true;
    m_error.clear();
    m_duplicateWorkerId.reset();
    syncChoices();
    QPointer<ManagementQuickWorkerForm> self(this);
    const std::shared_ptr<ErpManagementApi> api = m_api;
    std::optional<qint64> saved;
    std::optional<ApiFailure> failure;
    try {
        saved = co_await api->saveWorker(m_session, m_workerId, std::move(body));
    } catch (const ApiFailure &e) {
        failure = e;
    } catch (...) {
        failure = ApiFailure(QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại."));
    }
    if (!self)
        co_return;
    self->m_saving = false;
    if (saved && self->current() && self->m_hooks.onSaved) {
        // Done before onSaved(), which may close the page and destroy the form; after that hook no
        // member may be touched.
        self->syncChoices();
        self->m_hooks.onSaved(*saved);
        co_return;
    }
    // A failure is shown only while the form is current; otherwise the form is just unlocked.
    if (failure && self->current()) {
        self->m_error = failure->message();
        self->m_duplicateWorkerId = failure->workerId();
        // A 409 while editing marks the form stale, which blocks save() until the form is
        // reloaded. For a new worker the same status leaves saving open, so the user can correct
        // the input and try again.
        self->m_stale = self->editing() && failure->statusCode() == 409;
    }
    // Unlocks the drop-downs and, through changed(), publishes the error, duplicate and stale
    // state set above.
    self->syncChoices();
}

void ManagementQuickWorkerForm::openDuplicate()
{
    // The id comes from the last failed save, and submit() clears it at the start of the next one.
    if (m_duplicateWorkerId && current() && m_hooks.openWorker)
        m_hooks.openWorker(*m_duplicateWorkerId);
}

void ManagementQuickWorkerForm::reload()
{
    // Acts only on a stale form, so it cannot discard input while saving is still possible.
    if (m_stale && m_hooks.onReload)
        m_hooks.onReload();
}

} // namespace vudar
