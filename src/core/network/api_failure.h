#pragma once

#include "runtime/errors.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QNetworkReply>
#include <QString>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>

namespace vudar {

struct HttpError;

// Machine codes that the client itself gives its failures; the session layer reacts to them.
struct ApiFailureCode {
    static constexpr QLatin1StringView backendProfileMismatch{"backend_profile_mismatch"};
    static constexpr QLatin1StringView principalChanged{"principal_changed"};
    static constexpr QLatin1StringView accessScopeChanged{"access_scope_changed"};
    static constexpr QLatin1StringView secureStorageUnavailable{"secure_storage_unavailable"};
    static constexpr QLatin1StringView invalidResponse{"invalid_response"};
    static constexpr QLatin1StringView authRefreshUnavailable{"auth_refresh_unavailable"};
    static constexpr QLatin1StringView workerCccdDuplicate{"worker_cccd_duplicate"};
};

// The failure of a backend operation: a Vietnamese message ready for display, plus what the
// screens and the session layer decide on. Its text form is the message alone.
//
// The specialised kinds below add no data of their own beyond what this class holds, so a copy
// taken as a plain ApiFailure (a catch by value, a carried failure) keeps its kind() and flags;
// rethrow() throws it again as its own C++ type.
class ApiFailure : public rt::Exception {
public:
    enum class Kind {
        plain,
        queuedSend,
        directorAttendanceRegistrationConflict,
        attendanceSettingsWriteUnverified,
        branchKpiWriteUnverified,
        managementCustomerSaveUnverified,
        managementCustomerStatusUnverified,
        managementDeletionUnverified,
        managementLegalStatusUnverified,
        managementOfficerFinanceUnverified,
        managementOfficerStatusUnverified,
        managementSupportCloseUnverified,
        managementSupportEditUnverified,
        managementWorkerIdentityUploadUnverified,
    };

    // Lets a kind adopt a copy of its own base; only ApiFailure can make one.
    class Passkey {
        friend class ApiFailure;
        Passkey() = default;
    };

    explicit ApiFailure(QString message, std::optional<int> statusCode = std::nullopt,
                        std::optional<QString> code = std::nullopt, std::optional<qint64> workerId = std::nullopt);

    Kind kind() const { return m_kind; }
    template <class T>
    bool is() const
    {
        return m_kind == T::staticKind;
    }
    // The failure as its kind T, when it is one (also after it was copied as a plain ApiFailure).
    template <class T>
    std::optional<T> as() const
    {
        if (!is<T>())
            return std::nullopt;
        return T(*this, Passkey());
    }

    std::optional<int> statusCode() const { return m_statusCode; }
    const std::optional<QString> &code() const { return m_code; }
    // Only with code "worker_cccd_duplicate": the worker that already holds the identity number.
    std::optional<qint64> workerId() const { return m_workerId; }

    // A transient failure: the stored sign-in stays valid and the operation may be repeated.
    bool isRecoverable() const;
    // A write that may have been stored although no answer says so (its request left, and the
    // connection ended before a whole answer); nothing sends it again by itself.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    static bool isRecoverableCode(const QString &code);

    QString toString() const { return message(); }

    // Throws a copy of this failure as its own kind, so `catch (const QueuedSendFailure &)` still works.
    [[noreturn]] void rethrow() const;
    // A shared copy of its own kind, for carrying the failure across an error of the HTTP client.
    std::shared_ptr<const ApiFailure> clone() const;

    // The failure for an error of the HTTP client: a carried ApiFailure unchanged, else the answer's
    // "message"/"error", status and "code".
    static ApiFailure fromTransport(const HttpError &error);
    // Whether the error carries a failure with a recoverable code.
    static bool recoverableTransport(const HttpError &error);

    // The REST client's own failures.
    static ApiFailure backendProfileMismatchPath();    // the address is outside the allow-list
    static ApiFailure backendProfileMismatchSession(); // the stored session is another profile's
    static ApiFailure principalChangedBeforeSend();    // another session than the request requires
    static ApiFailure principalChangedAnswer();        // the answer belongs to an earlier session
    static ApiFailure principalChanged();              // no matching session at all
    static ApiFailure accessScopeChanged();            // the company role changed (status 403)
    static ApiFailure secureStorageUnavailable();
    static ApiFailure invalidResponse(); // neither a map nor a list, or "ok" false
    static ApiFailure invalidList();     // no list of records where one is required
    static ApiFailure authRefreshUnavailable();

protected:
    ApiFailure(Kind kind, QString message, std::optional<int> statusCode = std::nullopt,
               std::optional<QString> code = std::nullopt);

