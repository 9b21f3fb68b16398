/*
 * Turns one officer record into what the four tabs show and runs what a tap on them opens. Free
 * functions map the record's optional blocks to OfficerTile values, toVariant flattens those to
 * maps for QML, and the ManagementDetailState getters pick the builders for the current tab. A
 * tile's key comes back through openOfficerTile, which tests the record again before it opens a
 * route. Pages that may report a change must pass officerActionAllowed first and end in
 * afterAwaitedPage, which reads the record again; the others go to openLinked.
 */
#include "features/management/detail/officer_tools.h"

#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/utils/vietnam_time.h"
#include "features/documents/identity_card_view_route.h"
#include "features/documents/management_file_upload_state.h"
#include "features/management/detail/management_detail_state.h"
#include "features/management/management_clock.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_routes.h"
#include "features/management/officers/officer_schedule_state.h"

#include <QPointer>

namespace vudar {

namespace {

// A side travels as its int, the form viewIdentitySide takes back from the button.
QVariantList sideRows(const QList<ManagementIdentitySide> &sides)
{
    QVariantList rows;
    for (const ManagementIdentitySide side : sides)
        rows.push_back(QVariantMap{{QStringLiteral("side"), int(side)}, {QStringLiteral("label"), identitySide::label(side)}});
    return rows;
}

// An empty key makes a tile that only informs: openOfficerTile has no branch for it, so a tap
// would open nothing.
OfficerTile tile(QString key, QString icon, QString title, QString subtitle = {})
{
    OfficerTile out;
    out.key = std::move(key);
    out.icon = std::move(icon);
    out.title = std::move(title);
    out.subtitle = std::move(subtitle);
    return out;
}

} // namespace

// A menu entry's value goes out under the name "key", so picking an entry can return through
// openOfficerTile just as a tile's own key does.
QVariantMap OfficerTile::toVariant() const
{
    QVariantList entries;
    for (const ManagementChoice &entry : menu)
        entries.push_back(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("key"), entry.value}});
    return {{QStringLiteral("key"), key},          {QStringLiteral("icon"), icon},
            {QStringLiteral("title"), title},      {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("menu"), entries},     {QStringLiteral("menuTip"), menuTip}};
}

// The order must stay that of ManagementOfficerSection, because the current section reaches QML as
// a plain int.
const QStringList &officerSectionLabels()
{
    static const QStringList labels{QStringLiteral("Hồ sơ"), QStringLiteral("Giấy tờ"), QStringLiteral("Tài khoản"),
                                    QStringLiteral("Ngân hàng")};
    return labels;
}

// Two places can mark a vendor, and either is enough. A type field with another value does not end
// the search, so a record whose subtitle is " Vendor " still counts: trimmed and lowered it equals
// "vendor".
bool isOfficerVendor(const ManagementItem &item)
{
    for (const ManagementChoice &field : item.fields) {
        if (field.label == u"Loại hồ sơ" && field.value.toLower() == u"vendor")
            return true;
    }
    return item.subtitle.trimmed().toLower() == u"vendor";
}

// Relabels copies and leaves the record's own fields alone, since isOfficerVendor finds the type
// by its original label. A vendor with "Loại hồ sơ" = vendor, "Mã" = V7 and "Ngày vào làm" =
// 01/02/2024 comes out as "Mã nhân sự" = V7 and "Ngày bắt đầu hợp tác" = 01/02/2024.
QList<ManagementChoice> officerProfileFields(const ManagementItem &item)
{
    const bool vendor = isOfficerVendor(item);
    const QString started = QStringLiteral("Ngày bắt đầu hợp tác");
    QList<ManagementChoice> out;
    bool hasStart = false;
    for (ManagementChoice field : item.fields) {
        // The type row serves to tell vendors apart and is not shown as a field.
        if (field.label == u"Loại hồ sơ")
            continue;
        // Tested before the relabelling below, and under both names, so a vendor record that
        // already carries the vendor label does not get a second, placeholder row.
        if (field.label == u"Ngày vào làm" || field.label == started)
            hasStart = true;
        if (field.label == u"Mã")
            field.label = QStringLiteral("Mã nhân sự");
        else if (vendor && field.label == u"Ngày vào làm")
            field.label = started;
        out.push_back(std::move(field));
    }
    // Only vendors get a placeholder; an employee record without a start date simply lacks the
    // row.
    if (vendor && !hasStart)
        out.push_back({started, QStringLiteral("Chưa cập nhật")});
    return out;
}

