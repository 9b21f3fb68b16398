// Helpers shared by the tests of the push payloads, presentation and actions.
#pragma once

#include "core/network/api_client_fixture.h"
#include "core/notifications/local_notifications.h"

#include <QString>
#include <boost/json/parse.hpp>

#include <optional>
#include <vector>

namespace vudar::testing {

// Parses a literal into a JSON object. Malformed text makes parse throw, and as_object throws when
// the top level is an array or a scalar, so a mistyped literal ends the test at this call.
inline boost::json::object object(const char *text)
{
    return boost::json::parse(text).as_object();
}

// An ownership or registration check that answers at once.
inline QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

// Device and generation are fixed, so two specs built here differ in nothing but the user and role
// passed in.
inline SessionSpec companySpec(const QString &user = QStringLiteral("42"), const QString &role = QStringLiteral("employee"))
{
    SessionSpec spec;
    spec.profile = BackendProfile::company;
    spec.user = user;
    spec.role = role;
    spec.device = QStringLiteral("3f2b8c1e-9d4a-4c7b-8e21-5a6f0d9c7b13");
    spec.generation = QStringLiteral("gen-1");
    return spec;
}

inline SessionSpec directorSpec(const QString &user = QStringLiteral("42"))
{
    return companySpec(user, QStringLiteral("branch_director"));
}

// The backend confirms task 5 of branch 7 for a branch task push.
inline void confirmBranchTask(FakeBackend &backend)
{
    // Both answers name branch 7. Change the number in one and the capability and the task no
    // longer agree on the branch.
    backend.on("GET", ClientFixture::api("/users/me/capabilities"),
               Response::json(boost::json::parse(
                   R"({"branch_internal_tasks":true,"branch_internal_task_push":true,"branch_internal_branch_id":7})")));
    backend.on("GET", ClientFixture::api("/internal/tasks/5"),
               Response::json(boost::json::parse(R"({"ok":true,"data":{"id":"5","branch_internal_branch_id":7}})")));
}

// A notification facility that keeps what it is asked to show.
class RecordingNotifications final : public LocalNotifications {
public:
    QCoro::Task<bool> initialize(LocalNotificationSettings settings, ResponseCallback onResponse) override
    {
        initializations.push_back(settings);
        // Kept so that a test can call it later with a response of its own.
        callback = std::move(onResponse);
        co_return startResult;
    }
    QCoro::Task<std::optional<NotificationResponse>> launchResponse() override
    {
        // The optional is built as a copy, so `launch` keeps its value and a second call gives the
        // same response.
        co_return std::optional<NotificationResponse>(launch);
    }
    QCoro::Task<void> show(LocalNotification notification) override
    {
        shown.push_back(std::move(notification));
        co_return;
    }
    QCoro::Task<void> cancel(int id) override
    {
        // Ids are kept in call order, repeats included, and `shown` is left as it is.
        cancelled.push_back(id);
        co_return;
    }

    // Set to false to make initialize() report failure; the settings and callback are recorded all
    // the same.
    bool startResult = true;
    std::optional<NotificationResponse> launch;
    std::vector<LocalNotificationSettings> initializations;
    ResponseCallback callback;
    std::vector<LocalNotification> shown;
    std::vector<int> cancelled;
};

} // namespace vudar::testing
