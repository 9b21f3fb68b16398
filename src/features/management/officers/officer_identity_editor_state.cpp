/*
 * Holds the draft of an officer's identity card and writes it to the server. The inputs are set
 * before the state starts watching providers; after that the setters ignore new values, and
 * rebuild compares the session and access revision with the ones taken in starting. A mismatch
 * clears the draft and sets m_expired, which nothing here resets. submitNow validates, works out
 * which fields differ from the stored metadata, asks for confirmation and sends one request,
 * testing after each wait that the object still exists and is still current.
 */
#include "features/management/officers/officer_identity_editor_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "features/management/officers/officer_identity_pages.h"
#include "shared/widgets/calendar_days.h"
#include "shared/widgets/write_guard.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

namespace vudar {

namespace {

const QString kShown = QStringLiteral("dd/MM/yyyy");
const QString kFirstDay = QStringLiteral("1900-01-01");

// The day of a typed "dd/MM/yyyy" text, exactly in that form.
QDate typedDay(const QString &text)
{
    // Printing the day back and comparing it with the input admits only text that fits the format
    // character for character: 05/03/2021 passes, while 5/3/2021 gives a null date whatever the
    // parser makes of it.
    const QDate day = QDate::fromString(text, kShown);
    return day.isValid() && day.toString(kShown) == text ? day : QDate();
}

bool sameOwner(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    // Two null sessions do not match, so a page without an owner expires instead of counting as
    // unchanged.
    return owner && current && sameManagementOwner(*owner, current.get());
}

} // namespace

OfficerIdentityEditorState::OfficerIdentityEditorState(QObject *parent)
    : ScreenState(parent), m_number(new widgets::FormField(this)), m_date(new widgets::FormField(this)),
      m_place(new widgets::FormField(this))
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*")));
    // An empty number is valid at first, because it means the number stays as it is. Once a number
    // has been sent m_reentry is set and the emptied field becomes an error, so a retry cannot
    // silently leave the number out.
    m_number->setValidator([this](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return m_reentry ? std::optional<QString>(QStringLiteral("Hãy nhập lại số cần thay.")) : std::nullopt;
        if ((text.size() == 9 || text.size() == 12) && digits.match(text).hasMatch())
            return std::nullopt;
        return QStringLiteral("Nhập đủ 9 hoặc 12 chữ số.");
    });
    m_date->setValidator([](const QString &text) -> std::optional<QString> {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || typedDay(trimmed).isValid())
            return std::nullopt;
        return QStringLiteral("Nhập ngày hợp lệ theo DD/MM/YYYY.");
    });
}

OfficerIdentityEditorState::~OfficerIdentityEditorState()
{
    // If the submit coroutine resumes after this, its QPointer is null and it touches no member.
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
}

void OfficerIdentityEditorState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerIdentityEditorState::setSession(AuthSessionPtr session)
{
    // The draft, the revision and the request all belong to one owner, so the owner is fixed once
    // watching has begun.
    if (watching())
        return;
    m_owner = std::move(session);
    emit inputsChanged();
}

QVariant OfficerIdentityEditorState::identityValue() const
{
    return QVariant::fromValue(m_identity);
}

void OfficerIdentityEditorState::setIdentityValue(const QVariant &value)
{
    // A value of another type is ignored and the earlier identity stays.
    if (value.canConvert<ManagementOfficerIdentity>())
        setIdentity(value.value<ManagementOfficerIdentity>());
}

void OfficerIdentityEditorState::setIdentity(ManagementOfficerIdentity identity)
{
    if (watching())
        return;
    m_identity = std::move(identity);
    // metadata() dereferences the optional without a test, so it needs this check first; submitNow
    // relies on rebuild having expired a page that has none.
    if (m_identity.metadata) {
        const QDate stored = storedDay(metadata().issueDate);
        m_date->setText(stored.isValid() ? QLocale(QStringLiteral("en_US")).toString(stored, kShown) : QString());
        m_place->setText(metadata().issuePlace);
    }
    emit inputsChanged();
}