// None when the record has no positive employee id, which also hides the attendance tile. The day
// comes from `now` as VietnamTime formats it, so the caller's clock and not the record decides
// which date opens.
std::optional<SmartAttendanceTarget> officerAttendanceTarget(const ManagementItem &item, const QDateTime &now)
{
    if (item.officerAttendanceEmployeeId <= 0)
        return std::nullopt;
    return SmartAttendanceTarget::forEmployeeDate(QString::number(item.officerAttendanceEmployeeId),
                                                  VietnamTime::format(now, QStringLiteral("yyyy-MM-dd")));
}

// Has no key, so it only informs. The title follows the state alone, while the subtitle follows
// the two timestamps.
OfficerTile officerActivityTile(const ManagementOfficerAccountActivity &activity)
{
    QString title;
    switch (activity.state) {
    case ManagementOfficerActivityState::recent:
        title = QStringLiteral("Hoạt động gần đây");
        break;
    case ManagementOfficerActivityState::inactive:
        title = QStringLiteral("Không có hoạt động gần đây");
        break;
    case ManagementOfficerActivityState::unknown:
        title = QStringLiteral("Chưa có dữ liệu hoạt động");
        break;
    }
    const QString pattern = QStringLiteral("HH:mm dd/MM/yyyy");
    // The login line is there even without a login; the activity line is added only when its time
    // is known. The subtitle is therefore one or two lines.
    QStringList lines{activity.lastLoginAt ? QStringLiteral("Đăng nhập lần cuối ") + VietnamTime::format(*activity.lastLoginAt, pattern)
                                           : QStringLiteral("Chưa có dữ liệu đăng nhập")};
    if (activity.lastActivityAt)
        lines.push_back(QStringLiteral("Hoạt động lần cuối ") + VietnamTime::format(*activity.lastActivityAt, pattern));
    return tile({}, QStringLiteral("history"), title, lines.join(u'\n'));
}

// Shared by the profile tab's offboard block and the account tab, so both word the lock alike. The
// effective date is shown whether the lock is pending or already in force.
OfficerTile officerOffboardTile(const ManagementOfficerOffboardLock &lock)
{
    return tile({}, lock.locked ? QStringLiteral("lock") : QStringLiteral("event"),
                lock.locked ? QStringLiteral("Đã khóa do nghỉ việc") : QStringLiteral("Chờ khóa do nghỉ việc"),
                QStringLiteral("Ngày hiệu lực ") + lock.effectiveDate.toString(QStringLiteral("dd/MM/yyyy")));
}

QList<OfficerTile> officerProfileTiles(const ManagementItem &item, const QDateTime &now)
{
    QList<OfficerTile> out;
    // The target is worked out here only to learn whether there is one. openOfficerTile computes
    // it again at the tap, so a page left open past midnight opens the new day.
    if (officerAttendanceTarget(item, now))
        out.push_back(tile(QStringLiteral("attendance"), QStringLiteral("event"), QStringLiteral("Xem chấm công theo ngày")));
    if (item.canManageOfficerAttendanceSchedule)
        out.push_back(tile(QStringLiteral("schedule"), QStringLiteral("calendar"), QStringLiteral("Lịch làm việc nhân sự")));
    return out;
}

QList<OfficerTile> officerDocumentTiles(const ManagementItem &item)
{
    QList<OfficerTile> out;
    if (item.canViewOfficerContracts)
        out.push_back(tile(QStringLiteral("contracts"), QStringLiteral("library_books"), QStringLiteral("Hợp đồng lao động")));
    return out;
}

// The bank tab has exactly one tile either way; without a financial profile it explains the lack
// of access and carries no key.
OfficerTile officerBankTile(const ManagementItem &item)
{
    if (item.officerFinancialProfile)
        return tile(QStringLiteral("bank"), QStringLiteral("account_balance"), QStringLiteral("Tài khoản ngân hàng"));
    return tile({}, QStringLiteral("account_balance"), QStringLiteral("Chưa có quyền xem thông tin ngân hàng."));
}

