/*
 * Fills a form of bank and social-insurance fields from an officer's profile and sends back only
 * what was altered. Starting pins the owner and the access revision, and every rebuild compares
 * the live values with them; a mismatch, or a lost connection, runs discard(), after which the
 * form stays locked. A save goes through changes() twice, before the confirmation and again after
 * it, with isCurrent() checked each time. The two halves share m_fields, which runs parallel to
 * the table, and m_sentNumbers, which remembers the numbers a failed save has already emptied.
 */
#include "features/management/officers/officer_financial_profile_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_contracts_state.h"
#include "features/management/officers/officer_routes.h"
#include "runtime/navigator.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>

namespace vudar {

namespace {

// The one date among the fields: held as "yyyy-MM-dd" in the profile and in what is sent, typed as
// "dd/MM/yyyy" in the form.
const QString kJoinedAt = QStringLiteral("social_insurance_joined_at");

// A number has no readable stored value here, only a masked one, so its field starts blank and
// blank means "keep".
bool isNumber(const QString &key)
{
    return officerFinancialMaskedKeys.contains(key);
}

// Gives 0 for a key without a listed limit; sections() then falls back to the length of the
// field's current text.
int limitOf(const QString &key)
{
    for (const auto &[field, limit] : officerFinancialFieldLimits) {
        if (field == key)
            return limit;
    }
    return 0;
}

// Takes its own copy, so the profile's text stays as it was: "****1234" comes back as "••••1234".
QString bullets(QString masked)
{
    return masked.replace(u'*', QChar(0x2022));
}

} // namespace

rt::Route officerFinancialProfileRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                       const ManagementOfficerFinancialProfile &profile)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerFinancialProfileScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("profile"), QVariant::fromValue(profile)}},
                           QStringLiteral("management/officer-financial-profile"));
}

// The order matters. Row i belongs to m_fields[i], rows of one section must stay adjacent or
// sections() would repeat the heading, and the joining date must stay last because dateOf() and
// pickDate() reach it through m_fields.back().
const std::array<OfficerFinancialProfileState::Field, 7> OfficerFinancialProfileState::table{{
    {"bank_name", "Tên ngân hàng", "Ngân hàng"},
    {"bank_account_number", "Số tài khoản", "Ngân hàng"},
    {"bank_account_holder", "Chủ tài khoản", "Ngân hàng"},
    {"bank_branch", "Chi nhánh ngân hàng", "Ngân hàng"},
    {"social_insurance_number", "Số BHXH", "Bảo hiểm xã hội"},
    {"social_insurance_status", "Trạng thái BHXH", "Bảo hiểm xã hội"},
    {"social_insurance_joined_at", "Ngày tham gia BHXH", "Bảo hiểm xã hội"},
}};

// The fields exist from construction on, since sections() and changes() use them without a null
// check.
OfficerFinancialProfileState::OfficerFinancialProfileState(QObject *parent) : ScreenState(parent)
{
    for (size_t i = 0; i < table.size(); ++i)
        m_fields[i] = new widgets::FormField(this);
}

OfficerFinancialProfileState::~OfficerFinancialProfileState()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    // The page's inputs still bind to the fields while the page is torn down: they go once it is.
    for (widgets::FormField *f : m_fields) {
        f->clear();
        // Without a parent the field is not deleted along with this object; deleteLater() does it
        // once control is back in the event loop.
        f->setParent(nullptr);
        f->deleteLater();
    }
}