QDate OfficerIdentityEditorState::storedDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The length test sends a date-time on to the part below that looks at its zone. There
    // 2021-03-05T20:00:00-05:00 gives 2021-03-06, because it is 01:00 of the next day in UTC.
    if (const QDate day = QDate::fromString(trimmed, Qt::ISODate); day.isValid() && trimmed.size() == 10)
        return day;
    const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!moment.isValid())
        return {};
    // A time with a zone is read in UTC, one without as written.
    return moment.timeSpec() == Qt::LocalTime ? moment.date() : moment.toUTC().date();
}

QString OfficerIdentityEditorState::notice() const
{
    return m_message.isEmpty() ? QStringLiteral("Quyền hoặc phiên đã thay đổi. Hãy mở lại hồ sơ.") : m_message;
}

QString OfficerIdentityEditorState::currentNumberText() const
{
    if (!m_identity.maskedNumber)
        return {};
    // replace works in place, so the mask is changed on a copy; m_identity later goes to the API
    // as it was received.
    QString masked = *m_identity.maskedNumber;
    return QStringLiteral("Số hiện tại: ") + masked.replace(u'*', u'•');
}

QString OfficerIdentityEditorState::firstDay() const
{
    return kFirstDay;
}

QString OfficerIdentityEditorState::lastDay() const
{
    return widgets::CalendarDays::today();
}

void OfficerIdentityEditorState::pickDate(const QString &day)
{
    const QDate picked = widgets::CalendarDays::date(day);
    // Days written as yyyy-MM-dd sort as text in date order, so plain string comparison checks the
    // span: 1899-12-31 is below 1900-01-01 and is ignored.
    if (m_busy || m_expired || !picked.isValid() || day < firstDay() || day > lastDay())
        return;
    m_date->setText(picked.toString(kShown));
}

QString OfficerIdentityEditorState::dateStart() const
{
    const QDate typed = typedDay(m_date->text().trimmed());
    return typed.isValid() ? widgets::CalendarDays::text(typed) : lastDay();
}

void OfficerIdentityEditorState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // Later values are compared with this revision and owner, never adopted in their place.
    m_accessRevision = c.read(managementAccessRevisionProvider);
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
}

void OfficerIdentityEditorState::rebuild(rt::ProviderWatcher &w)
{
    // Both values are watched, not read, so that a change of session or access runs rebuild again
    // and clears the draft.
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // A page without editable data is never to be filled in.
    if (!m_expired && (revision != m_accessRevision || !sameOwner(m_owner, session) || !m_identity.metadata))
        clearDraft();
    emit changed();
}

void OfficerIdentityEditorState::containerGone()
{
    // Without a container nothing can tell whether the page is current, so a running request is
    // cancelled and the typed number dropped.
    m_mounted = false;
    if (m_cancel)
        m_cancel->cancel();
    m_number->clear();
}

bool OfficerIdentityEditorState::isCurrent() const
{
    rt::ProviderContainer *c = providers();
    if (!m_mounted || m_expired || !c)
        return false;
    // The providers are read afresh, so a change that rebuild has not handled yet already stops a
    // save.
    return c->read(managementAccessRevisionProvider) == m_accessRevision && sameOwner(m_owner, c->read(currentSessionProvider));
}

void OfficerIdentityEditorState::clearDraft()
{
    m_expired = true;
    if (m_cancel)
        m_cancel->cancel();
    m_number->clear();
    m_date->clear();
    m_place->clear();
    emit changed();
}