// The order of the pushes is the order on screen. Each block of the record that is present adds
// its own tile, except the password, sessions and login identity, which share one.
QList<OfficerTile> officerAccountTiles(const AuthSession &session, const ManagementItem &item)
{
    QList<OfficerTile> out;
    const bool companyScope = canManageOfficerCompanyScope(session, item);
    // Lists every optional block that gives a tile below. A block added later must be named here
    // too, or a record holding only that block would show the "no actions" tile beside its own.
    // The company scope stands apart because it depends on the session as well as the record.
    const bool anyBlock = item.officerAccountRole || item.officerAccountStatus || item.officerAccountPassword
        || item.officerAccountSessions || item.officerAccountActivity || item.officerAccountIdentity || item.officerAccountCreate
        || item.officerOffboardLock;
    if (!anyBlock && !companyScope)
        out.push_back(tile({}, QStringLiteral("manage_accounts"), QStringLiteral("Chưa có thao tác tài khoản khả dụng cho hồ sơ này.")));
    if (item.officerAccountActivity)
        out.push_back(officerActivityTile(*item.officerAccountActivity));
    if (item.officerAccountCreate)
        out.push_back(tile(QStringLiteral("accountCreate"), QStringLiteral("person_add"), QStringLiteral("Tạo tài khoản"),
                           QStringLiteral("Tạo ở trạng thái khóa")));
    if (const std::optional<ManagementOfficerAccountRole> &role = item.officerAccountRole) {
        // Only another role makes the tile a way to change it.
        out.push_back(tile(role->assignableRoles.isEmpty() ? QString() : QStringLiteral("accountRole"),
                           QStringLiteral("manage_accounts"), QStringLiteral("Vai trò tài khoản liên kết"), role->roleLabel));
    }
    if (const std::optional<ManagementOfficerAccountStatus> &status = item.officerAccountStatus)
        out.push_back(tile(QStringLiteral("accountStatus"), status->active ? QStringLiteral("task_alt") : QStringLiteral("lock"),
                           QStringLiteral("Trạng thái tài khoản liên kết"),
                           status->active ? QStringLiteral("Đang hoạt động") : QStringLiteral("Đã khóa")));
    if (item.officerOffboardLock)
        out.push_back(officerOffboardTile(*item.officerOffboardLock));
    if (companyScope)
        out.push_back(tile(QStringLiteral("companyScope"), QStringLiteral("apartment"), QStringLiteral("Phạm vi công ty")));
    // The tile itself has no key; its menu entries carry them. With a login identity and a forced
    // password change the subtitle has two lines. With sessions alone the subtitle is empty and
    // the menu has one entry.
    if (item.officerAccountPassword || item.officerAccountSessions || item.officerAccountIdentity) {
        QStringList lines;
        if (item.officerAccountIdentity) {
            const QString username = item.officerAccountIdentity->values.value(QStringLiteral("username"));
            lines.push_back(username.isEmpty() ? QStringLiteral("Chưa có tên đăng nhập") : username);
        }
        if (item.officerAccountPassword && item.officerAccountPassword->forcePasswordChange)
            lines.push_back(QStringLiteral("Cần đổi mật khẩu tạm thời trên ERP"));
        OfficerTile security = tile({}, QStringLiteral("verified_user"), QStringLiteral("Bảo mật và đăng nhập"), lines.join(u'\n'));
        security.menuTip = QStringLiteral("Thao tác bảo mật tài khoản");
        // Each entry depends on its own block, and the condition around the tile needs at least
        // one of the three, so the menu is never empty. The values must match the keys
        // openOfficerTile compares.
        if (item.officerAccountIdentity)
            security.menu.push_back({QStringLiteral("Sửa thông tin đăng nhập"), QStringLiteral("loginIdentity")});
        if (item.officerAccountPassword)
            security.menu.push_back({QStringLiteral("Đặt lại mật khẩu"), QStringLiteral("password")});
        if (item.officerAccountSessions)
            security.menu.push_back({QStringLiteral("Đăng xuất tất cả thiết bị"), QStringLiteral("sessions")});
        out.push_back(std::move(security));
    }
    return out;
}

