#include "core/attendance/attendance_request.h"

#include "core/network/api_failure.h"

namespace vudar {

namespace json = boost::json;

QUrl attendanceUrl(const AppConfig &config, const QString &path)
{
    QUrl url = config.apiBaseUri();
    url.setPath(QStringLiteral("/api/erp-mobile/v1/attendance") + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<json::object> attendanceRequest(std::shared_ptr<ApiClient> client, AppConfig config, QString path,
                                            AuthSessionPtr session, std::optional<json::object> body,
                                            QueryItems query)
{
    if (config.profile() != BackendProfile::company || !client)
        throw ApiFailure(QStringLiteral("Chấm công chỉ có trên REZ Eroru."));
    QByteArray features = "attendance-pages-v1";
    if (path.startsWith(QStringLiteral("/smart/")))
        features += ",attendance-smart-v1";
    ApiRequest request;
    request.path = attendanceUrl(config, path).toString();
    request.options.headers.set("X-VUR-Client", "duv-idida");
    request.options.headers.set("X-VUR-ERP-Features", features);
    if (session) {
        request.options.expectedPrincipal = session->principalNamespace();
        request.options.expectedCredentialGeneration = session->credentialGeneration();
    }
    if (body) {
        request.method = "POST";
        request.body = json::value(std::move(*body));
    } else {
        request.query = std::move(query);
    }
    const ApiResponse response = co_await client->send(std::move(request));
    const json::object *answer = response.data.if_object();
    const json::value *ok = answer ? answer->if_contains("ok") : nullptr;
    const json::value *data = answer ? answer->if_contains("data") : nullptr;
    if (!ok || !ok->is_bool() || !ok->get_bool() || !data || !data->is_object())
        throw ApiFailure(QStringLiteral("Chưa đọc được dữ liệu chấm công."));
    co_return data->get_object();
}

} // namespace vudar