QCoro::Task<> OfficerIdentityEditorState::submitNow()
{
    if (!isCurrent() || m_busy)
        co_return;
    // The number is validated in a statement of its own, so that both fields show their errors
    // even when the date fails first.
    const bool numberValid = m_number->validate();
    if (!m_date->validate() || !numberValid)
        co_return;
    const QString dateText = m_date->text().trimmed();
    const QDate day = typedDay(dateText);
    const QString dateValue = day.isValid() ? day.toString(Qt::ISODate) : QString();
    // A stored date the page could not read shows an empty field; leaving it so keeps the date.
    const bool unreadable = !metadata().issueDate.isEmpty() && !storedDay(metadata().issueDate).isValid();
    // The typed day is compared in ISO form: 05/03/2021 becomes 2021-03-05 and equals a stored
    // 2021-03-05, so no date is sent. An emptied field counts as a change when the stored date was
    // readable.
    const bool dateChanged = dateValue != metadata().issueDate && !(unreadable && dateValue.isEmpty());
    const QString placeValue = m_place->text().trimmed();
    const bool placeChanged = placeValue != metadata().issuePlace;
    if (m_number->isEmpty() && !dateChanged && !placeChanged) {
        m_message = QStringLiteral("Chưa có thay đổi để lưu.");
        emit changed();
        co_return;
    }
    // Set before the dialog opens, so a second submit during the wait returns at the top.
    m_busy = true;
    m_message.clear();
    dropOfficerIdentityFocus(this);
    emit changed();

    QPointer<OfficerIdentityEditorState> self(this);
    const bool confirmed = co_await confirmOfficerIdentitySave(this, QStringLiteral("Lưu thông tin CCCD?"),
                                                               QStringLiteral("Các thay đổi sẽ được lưu riêng tư vào hồ sơ ERP."));
    if (!self)
        co_return;
    if (confirmed && isCurrent()) {
        // The number goes with this one request only; a retry asks for it again.
        QString typed = m_number->text();
        m_number->clear();
        m_reentry = !typed.isEmpty();
        rt::CancelToken cancel;
        // The kept token lets the destructor, containerGone and clearDraft cancel the request.
        m_cancel = cancel;
        const ErpManagementApiPtr api = providers()->read(managementApiProvider);
        try {
            // Built before the await: temporaries inside a co_await expression are not safe with every compiler.
            std::optional<QString> sentDate;
            // An optional left empty means the field did not change, while one holding an empty
            // string means it was cleared.
            if (dateChanged)
                sentDate = dateValue;
            std::optional<QString> sentPlace;
            if (placeChanged)
                sentPlace = placeValue;
            QCoro::Task<> write = api->updateOfficerIdentityMetadata(m_owner, m_identity, cancel, std::move(sentDate),
                                                                     std::move(sentPlace), std::move(typed));
            // A moved-from string has no promised content, so it is emptied before the coroutine
            // waits with it in its frame.
            typed = QString();
            const ApiFailure unconfirmed(QStringLiteral("Chưa xác nhận được thông tin CCCD đã lưu. Hãy mở lại hồ sơ."));
            co_await widgets::guardWrite(std::move(write), unconfirmed);
            if (self && isCurrent()) {
                // Removing the route can end the page, so the members are settled first and
                // co_return skips the shared ending.
                m_cancel.reset();
                m_busy = false;
                m_result = true;
                emit finished(true);
                closeOfficerIdentityPage(this, true);
                co_return;
            }
        } catch (const ApiFailure &failure) {
            if (self && isCurrent()) {
                // Here the page's data no longer fits the server, so the draft expires. clearDraft
                // comes before the invalidate, so a rebuild caused by the new revision finds
                // m_expired set and does not clear twice. Other failures keep the date and place
                // for another try.
                if (isManagementAccessDenied(failure) || failure.statusCode() == 409) {
                    clearDraft();
                    m_message = failure.message();
                    providers()->read(managementAccessRevisionProvider.notifier())->invalidate();
                } else {
                    m_message = failure.message();
                }
            }
        }
    }
    if (!self)
        co_return;
    // A refused confirmation and a failed request both end here; without this reset the form would
    // stay busy.
    m_cancel.reset();
    m_busy = false;
    emit changed();
}

} // namespace vudar