// The replace buttons are not built by sideRows because their labels also say whether the photo is
// added or replaced.
QVariantMap OfficerIdentityCardView::toVariant() const
{
    QVariantList replaces;
    for (const auto &[side, label] : replaceSides)
        replaces.push_back(QVariantMap{{QStringLiteral("side"), int(side)}, {QStringLiteral("label"), label}});
    return {{QStringLiteral("maskedNumber"), maskedNumber},
            {QStringLiteral("viewSides"), sideRows(viewSides)},
            {QStringLiteral("editable"), editable},
            {QStringLiteral("replaceSides"), replaces}};
}

// Seeing and replacing a side are decided separately: presentSides gives the view buttons,
// sideRevisions the replace buttons. With only the front present and revisions for both, the card
// offers to view the front, to replace it ("Thay") and to add the back ("Thêm").
OfficerIdentityCardView officerIdentityCard(const ManagementOfficerIdentity &identity)
{
    OfficerIdentityCardView out;
    // A missing number becomes an empty string; otherwise each asterisk turns into a bullet, so
    // "079***12" reads "079•••12".
    out.maskedNumber = identity.maskedNumber.value_or(QString()).replace(u'*', QStringLiteral("•"));
    // Walks a fixed front, back list so the buttons keep that order however presentSides holds
    // them.
    for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
        if (identity.presentSides.contains(side))
            out.viewSides.push_back(side);
    }
    // The same condition editOfficerIdentity checks before it opens the editor.
    out.editable = identity.metadata.has_value();
    for (const ManagementIdentitySide side : {ManagementIdentitySide::front, ManagementIdentitySide::back}) {
        // Without a revision there is no fingerprint to send with the upload, so the side gets no
        // replace button even when its photo can be viewed.
        if (!identity.sideRevisions.contains(side))
            continue;
        const QString verb = identity.presentSides.contains(side) ? QStringLiteral("Thay") : QStringLiteral("Thêm");
        // Lowered because the side's label lands in the middle of the button text.
        out.replaceSides.push_back({side, verb + QStringLiteral(" ảnh ") + identitySide::label(side).toLower()});
    }
    return out;
}

// The officer tabs of the detail.

QStringList ManagementDetailState::officerTabs() const
{
    return officerSectionLabels();
}

// Reads the provider's clock so the date follows whatever clock the container supplies; with no
// container it falls back to the system time in UTC.
QDateTime ManagementDetailState::today() const
{
    return providers() ? providers()->read(managementClockProvider)->now() : QDateTime::currentDateTimeUtc();
}

QVariant ManagementDetailState::offboard() const
{
    // onTab is true only when a record is loaded, so it must come first: the m_item dereference
    // after it relies on that.
    if (!onTab(ManagementOfficerSection::profile) || !m_item->officerOffboardLock)
        return {};
    return officerOffboardTile(*m_item->officerOffboardLock).toVariant();
}

QVariant ManagementDetailState::identityCard() const
{
    if (!onTab(ManagementOfficerSection::documents) || !m_item->officerIdentity)
        return {};
    return officerIdentityCard(*m_item->officerIdentity).toVariant();
}

// The account tab yields an empty list here; its tiles come from accountTiles, which needs the
// session as well.
QVariantList ManagementDetailState::officerTiles() const
{
    QList<OfficerTile> tiles;
    if (onTab(ManagementOfficerSection::profile))
        tiles = officerProfileTiles(*m_item, today());
    else if (onTab(ManagementOfficerSection::documents))
        tiles = officerDocumentTiles(*m_item);
    else if (onTab(ManagementOfficerSection::bank))
        tiles = {officerBankTile(*m_item)};
    QVariantList rows;
    for (const OfficerTile &tile : tiles)
        rows.push_back(tile.toVariant());
    return rows;
}

QVariantList ManagementDetailState::accountTiles() const
{
    QVariantList rows;
    if (!onTab(ManagementOfficerSection::account) || !m_session)
        return rows;
    for (const OfficerTile &tile : officerAccountTiles(*m_session, *m_item))
        rows.push_back(tile.toVariant());
    return rows;
}

