#pragma once

// The per-endpoint rules of the REST client's requests: which endpoints carry the branch bell,
// which may keep the officer offboard receipt in the ERP feature header, and which run a check of
// their caller's just before they leave. One table names the endpoints; the request step and the
// session refresh ask it and otherwise stay generic.

#include "core/config/app_config.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vudar {

class RequestPolicy {
public:
    enum class Rule {
        // A branch director's bell requests on the company profile say so in a header.
        branchBell,
        // "officer-offboard-receipt-v1" may stay in the ERP feature header.
        offboardReceipt,
        // RequestOptions::beforeAttendanceCaptureDispatch runs just before the request leaves.
        attendanceCapture,
    };

    // Whether the endpoint of `method` (upper case) and `path` (the address path in full) falls
    // under `rule`.
    static bool applies(Rule rule, QStringView method, const QString &path);

    // Whether the company ERP accepts `address` for `method` with the branch-management feature:
    // the company profile, one of its origins, and an address its allow-list accepts.
    static bool branchManagementAt(const AppConfig &config, const QUrl &address, const QString &method);

    // "X-VUR-Desktop-Branch-Bell": "1" on a bell request of a branch director's session on the
    // company profile.
    static void addBranchBell(HttpHeaders &headers, const AppConfig &config, const AuthSession &session,
                              const QString &method, const QString &path);

    // The "X-VUR-ERP-Features" value to send for `address` and `method`, given the caller's
    // value: tokens trimmed and deduplicated; "branch-management-v1" exactly when the company ERP
    // accepts the address; "officer-offboard-receipt-v1" only on the endpoints of that rule. None
    // removes the header.
    static std::optional<QByteArray> erpFeatures(const AppConfig &config, const std::optional<QByteArray> &present,
                                                 const QUrl &address, const QString &method);
    // The header set to erpFeatures() of its present value, or removed.
    static void mergeErpFeatures(HttpHeaders &headers, const AppConfig &config, const QUrl &address,
                                 const QString &method);

    // Runs the caller's check of an attendance capture when this is one; an ApiFailure it throws
    // passes through as the request's failure.
    static void beforeDispatch(const RequestOptions &options, const QString &method, const QString &path);
};

} // namespace vudar
