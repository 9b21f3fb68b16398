/*
 * Checks how a failed request becomes the ApiFailure a caller sees, with its text, code, status,
 * worker id and kind. HttpError is the middle step: HttpError::fromReply fills it from a finished
 * reply and ApiFailure::fromTransport turns it into a failure. An HttpError can also carry a
 * failure the client made itself, which then wins over any answer it holds. Both steps are fed by
 * hand, through answer() and FinishedReply, so no server is needed. A slot whose name ends in
 * _data fills the table for the slot named without that ending, and Qt Test runs it first.
 */
#include "core/network/api_failure.h"

#include <QNetworkReply>
#include <QtTest>
#include <boost/json/parse.hpp>

#include <functional>

using namespace vudar;

namespace {

// The text for an error with no answer, or with a body that is absent or not a JSON map.
const QString retryLater = QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");

// Builds the error of a request that the server did answer: networkError stays NoError, so the
// result of fromTransport can come only from status and body. A null json leaves body unset, which
// is not the same as a parsed JSON null. Text that is not JSON makes parse throw.
HttpError answer(int status, const char *json)
{
    HttpError error;
    error.networkError = QNetworkReply::NoError;
    error.status = status;
    if (json)
        error.body = boost::json::parse(json);
    return error;
}

// A finished reply with what a transport error leaves on it.
class FinishedReply : public QNetworkReply {
public:
    // The setters used here are protected in QNetworkReply, so making a finished reply without a
    // network manager takes a subclass. Without a status the attribute stays unset, which is how
    // Qt shows that no HTTP answer came.
    FinishedReply(std::optional<int> status, NetworkError error)
    {
        if (status)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, *status);
        setError(error, QStringLiteral("test"));
        setFinished(true);
    }
    // Pure virtual in the base, so it has to exist; there is no transfer to stop.
    void abort() override {}

protected:
    // -1 tells that there is nothing to read. The tests hand the body bytes to fromReply as a
    // separate argument.
    qint64 readData(char *, qint64) override { return -1; }
};

// One failure that the client makes without a server answer. code is a plain string because each
// row has one; status is optional because only the access scope row sets it, to 403.
struct ClientFailure {
    const char *name;
    // Kept as a callable so that the factory runs inside the test of its own row, not while the
    // table is being built.
    std::function<ApiFailure()> make;
    QString message;
    QString code;
    std::optional<int> status;
};

// The list is built on first use and then shared, so an index that clientFailures_data() writes
// into a row points to the same entry in clientFailures().
const QList<ClientFailure> &clientFailureTable()
{
    static const QList<ClientFailure> list{
        {"path mismatch", &ApiFailure::backendProfileMismatchPath, "Đường dẫn không thuộc tài khoản đang chọn.", "backend_profile_mismatch", {}},
        {"session mismatch", &ApiFailure::backendProfileMismatchSession, "Phiên không thuộc tài khoản đang chọn.", "backend_profile_mismatch", {}},
        {"changed before send", &ApiFailure::principalChangedBeforeSend, "Tài khoản đã thay đổi; thao tác cũ được giữ lại.", "principal_changed", {}},
        {"changed before answer", &ApiFailure::principalChangedAnswer, "Tài khoản đã thay đổi; không nhận dữ liệu của phiên cũ.", "principal_changed", {}},
        {"changed", &ApiFailure::principalChanged, "Tài khoản đã thay đổi.", "principal_changed", {}},
        {"access scope", &ApiFailure::accessScopeChanged, "Quyền tài khoản đã thay đổi. Hãy mở lại chức năng.", "access_scope_changed", 403},
        {"secure storage", &ApiFailure::secureStorageUnavailable, "Chưa thể mở phiên bảo mật. Hãy mở khóa thiết bị và thử lại.", "secure_storage_unavailable", {}},
        {"invalid response", &ApiFailure::invalidResponse, "Máy chủ trả về dữ liệu không hợp lệ. Hãy thử lại.", "invalid_response", {}},
        {"invalid list", &ApiFailure::invalidList, "Chưa tải được danh sách. Dữ liệu máy chủ không hợp lệ; hãy thử lại.", "invalid_response", {}},
        {"refresh unavailable", &ApiFailure::authRefreshUnavailable, "Chưa thể xác thực lại phiên. Dữ liệu đăng nhập vẫn được giữ; hãy thử lại khi kết nối ổn định.", "auth_refresh_unavailable", {}},
    };
    return list;
}

} // namespace

class ApiFailureTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order in which a text is chosen: "message", then "error", then a fixed
    // text. The columns hold plain values, and fromTransport() turns an empty code or a zero
    // worker id into nullopt before it compares.
    void fromTransport_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code"); // empty: none
        QTest::addColumn<qint64>("workerId"); // 0: none

        // A numeric code is kept as text: 17 becomes "17".
        QTest::newRow("message and numeric code") << 422 << QByteArray(R"({"message":"Số điện thoại không hợp lệ","code":17})")
                                                  << "Số điện thoại không hợp lệ" << "17" << 0LL;
        QTest::newRow("only error") << 500 << QByteArray(R"({"error":"Lỗi máy chủ"})") << "Lỗi máy chủ" << "" << 0LL;
        // A JSON null counts as missing, so the search goes on to "error" and yields "E".
        QTest::newRow("null message falls to error") << 500 << QByteArray(R"({"message":null,"error":"E"})") << "E" << "" << 0LL;
        QTest::newRow("numeric message") << 400 << QByteArray(R"({"message":5})") << "5" << "" << 0LL;
        // A map without either key gives the short text, while a body that is not a map gives
        // retryLater with its request to try again.
        QTest::newRow("empty map") << 500 << QByteArray("{}") << "Không thể kết nối máy chủ." << "" << 0LL;
        QTest::newRow("null code") << 400 << QByteArray(R"({"message":"m","code":null})") << "m" << "" << 0LL;
        QTest::newRow("list body") << 400 << QByteArray("[1]") << retryLater << "" << 0LL;
        // The inner quotes make this a valid JSON string. Without them parse would throw in
        // answer() and fromTransport would not be reached.
        QTest::newRow("text body") << 502 << QByteArray(R"("Bad gateway")") << retryLater << "" << 0LL;
        QTest::newRow("no body") << 503 << QByteArray() << retryLater << "" << 0LL;
        // worker_id is taken only together with the code worker_cccd_duplicate; the text "42" and
        // the number 42 both give 42.
        QTest::newRow("worker id as text") << 409 << QByteArray(R"({"code":"worker_cccd_duplicate","worker_id":"42","message":"Trùng CCCD"})")
                                           << "Trùng CCCD" << "worker_cccd_duplicate" << 42LL;
        QTest::newRow("worker id as number") << 409 << QByteArray(R"({"code":"worker_cccd_duplicate","worker_id":42})")
                                             << "Không thể kết nối máy chủ." << "worker_cccd_duplicate" << 42LL;
        // The whole text has to be decimal: "4x2" gives no id, not 4. The message and code are
        // still read.
        QTest::newRow("worker id not decimal") << 409 << QByteArray(R"({"code":"worker_cccd_duplicate","worker_id":"4x2"})")
                                               << "Không thể kết nối máy chủ." << "worker_cccd_duplicate" << 0LL;
        // A fraction is not cut down to 42; the id is left out.
        QTest::newRow("worker id real") << 409 << QByteArray(R"({"code":"worker_cccd_duplicate","worker_id":42.5})")
                                        << "Không thể kết nối máy chủ." << "worker_cccd_duplicate" << 0LL;
        // The id is well formed here, but the code is "conflict", so it is not taken.
        QTest::newRow("worker id with another code") << 409 << QByteArray(R"({"code":"conflict","worker_id":42})")
                                                     << "Không thể kết nối máy chủ." << "conflict" << 0LL;
    }

    void fromTransport()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(qint64, workerId);

        const ApiFailure failure = ApiFailure::fromTransport(answer(status, body.isEmpty() ? nullptr : body.constData()));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.toString(), message);
        // what() returns bytes, so this line proves that the accented text is held there as UTF-8.
        QCOMPARE(QString::fromUtf8(failure.what()), message);
        QCOMPARE(failure.statusCode(), std::optional(status));
        QCOMPARE(failure.code(), code.isEmpty() ? std::nullopt : std::optional(code));
        QCOMPARE(failure.workerId(), workerId ? std::optional(workerId) : std::nullopt);
        QCOMPARE(failure.kind(), ApiFailure::Kind::plain);
    }

    void fromTransportWithoutAnswer()
    {
        // Neither error has an HTTP status. The result must have no status at all, not 0, so that
        // a caller can tell an unanswered request from an answered one.
        for (const HttpError &error : {HttpError::timeout(), HttpError{QNetworkReply::ConnectionRefusedError}}) {
            const ApiFailure failure = ApiFailure::fromTransport(error);
            QCOMPARE(failure.message(), retryLater);
            QCOMPARE(failure.statusCode(), std::nullopt);
            QCOMPARE(failure.code(), std::nullopt);
        }
    }

    void carriedFailureIsReturnedUnchanged()
    {
        // The error gets a full 500 answer of its own, so that anything taken from it would show
        // below: the status must be nullopt, not 500, and the code must not be "x".
        HttpError error = answer(500, R"({"message":"server","code":"x"})");
        error.failure = ApiFailure::principalChangedAnswer().clone();
        const ApiFailure failure = ApiFailure::fromTransport(error);
        QCOMPARE(failure.message(), QStringLiteral("Tài khoản đã thay đổi; không nhận dữ liệu của phiên cũ."));
        QCOMPARE(failure.code(), QStringLiteral("principal_changed"));
        QCOMPARE(failure.statusCode(), std::nullopt);
    }

    void carriedKindSurvives()
    {
        // The flags are outcomeUnknown and then willRetry. The wrapped failure has worker id 7,
        // which the queued failure does not take over, while its message, status 503 and code
        // "busy" are kept.
        const QueuedSendFailure queued(ApiFailure(QStringLiteral("Quá tải"), 503, QStringLiteral("busy"), 7), false, true);
        // The variable is a plain ApiFailure, so its static type says nothing about the kind.
        // kind(), as<>() and rethrow() have to recover it from what the value holds.
        const ApiFailure carried = ApiFailure::fromTransport(HttpError::carrying(queued));

        QCOMPARE(carried.kind(), ApiFailure::Kind::queuedSend);
        const std::optional<QueuedSendFailure> again = carried.as<QueuedSendFailure>();
        QVERIFY(again);
        QVERIFY(!again->outcomeUnknown());
        QVERIFY(again->willRetry());
        QCOMPARE(again->statusCode(), 503);
        QCOMPARE(again->code(), QStringLiteral("busy"));
        QCOMPARE(again->workerId(), std::nullopt);
        QVERIFY(!carried.as<BranchKpiWriteUnverified>());

        // A correct rethrow() leaves through the return in the first handler. Another exception
        // type, or no exception at all, ends at QFAIL.
        try {
            carried.rethrow();
        } catch (const QueuedSendFailure &caught) {
            QCOMPARE(caught.message(), QStringLiteral("Quá tải"));
            QVERIFY(caught.willRetry());
            return;
        } catch (...) {
        }
        QFAIL("rethrow lost the kind");
    }

    void recoverable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("recoverable");
        // The code alone decides in these rows, and it has to match exactly: "invalid_response" is
        // recoverable, "INVALID_RESPONSE" is not.
        QTest::newRow("refresh unavailable") << "auth_refresh_unavailable" << true;
        QTest::newRow("secure storage") << "secure_storage_unavailable" << true;
        QTest::newRow("invalid response") << "invalid_response" << true;
        QTest::newRow("principal changed") << "principal_changed" << false;
        QTest::newRow("profile mismatch") << "backend_profile_mismatch" << false;
        QTest::newRow("upper case") << "INVALID_RESPONSE" << false;
        // QString() is null, which recoverable() turns into "no code". An empty but non-null
        // string would be passed on as a code.
        QTest::newRow("none") << QString() << false;
    }

    void recoverable()
    {
        QFETCH(QString, code);
        QFETCH(bool, recoverable);
        const ApiFailure failure(QStringLiteral("m"), std::nullopt,
                                 code.isNull() ? std::nullopt : std::optional(code));
        QCOMPARE(failure.isRecoverable(), recoverable);
        QCOMPARE(ApiFailure::recoverableTransport(HttpError::carrying(failure)), recoverable);
        // Only a failure the client carried counts; the same code in an answer does not.
        QVERIFY(!ApiFailure::recoverableTransport(answer(500, R"({"code":"invalid_response"})")));
    }

    void clientFailures_data()
    {
        // A row holds just the index, so ClientFailure with its std::function need not be known to
        // Qt's meta-type system.
        QTest::addColumn<int>("index");
        for (int i = 0; i < clientFailureTable().size(); ++i)
            QTest::newRow(clientFailureTable().at(i).name) << i;
    }

    void clientFailures()
    {
        QFETCH(int, index);
        const ClientFailure &expected = clientFailureTable().at(index);
        const ApiFailure failure = expected.make();
        QCOMPARE(failure.message(), expected.message);
        QCOMPARE(failure.code(), expected.code);
        QCOMPARE(failure.statusCode(), expected.status);
        // These failures share the plain kind, so a caller tells them apart by code and not by
        // type.
        QCOMPARE(failure.kind(), ApiFailure::Kind::plain);
    }

    void specialisedKinds()
    {
        // This kind has neither a status nor a code, so a handler can recognise it only by its
        // type.
        const BranchKpiWriteUnverified kpi;
        QCOMPARE(kpi.message(), QStringLiteral("ERP chưa xác nhận chỉ tiêu vừa lưu."));
        QCOMPARE(kpi.statusCode(), std::nullopt);
        QCOMPARE(kpi.code(), std::nullopt);
        QVERIFY(kpi.is<BranchKpiWriteUnverified>());
        QCOMPARE(ManagementWorkerIdentityUploadUnverified().message(),
                 QStringLiteral("ERP chưa xác nhận được ảnh CCCD đã lưu. Hãy mở lại hồ sơ để kiểm tra trước khi gửi lại."));
        QCOMPARE(ManagementOfficerFinanceUnverified().message(), QStringLiteral("Chưa xác nhận được thông tin đã lưu. Hãy mở lại hồ sơ."));

        const DirectorAttendanceRegistrationConflict conflict;
        QCOMPARE(conflict.message(), QStringLiteral("ERP chưa thể đăng ký thiết bị này. Vui lòng kiểm tra và kết nối lại."));
        // The 409 comes from the type itself; no server answer is involved.
        QCOMPARE(conflict.statusCode(), 409);

        using U = AttendanceSettingsWriteUnverified::Unconfirmed;
        // One type covers several settings, and the enum value picks the text.
        QCOMPARE(AttendanceSettingsWriteUnverified(U::daysOff).message(),
                 QStringLiteral("ERP chưa xác nhận thay đổi ngày nghỉ. Hãy tải lại cấu hình."));
        QCOMPARE(AttendanceSettingsWriteUnverified(U::office).message(),
                 QStringLiteral("ERP chưa xác nhận khu vực GPS vừa lưu. Hãy kiểm tra lại cấu hình."));

        // Every kind is caught as an ApiFailure where one is expected.
        try {
            throw ManagementDeletionUnverified();
        } catch (const ApiFailure &failure) {
            // The kind tag and the real C++ type must agree. Catching by reference is what keeps
            // the thrown object whole for the dynamic_cast.
            QCOMPARE(failure.kind(), ApiFailure::Kind::managementDeletionUnverified);
            QVERIFY(dynamic_cast<const ManagementDeletionUnverified *>(&failure));
            QCOMPARE(failure.toString(), QStringLiteral("ERP chưa xác nhận kết quả. Đang tải lại hồ sơ."));
        }
    }

    void queuedSendFailure()
    {
        // Without a failure to wrap, the text is fixed and there is no status.
        const QueuedSendFailure local(true, false);
        QCOMPARE(local.message(), QStringLiteral("Chưa thể xác nhận đồng bộ. Nội dung đã được lưu an toàn."));
        QCOMPARE(local.statusCode(), std::nullopt);
        QVERIFY(local.outcomeUnknown());
        QVERIFY(!local.willRetry());

        // With a wrapped failure its text, status and code replace the fixed ones. The flags still
        // come from the arguments: a 429 does not set willRetry.
        const QueuedSendFailure server(ApiFailure::fromTransport(answer(429, R"({"message":"Chậm lại","code":"rate"})")), false, false);
        QCOMPARE(server.message(), QStringLiteral("Chậm lại"));
        QCOMPARE(server.statusCode(), 429);
        QCOMPARE(server.code(), QStringLiteral("rate"));
        QVERIFY(!server.outcomeUnknown());
        QVERIFY(!server.willRetry());
    }

    void fromReply_data()
    {
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<int>("networkError");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("JSON error answer") << 404 << int(QNetworkReply::ContentNotFoundError) << QByteArray(R"({"message":"x"})") << true;
        // Bytes that are not JSON leave the body unset but keep the 502, so a parse error must not
        // escape from fromReply.
        QTest::newRow("HTML error answer") << 502 << int(QNetworkReply::UnknownServerError) << QByteArray("<html>") << false;
        QTest::newRow("empty answer") << 500 << int(QNetworkReply::InternalServerError) << QByteArray() << false;
        // "{}" is valid JSON, yet it is not decoded, because without a status there was no HTTP
        // answer it could belong to.
        QTest::newRow("no answer") << 0 << int(QNetworkReply::ConnectionRefusedError) << QByteArray("{}") << false;
        QTest::newRow("timed out") << 0 << int(QNetworkReply::TimeoutError) << QByteArray() << false;
    }

    void fromReply()
    {
        QFETCH(int, status);
        QFETCH(int, networkError);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        const auto error = QNetworkReply::NetworkError(networkError);
        const FinishedReply reply(status ? std::optional(status) : std::nullopt, error);
        const HttpError http = HttpError::fromReply(reply, bytes);
        QCOMPARE(http.status, status ? std::optional(status) : std::nullopt);
        QCOMPARE(http.networkError, error);
        // A missing status is not enough for timedOut: the refused connection has none either and
        // must give false.
        QCOMPARE(http.timedOut, error == QNetworkReply::TimeoutError);
        QCOMPARE(http.body.has_value(), decoded);
        QVERIFY(!http.failure);
    }
};

QTEST_GUILESS_MAIN(ApiFailureTest)
#include "api_failure_test.moc"