// Takes tile keys and security menu keys alike. Each branch repeats the condition that showed the
// tile, because the record may have been read again, with fewer rights, between drawing and tap.
// An unknown or empty key does nothing.
void ManagementDetailState::openOfficerTile(const QString &key)
{
    if (!m_item || !officer())
        return;
    // Copies, so the routes are built from the record and session as they stood at the tap,
    // whatever a later read puts in the members.
    const ManagementItem item = *m_item;
    const AuthSessionPtr session = m_session;
    const QPointer<rt::ContainerHandle> handle(container());
    const qint64 id = item.id;
    // The outer lambda may capture by reference since it is used only within this call. The inner
    // one must capture by value: the coroutine keeps it in its frame, which is still alive after
    // this method has returned.
    const auto account = [&](OfficerAccountOperation operation, const QString &title) {
        openOfficerProfileAction(id, [handle, session, operation, title] {
            return officerAccountEditorRoute(handle.data(), session, operation, title);
        });
    };
    if (key == u"attendance") {
        const std::optional<SmartAttendanceTarget> target = officerAttendanceTarget(item, today());
        if (!target)
            return;
        openLinked(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/SmartAttendanceDetail.qml")),
                                   {{QStringLiteral("container"), QVariant::fromValue(handle.data())},
                                    {QStringLiteral("session"), QVariant::fromValue(session)},
                                    {QStringLiteral("target"), QVariantMap{{QStringLiteral("employeeId"), target->employeeId},
                                                                           {QStringLiteral("workDate"), target->workDate}}},
                                    {QStringLiteral("allowDateChange"), true}},
                                   QStringLiteral("management/officer-attendance")));
    } else if (key == u"schedule" && item.canManageOfficerAttendanceSchedule) {
        const QString title = item.title;
        openOfficerProfileAction(id, [handle, session, id, title] { return officerScheduleRoute(handle.data(), session, id, title); });
    } else if (key == u"contracts" && item.canViewOfficerContracts) {
        openLinked(officerContractsRoute(handle.data(), session, item));
    } else if (key == u"bank" && item.officerFinancialProfile) {
        const ManagementOfficerFinancialProfile profile = *item.officerFinancialProfile;
        // Passes the profile's own id, not the record's. officerActionAllowed compares it with
        // m_recordId, so a profile that belongs to another record opens nothing; the login
        // identity below works the same way.
        openOfficerProfileAction(profile.id, [handle, session, profile] {
            return officerFinancialProfileRoute(handle.data(), session, profile);
        });
    } else if (key == u"accountCreate" && item.officerAccountCreate) {
        account(*item.officerAccountCreate, item.title);
    } else if (key == u"accountRole" && item.officerAccountRole && !item.officerAccountRole->assignableRoles.isEmpty()) {
        account(*item.officerAccountRole, QString());
    } else if (key == u"accountStatus" && item.officerAccountStatus) {
        account(*item.officerAccountStatus, item.title);
    } else if (key == u"password" && item.officerAccountPassword) {
        account(*item.officerAccountPassword, item.title);
    } else if (key == u"sessions" && item.officerAccountSessions) {
        account(*item.officerAccountSessions, item.title);
    } else if (key == u"loginIdentity" && item.officerAccountIdentity) {
        const ManagementOfficerAccountIdentity identity = *item.officerAccountIdentity;
        openOfficerProfileAction(identity.id, [handle, session, identity] {
            return officerAccountIdentityEditorRoute(handle.data(), session, identity);
        });
    } else if (key == u"companyScope" && session && canManageOfficerCompanyScope(*session, item)) {
        // The session is tested for null in the condition above because the scope check
        // dereferences it.
        openOfficerProfileAction(id, [handle, session, item] { return officerCompanyAssignmentsRoute(handle.data(), session, item); });
    }
}

// The id ties the action to the record now set on the page, and the revision to the access it was
// read under. If either has moved, the action is dropped without a message.
bool ManagementDetailState::officerActionAllowed(qint64 id) const
{
    return m_shown && id == m_recordId && m_accessRevision == readRevision() && sameOwnerNow();
}