void OfficerFinancialProfileState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerFinancialProfileState::setSession(AuthSessionPtr session)
{
    // Ignored once the state is watching, so the owner cannot be swapped under text already typed.
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerFinancialProfileState::setProfileValue(const QVariant &value)
{
    // A value of another type is ignored and the profile already held stays.
    if (value.canConvert<ManagementOfficerFinancialProfile>())
        setProfile(value.value<ManagementOfficerFinancialProfile>());
}

void OfficerFinancialProfileState::setProfile(ManagementOfficerFinancialProfile profile)
{
    if (watching())
        return;
    m_profile = std::move(profile);
    emit changed();
}

// The baseline of a field: starting() fills the form from it and changes() compares against it, so
// both must use the same form of a value. A stored "2020-03-05" gives "05/03/2020"; a number gives
// an empty text.
QString OfficerFinancialProfileState::initialValue(const QString &key) const
{
    if (isNumber(key))
        return {};
    const QString value = m_profile.values.value(key);
    return key == kJoinedAt ? officerShownDay(value) : value;
}

void OfficerFinancialProfileState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    m_c = &c;
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
    m_revision = c.read(managementAccessRevisionProvider);
    m_watchedRevision = m_revision;
    m_online = !knownOffline(c.read(connectivityProvider));
    // Opened offline, the form counts as wiped from the start: its fields stay empty and regaining
    // the connection does not unlock it.
    m_discarded = !m_online;
    for (size_t i = 0; i < table.size(); ++i)
        m_fields[i]->setText(m_discarded ? QString() : initialValue(QString::fromLatin1(table[i].key)));
}

void OfficerFinancialProfileState::started()
{
    if (!m_discarded)
        return;
    // Opened offline: what stands behind the page is read again once it is drawn.
    QPointer<OfficerFinancialProfileState> self(this);
    // Zero delay puts this off to a later turn of the event loop. By then the page may be gone or
    // the revision may have moved already, in which case there is nothing left to invalidate.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_mounted && self->m_c && self->m_c->read(managementAccessRevisionProvider) == self->m_revision)
            self->invalidateAccess();
    });
}

bool OfficerFinancialProfileState::hasAccountAccess(const AuthSessionPtr &session) const
{
    // The same owner, role and company role code.
    return sameWorkerScope(m_owner, session);
}

void OfficerFinancialProfileState::rebuild(rt::ProviderWatcher &w)
{
    const rt::AsyncValue<AuthSessionPtr> &auth = w.watch(authControllerProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool online = !knownOffline(w.watch(connectivityProvider));
    if (!m_mounted)
        return;
    // A session that is loading or failed counts as none.
    m_sessionHolds = !auth.isLoading() && !auth.hasError() && hasAccountAccess(sessionOf(auth));
    // True only on the step from online to offline, so staying offline does not invalidate the
    // access again with every rebuild.
    const bool wentOffline = m_online && !online;
    m_online = online;
    m_watchedRevision = revision;
    if (wentOffline && !m_discarded) {
        // Focus leaves the inputs before their fields are emptied.
        if (auto *item = qobject_cast<QQuickItem *>(parent()))
            item->forceActiveFocus();
        discard();
        invalidateAccess();
    }
    // No invalidation here: either the revision has already moved or it is the session that no
    // longer matches.
    if (revision != m_revision || !m_sessionHolds)
        discard();
    emit changed();
}

void OfficerFinancialProfileState::containerGone()
{
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    emit changed();
}

// Judges by the values the last rebuild stored, which suits bindings; code about to act asks
// isCurrent().
bool OfficerFinancialProfileState::allowed() const
{
    return m_online && !m_discarded && m_sessionHolds && m_watchedRevision == m_revision;
}

// Adds a fresh read of the revision and the session, since the stored copies change only in
// rebuild(). m_mounted must be tested before the container is read, because containerGone() leaves
// m_c set.
bool OfficerFinancialProfileState::isCurrent() const
{
    return m_mounted && m_c && allowed() && m_c->read(managementAccessRevisionProvider) == m_revision
        && hasAccountAccess(m_c->read(currentSessionProvider));
}

// Offline comes first, as going offline also wipes the form: the page shows Offline while
// disconnected and Locked once the connection returns.
OfficerFinancialProfileState::Body OfficerFinancialProfileState::body() const
{
    if (!m_online)
        return Body::Offline;
    return allowed() ? Body::Form : Body::Locked;
}

QString OfficerFinancialProfileState::lockedText() const
{
    if (!m_online)
        return QStringLiteral("Kết nối Internet rồi mở lại thông tin ngân hàng và BHXH.");
    // A message is left here when a refused save locked the form, and it then explains the lock
    // better than the general text.
    return m_message.isEmpty() ? QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.") : m_message;
}

QVariantList OfficerFinancialProfileState::sections() const
{
    QVariantList out;
    QVariantList fields;
    QString heading;
    // Does nothing while no field is gathered, so the first heading does not push an empty section
    // before it.
    const auto flush = [&] {
        if (!fields.isEmpty())
            out.push_back(QVariantMap{{QStringLiteral("heading"), heading}, {QStringLiteral("fields"), fields}});
        fields.clear();
    };
    for (size_t i = 0; i < table.size(); ++i) {
        const QString key = QString::fromLatin1(table[i].key);
        const QString section = QString::fromUtf8(table[i].section);
        if (section != heading) {
            flush();
            heading = section;
        }
        const QString label = QString::fromUtf8(table[i].label);
        const QString masked = bullets(m_profile.masked.value(key));
        // What the profile holds, not what is being typed; the live text is in the "field" entry.
        const QString shown = isNumber(key) ? masked : initialValue(key);
        fields.push_back(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("label"), isNumber(key) && editable() ? label + QStringLiteral(" mới") : label},
            {QStringLiteral("value"), shown.isEmpty() ? QStringLiteral("Chưa có thông tin") : shown},
            // A stored text longer than the limit is shown whole: limits are for typing.
            {QStringLiteral("limit"), std::max<qsizetype>(limitOf(key), m_fields[i]->text().size())},
            {QStringLiteral("number"), isNumber(key)},
            {QStringLiteral("date"), key == kJoinedAt},
            {QStringLiteral("hint"), !isNumber(key) ? (key == kJoinedAt ? QStringLiteral("DD/MM/YYYY") : QString())
                                     : masked.isEmpty() ? QStringLiteral("Để trống nếu chưa cập nhật")
                                                        : masked + QStringLiteral(" · Để trống để giữ số hiện tại")},
            {QStringLiteral("field"), QVariant::fromValue(m_fields[i])}});
    }
    // The last section has no following heading to push it.
    flush();
    return out;
}