    // Held here so that they survive a copy as a plain ApiFailure.
    bool m_outcomeUnknown = false;
    bool m_willRetry = false;

private:
    Kind m_kind = Kind::plain;
    std::optional<int> m_statusCode;
    std::optional<QString> m_code;
    std::optional<qint64> m_workerId;
};

// An error of the HTTP client, as the client's steps see it.
struct HttpError {
    // The reply's error; with an answer it names the class of the status (ContentNotFoundError for 404 …).
    QNetworkReply::NetworkError networkError = QNetworkReply::UnknownNetworkError;
    // No answer within the client's time limit.
    bool timedOut = false;
    // The answer's body passed the request's size limit and the transfer was cut off.
    bool tooLarge = false;
    // A write whose request left without a whole answer coming back: the server may have acted on it.
    bool outcomeUnknown = false;
    // The answer's HTTP status; absent without an answer.
    std::optional<int> status;
    // The decoded answer body; absent without an answer or when it is not JSON.
    std::optional<boost::json::value> body;
    // A failure raised inside the client's own steps, handed on unchanged.
    std::shared_ptr<const ApiFailure> failure;

    bool hasAnswer() const { return status.has_value(); }

    // From a finished reply and the bytes read from it.
    static HttpError fromReply(const QNetworkReply &reply, const QByteArray &body);
    static HttpError timeout();
    static HttpError carrying(const ApiFailure &failure);
};

// A send that was not confirmed but whose item stays safely in the outbox.
class QueuedSendFailure : public ApiFailure {
public:
    static constexpr Kind staticKind = Kind::queuedSend;

    // "Chưa thể xác nhận đồng bộ. Nội dung đã được lưu an toàn."
    static QString unconfirmedMessage();

    // After a failure that is not an HTTP client error: the fixed message, no status or code.
    QueuedSendFailure(bool outcomeUnknown, bool willRetry);
    // After an HTTP client error: its message, status and code.
    QueuedSendFailure(const ApiFailure &cause, bool outcomeUnknown, bool willRetry);
    QueuedSendFailure(const ApiFailure &adopted, Passkey) : ApiFailure(adopted) {}

    // The entry stays queued and is sent again automatically.
    bool willRetry() const { return m_willRetry; }
    bool retryScheduled() const { return m_willRetry; }
};

// The ERP refused a director's attendance-push device registration (status 409).
class DirectorAttendanceRegistrationConflict : public ApiFailure {
public:
    static constexpr Kind staticKind = Kind::directorAttendanceRegistrationConflict;
    DirectorAttendanceRegistrationConflict();
    DirectorAttendanceRegistrationConflict(const ApiFailure &adopted, Passkey) : ApiFailure(adopted) {}
};

// An attendance settings write that the ERP's reply does not confirm.
class AttendanceSettingsWriteUnverified : public ApiFailure {
public:
    static constexpr Kind staticKind = Kind::attendanceSettingsWriteUnverified;
    enum class Unconfirmed {
        office,          // a sent GPS area is missing from the reply
        scheduleOrRoles, // weekdays, shifts or notified roles differ
        officeAction,    // an area action is not reflected
        daysOff,
    };
    explicit AttendanceSettingsWriteUnverified(Unconfirmed what);
    AttendanceSettingsWriteUnverified(const ApiFailure &adopted, Passkey) : ApiFailure(adopted) {}
};

// The fixed message of a kind that carries nothing else.
QString fixedFailureMessage(ApiFailure::Kind kind);

// Kinds that are nothing but their fixed message: screens recognise them and reload instead of
// trusting their local state.
template <ApiFailure::Kind K>
class FixedMessageFailure : public ApiFailure {
public:
    static constexpr Kind staticKind = K;
    FixedMessageFailure() : ApiFailure(K, fixedFailureMessage(K)) {}
    FixedMessageFailure(const ApiFailure &adopted, Passkey) : ApiFailure(adopted) {}
};

// A branch KPI target write that the answer does not confirm.
class BranchKpiWriteUnverified : public FixedMessageFailure<ApiFailure::Kind::branchKpiWriteUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// A customer save that the ERP does not confirm.
class ManagementCustomerSaveUnverified : public FixedMessageFailure<ApiFailure::Kind::managementCustomerSaveUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// A customer status change that the ERP does not confirm.
class ManagementCustomerStatusUnverified : public FixedMessageFailure<ApiFailure::Kind::managementCustomerStatusUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// A management deletion that the ERP does not confirm.
class ManagementDeletionUnverified : public FixedMessageFailure<ApiFailure::Kind::managementDeletionUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// A legal-entity status change that the ERP does not confirm.
class ManagementLegalStatusUnverified : public FixedMessageFailure<ApiFailure::Kind::managementLegalStatusUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// An officer's financial profile save that the ERP does not confirm.
class ManagementOfficerFinanceUnverified : public FixedMessageFailure<ApiFailure::Kind::managementOfficerFinanceUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// An officer status change that the ERP does not confirm.
class ManagementOfficerStatusUnverified : public FixedMessageFailure<ApiFailure::Kind::managementOfficerStatusUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// Closing a support request that the ERP does not confirm.
class ManagementSupportCloseUnverified : public FixedMessageFailure<ApiFailure::Kind::managementSupportCloseUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// A support request change that the ERP does not confirm.
class ManagementSupportEditUnverified : public FixedMessageFailure<ApiFailure::Kind::managementSupportEditUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

// An identity-card photo upload that the ERP does not confirm.
class ManagementWorkerIdentityUploadUnverified : public FixedMessageFailure<ApiFailure::Kind::managementWorkerIdentityUploadUnverified> {
public:
    using FixedMessageFailure::FixedMessageFailure;
};

} // namespace vudar
