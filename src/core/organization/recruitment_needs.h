#pragma once

// A customer company's recruitment needs as the ERP gives them, strictly checked against the
// company they were asked for.

#include <QList>
#include <QString>
#include <boost/json/value.hpp>

#include <optional>
#include <utility>

namespace vudar {

struct RecruitmentNeedField {
    QString key;
    QString label;
    int limit = 0;
    bool mandatory = false;
};
// In the order of the form and of the detail.
extern const QList<RecruitmentNeedField> recruitmentNeedFields;
// "Đang tuyển", "Tạm dừng", "Đã đủ người".
extern const QStringList recruitmentNeedStatuses;

struct ManagementRecruitmentNeed {
    qint64 id = 0;
    qint64 companyId = 0;
    // One entry per field of the catalogue, in its order; values as received.
    QList<std::pair<QString, QString>> fields;
    QString status;
    std::optional<qint64> quantity;
    QString expectedFingerprint;
    bool canEdit = false;
    bool canChangeStatus = false;
    bool operator==(const ManagementRecruitmentNeed &) const = default;

    QString field(const QString &key) const;
    // Throws "ERP trả về nhu cầu tuyển dụng không đúng hồ sơ.".
    static ManagementRecruitmentNeed fromApi(const boost::json::value &answer, qint64 companyId,
                                             std::optional<qint64> id = std::nullopt);
};

struct ManagementRecruitmentNeeds {
    static constexpr int limit = 20;
    QList<ManagementRecruitmentNeed> items;
    bool canCreate = false;
    bool hasMore = false;
    // Throws "ERP trả về danh sách nhu cầu tuyển dụng chưa hợp lệ." (or an item's own failure).
    static ManagementRecruitmentNeeds fromApi(const boost::json::value &answer, qint64 companyId, qint64 page);
};

} // namespace vudar