QString OfficerFinancialProfileState::dateOf() const
{
    return officerTypedWireDay(m_fields.back()->text());
}

void OfficerFinancialProfileState::pickDate(const QString &day)
{
    const QString shown = officerShownDay(day);
    // Refused while busy: the changes are gathered again after the confirmation, so a date picked
    // meanwhile would alter what was confirmed.
    if (!m_busy && allowed() && editable() && !shown.isEmpty())
        m_fields.back()->setText(shown);
}

widgets::FormField *OfficerFinancialProfileState::field(const QString &key) const
{
    for (size_t i = 0; i < table.size(); ++i) {
        if (key == QLatin1StringView(table[i].key))
            return m_fields[i];
    }
    // Null for an unknown key. submit() uses the result unchecked because its keys come from
    // changes(), and so from the table.
    return nullptr;
}

QMap<QString, QString> OfficerFinancialProfileState::changes() const
{
    QMap<QString, QString> out;
    for (size_t i = 0; i < table.size(); ++i) {
        const QString key = QString::fromLatin1(table[i].key);
        const QString text = m_fields[i]->text().trimmed();
        // A number sent once was emptied from the form, and an empty number otherwise means
        // "unchanged". Without this check a second save would silently leave it out.
        if (m_sentNumbers.contains(key) && text.isEmpty())
            throw ApiFailure(QStringLiteral("Hãy nhập lại số mới để xác nhận thay đổi."));
        if (text == initialValue(key))
            continue;
        if (key == kJoinedAt && !text.isEmpty()) {
            // "05/03/2020" is sent as "2020-03-05"; "5/3/2020" is refused for its single digits.
            const std::optional<QDate> day = officerTypedDay(text);
            if (!day)
                throw ApiFailure(QStringLiteral("Ngày tham gia BHXH phải theo DD/MM/YYYY."));
            out.insert(key, day->toString(Qt::ISODate));
            continue;
        }
        // An emptied text or date goes in as an empty string, so clearing a stored value counts as
        // a change.
        out.insert(key, text);
    }
    return out;
}

