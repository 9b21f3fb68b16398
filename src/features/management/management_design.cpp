/*
 * Holds the fixed looks and wording of the management modules and decides how a failure is
 * presented. The error functions reduce an exception or a QML value to a PanelError and pass it
 * through one managementErrorView, so C++ and QML callers get the same lock and offline decisions.
 * Nothing here keeps state.
 */
#include "features/management/management_design.h"

#include "core/network/api_failure.h"

namespace vudar {

ManagementModuleDesign managementDesign(ManagementModule module)
{
    // There is no default case, which lets a compiler warn when a new module is not handled here.
    // A value outside the enum falls through to the empty design below. Colours are written as
    // 0xAARRGGBB, so the leading FF makes each accent opaque.
    switch (module) {
    case ManagementModule::officers:
        return {QStringLiteral("Nhân sự 360°"), QStringLiteral("Nhân viên · Quyền · Hồ sơ"), QStringLiteral("groups_2"),
                QColor::fromRgba(0xFF468AE8)};
    case ManagementModule::companies:
        return {QStringLiteral("Khách hàng"), QStringLiteral("Nhà máy · Hợp tác · Liên hệ"), QStringLiteral("apartment"),
                QColor::fromRgba(0xFF05A783)};
    case ManagementModule::legalEntities:
        return {QStringLiteral("Pháp nhân"), QStringLiteral("Thông tin · Giấy tờ"), QStringLiteral("account_balance"),
                QColor::fromRgba(0xFF9063DC)};
    case ManagementModule::contracts:
        return {QStringLiteral("Hợp đồng ERP"), QStringLiteral("Khách hàng · Hiệu lực"), QStringLiteral("request_quote"),
                QColor::fromRgba(0xFF526CC2)};
    // Appendices share the accent of contracts; only texts and icon set them apart.
    case ManagementModule::contractAppendices:
        return {QStringLiteral("Phụ lục hợp đồng"), QStringLiteral("Hợp đồng gốc · Hiệu lực"), QStringLiteral("library_books"),
                QColor::fromRgba(0xFF526CC2)};
    case ManagementModule::support:
        return {QStringLiteral("Hỗ trợ"), QStringLiteral("Yêu cầu · Theo dõi · Xử lý"), QStringLiteral("support_agent"),
                QColor::fromRgba(0xFFDE913F)};
    case ManagementModule::workers:
        return {QStringLiteral("Lao động 360°"), QStringLiteral("Hồ sơ · Nhà máy · Người tuyển"), QStringLiteral("badge"),
                QColor::fromRgba(0xFF278E9E)};
    case ManagementModule::documentLibrary:
        return {QStringLiteral("Kho tài liệu"), QStringLiteral("Tìm tài liệu · Lịch sử phiên bản"), QStringLiteral("folder_copy"),
                QColor::fromRgba(0xFF5469C4)};
    }
    return {};
}

QString recordNoun(ManagementModule module)
{
    switch (module) {
    case ManagementModule::officers:
        return QStringLiteral("hồ sơ nhân sự");
    case ManagementModule::companies:
        return QStringLiteral("khách hàng");
    case ManagementModule::legalEntities:
        return QStringLiteral("pháp nhân");
    case ManagementModule::contracts:
        return QStringLiteral("hợp đồng");
    case ManagementModule::contractAppendices:
        return QStringLiteral("phụ lục hợp đồng");
    case ManagementModule::support:
        return QStringLiteral("yêu cầu hỗ trợ");
    case ManagementModule::workers:
        return QStringLiteral("hồ sơ lao động");
    case ManagementModule::documentLibrary:
        return QStringLiteral("tài liệu");
    }
    return {};
}

QString managementStatusLabel(const QString &status, const QList<ManagementChoice> &options)
{
    for (const ManagementChoice &option : options) {
        if (option.value == status)
            return option.label;
    }
    // A status that no option knows stays visible as its raw value instead of turning blank.
    return status;
}

QString managementStaffStatusLabel(const QString &label)
{
    // Both forms have to be caught: the Vietnamese label, and the raw key that
    // managementStatusLabel returns when no option matches it.
    if (label == u"Chưa phân loại" || label == u"unclassified")
        return QStringLiteral("Chưa cập nhật trạng thái");
    return label;
}

bool isManagementRecordModule(ManagementModule module)
{
    return module != ManagementModule::workers && module != ManagementModule::documentLibrary;
}

std::optional<ManagementModule> managementModuleFromInt(int value)
{
    // The range check relies on officers being the first enumerator and documentLibrary the last.
    // A module added outside these two would be refused until the bounds are moved.
    if (value < int(ManagementModule::officers) || value > int(ManagementModule::documentLibrary))
        return std::nullopt;
    return ManagementModule(value);
}

ManagementErrorView managementErrorView(const widgets::PanelError &error, bool offline)
{
    // The refusal is tested before the connection, so a 403 stays locked even when offline is
    // true. A 500 received with offline true is replaced by the offline notice, and with offline
    // false it is passed on unchanged.
    if (error.apiFailure && error.statusCode == 403)
        return {true, error};
    if (offline)
        return {false, widgets::PanelError{QStringLiteral("Đang ngoại tuyến. Hãy kết nối mạng để tải dữ liệu."), std::nullopt, true}};
    return {false, error};
}

ManagementErrorView managementErrorView(const std::exception_ptr &error, bool offline)
{
    return managementErrorView(widgets::PanelError::from(error), offline);
}

namespace {

// The metatype is tested first so that a wrapped PanelError keeps its status code, which the lock
// decision needs. An invalid or null value means there is no error. Anything else is reduced to
// its text with no status, so it can never lock the view.
std::optional<widgets::PanelError> panelErrorOf(const QVariant &error)
{
    if (error.metaType() == QMetaType::fromType<widgets::PanelError>())
        return error.value<widgets::PanelError>();
    if (!error.isValid() || error.isNull())
        return std::nullopt;
    return widgets::PanelError{widgets::Panels::errorText(error), std::nullopt, false};
}

} // namespace

bool ManagementViews::errorLocked(const QVariant &error)
{
    const std::optional<widgets::PanelError> e = panelErrorOf(error);
    // Passing false for offline is enough, because the lock depends only on the failure and its
    // status.
    return e && managementErrorView(*e, false).locked;
}

QVariant ManagementViews::shownError(const QVariant &error, bool offline)
{
    const std::optional<widgets::PanelError> e = panelErrorOf(error);
    // An absent error is handed back as it came, so being offline does not by itself produce a
    // notice.
    if (!e)
        return error;
    return managementErrorView(*e, offline).error.toVariant();
}

} // namespace vudar