// Runs after every awaited page, changed or not: the list behind hears only of a change, but the
// record is read again each time. A page no longer shown, or one whose owner has changed, does
// neither.
void ManagementDetailState::afterAwaitedPage(bool changed)
{
    if (!m_shown || !sameOwnerNow())
        return;
    // The callback belongs to the opener and could destroy this page, so the pointer is tested
    // again before the reload.
    QPointer<ManagementDetailState> self(this);
    if (changed && m_onChanged)
        m_onChanged();
    if (self)
        reload();
}

// The check comes before the builder runs, so no route is made for a refused action.
QCoro::Task<> ManagementDetailState::openOfficerProfileAction(qint64 id, std::function<rt::Route()> builder)
{
    if (!officerActionAllowed(id))
        co_return;
    // The page can be destroyed while the pushed one is open; after the co_await only this pointer
    // may be used to reach it.
    QPointer<ManagementDetailState> self(this);
    rt::Route route = builder();
    const QVariant result = co_await pushManagementPage(this, std::move(route));
    // Only a result of true counts as a change. A page dismissed without a value still leads to a
    // fresh read, but the list is not told.
    if (self)
        self->afterAwaitedPage(result == QVariant(true));
}

// Takes the identity by value: callers pass the one inside m_item, which a read may replace while
// the editor is open, and a reference would then dangle.
QCoro::Task<> ManagementDetailState::editOfficerIdentity(ManagementOfficerIdentity identity)
{
    if (!identity.metadata || !officerActionAllowed(identity.id))
        co_return;
    QPointer<ManagementDetailState> self(this);
    rt::Route route = officerIdentityEditorRoute(container(), m_session, identity);
    const QVariant result = co_await pushManagementPage(this, std::move(route));
    if (self)
        self->afterAwaitedPage(result == QVariant(true));
}

// Needs a revision for the side, the same rule that gives the card its replace button. The
// identity is held by value for the same reason as in editOfficerIdentity.
QCoro::Task<> ManagementDetailState::replaceOfficerPhoto(ManagementOfficerIdentity identity, ManagementIdentitySide side)
{
    if (!identity.sideRevisions.contains(side) || !officerActionAllowed(identity.id))
        co_return;
    QPointer<ManagementDetailState> self(this);
    ManagementFileUploadOptions options;
    options.session = m_session;
    options.recordId = identity.id;
    options.module = ManagementModule::officers;
    // The size limit comes with the record rather than from a constant here.
    options.maxBytes = identity.maxImageBytes;
    options.identitySide = side;
    // The revision read with the record travels with the upload, to name the state of the side
    // this replacement was based on. The check at the top ensures the entry exists.
    options.expectedFingerprint = identity.sideRevisions.value(side);
    const QPointer<rt::ContainerHandle> handle(container());
    const bool stored = co_await openManagementFileUpload(this, handle, options);
    if (self)
        self->afterAwaitedPage(stored);
}

// The int comes from QML, so its range is tested before the cast to the enum. A side without a
// photo opens nothing, matching the card's view buttons.
void ManagementDetailState::viewIdentitySide(int side)
{
    if (!onTab(ManagementOfficerSection::documents) || !m_item->officerIdentity || (side != 0 && side != 1))
        return;
    const ManagementIdentitySide which = ManagementIdentitySide(side);
    if (!m_item->officerIdentity->presentSides.contains(which))
        return;
    openLinked(identityCardViewRoute(m_session, *m_item->officerIdentity, which, false));
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without being
// awaited. Whether the identity has metadata is left to editOfficerIdentity.
void ManagementDetailState::editIdentity()
{
    if (onTab(ManagementOfficerSection::documents) && m_item->officerIdentity)
        editOfficerIdentity(*m_item->officerIdentity);
}

// Checks only the tab, the identity and the range before the cast; replaceOfficerPhoto rejects a
// side without a revision.
void ManagementDetailState::replaceIdentitySide(int side)
{
    if (onTab(ManagementOfficerSection::documents) && m_item->officerIdentity && (side == 0 || side == 1))
        replaceOfficerPhoto(*m_item->officerIdentity, ManagementIdentitySide(side));
}

} // namespace vudar