void OfficerFinancialProfileState::discard()
{
    if (m_discarded)
        return;
    // Set before the cancel, so a request that fails because of it finds isCurrent() false and
    // leaves no message.
    m_discarded = true;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    for (widgets::FormField *f : m_fields)
        f->clear();
    m_sentNumbers.clear();
    m_message.clear();
}

// Checks only the pointer; callers make sure the state is still mounted.
void OfficerFinancialProfileState::invalidateAccess()
{
    if (m_c)
        m_c->read(managementAccessRevisionProvider.notifier())->invalidate();
}

void OfficerFinancialProfileState::close(QVariant result)
{
    emit finished(result);
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    if (navigator && route)
        navigator->remove(*route, result);
}

QCoro::Task<> OfficerFinancialProfileState::submit()
{
    if (!editable() || !isCurrent() || m_busy)
        co_return;
    // A trial run, so an empty or badly typed form is reported without opening the confirmation.
    // The result is not kept.
    try {
        if (changes().isEmpty()) {
            m_message = QStringLiteral("Chưa có thay đổi để lưu.");
            emit changed();
            co_return;
        }
    } catch (const ApiFailure &failure) {
        m_message = failure.message();
        emit changed();
        co_return;
    }
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    if (auto *item = qobject_cast<QQuickItem *>(parent()))
        item->forceActiveFocus();
    // Held from the confirmation to the end of the request, so a second save returns at once.
    m_busy = true;
    m_message.clear();
    emit changed();
    // The state can be destroyed during either wait; members may be touched afterwards only once
    // this pointer is checked.
    QPointer<OfficerFinancialProfileState> self(this);
    const rt::Route confirm = officerWriteConfirmRoute(this, QStringLiteral("Lưu thông tin ngân hàng và BHXH?"),
                                                       QStringLiteral("ERP sẽ lưu riêng tư những thay đổi vào hồ sơ này."),
                                                       QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ."),
                                                       QStringLiteral("management/officer-financial-confirm"));
    QVariant answer;
    // A dialog that fails leaves the answer unset, which counts as a refusal.
    try {
        answer = co_await navigator->showDialog(confirm);
    } catch (...) {
    }
    if (!self)
        co_return;
    // The session, revision or connection may have changed while the dialog was open.
    if (answer == QVariant(true) && isCurrent()) {
        try {
            const QMap<QString, QString> sent = changes();
            // The new numbers leave the form before the request does.
            m_sentNumbers.clear();
            // After a failed save with a new account number, that field is blank and its key is
            // remembered, so the next save asks for the number again. The request works from the
            // map, which still has it.
            for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
                if (isNumber(it.key())) {
                    m_sentNumbers.insert(it.key());
                    field(it.key())->clear();
                }
            }
            const rt::CancelToken token;
            // Kept so that discard(), containerGone() and the destructor can cancel the running
            // request.
            m_cancel = token;
            const ErpManagementApiPtr api = m_c->read(managementApiProvider);
            co_await widgets::guardWrite(api->updateOfficerFinancialProfile(m_owner, m_profile, token, sent),
                                         ManagementOfficerFinanceUnverified());
            if (self && m_mounted && isCurrent()) {
                m_cancel.reset();
                m_busy = false;
                close(true);
                co_return;
            }
        } catch (const ApiFailure &failure) {
            if (self && isCurrent()) {
                const std::optional<int> status = failure.statusCode();
                // After these failures the opened profile can no longer be relied on, so the form
                // is wiped and the access read anew. Other failures leave the form open for
                // another try.
                const bool stops = failure.kind() == ApiFailure::Kind::managementOfficerFinanceUnverified
                    || isManagementAccessDenied(failure) || status == 409;
                if (stops) {
                    discard();
                    invalidateAccess();
                }
                // Must follow discard(), which clears the message; lockedText() then shows it.
                m_message = failure.message();
            }
        }
    }
    if (!self)
        co_return;
    m_cancel.reset();
    m_busy = false;
    emit changed();
}

} // namespace vudar
