#include "features/notifications/notification_sources.h"

#include "core/attendance/attendance_request.h"
#include "core/branch_crm/branch_crm_dashboard.h"
#include "core/providers/session_providers.h"
#include "core/providers/startup_providers.h"

#include <boost/json/object.hpp>

namespace vudar {

namespace {

QCoro::Task<> markEventRead(std::shared_ptr<ApiClient> client, AppConfig config, AuthSessionPtr session, QString eventId)
{
    boost::json::object body{{"event_id", eventId.toStdString()}};
    // Built before the wait: GCC 12 miscompiles string literals inside a co_await expression.
    const QString path = QStringLiteral("/smart/notifications/read");
    co_await attendanceRequest(std::move(client), std::move(config), path, std::move(session), std::move(body));
}

} // namespace

AttendanceEventMarker build::attendanceEventMarker(rt::Ref &ref)
{
    // The client and configuration of the moment of marking: a new principal gets its own.
    rt::ProviderContainer *container = &ref.container();
    return [container](AuthSessionPtr session, QString eventId) {
        return markEventRead(container->read(apiClientProvider), container->read(appConfigProvider), std::move(session),
                             std::move(eventId));
    };
}

BranchCrmConversationOpener build::branchCrmConversationOpener(rt::Ref &)
{
    return [](QObject *context, rt::ContainerHandle *container, BranchCrmScope scope, QString conversationId) {
        return openBranchCrmConversation(context, container, std::move(scope), std::move(conversationId));
    };
}

} // namespace vudar
