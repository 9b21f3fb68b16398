/*
 * Opens the detail page of one branch conversation from any object that has a navigator. The scope
 * given by the caller is compared with the live one first, then handed to the page as a plain map
 * together with the container.
 */
#include "core/branch_crm/branch_crm_dashboard.h"

#include "core/branch_crm/branch_crm_variant.h"
#include "runtime/navigator.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVariant>

namespace vudar {

QUrl branchCrmConversationPage()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Inbox/BranchCrmConversationDetail.qml"));
}

QCoro::Task<> openBranchCrmConversation(QObject *context, rt::ContainerHandle *container, BranchCrmScope scope,
                                        QString conversationId, std::optional<QString> expectedLeadId)
{
    // One to 18 digits without a leading zero, so a matching id is positive and fits a qint64:
    // "42" passes, "0", "042" and "4a" do not.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,17}")));
    QPointer<rt::Navigator> navigator = rt::Navigator::of(context);
    if (!navigator || !container || !idPattern.match(conversationId).hasMatch())
        co_return;
    // A plain read, since this is a single check at the time of the call and nothing is to be
    // rebuilt later.
    if (container->container().read(branchCrmScopeProvider) != std::optional<BranchCrmScope>(scope))
        co_return;
    QVariantMap properties{
        {QStringLiteral("container"), QVariant::fromValue(container)},
        {QStringLiteral("scope"), branchCrmScopeToVariant(scope)},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("section"), QStringLiteral("inbox")},
        {QStringLiteral("expectedLeadId"), expectedLeadId.value_or(QString())},
    };
    // Conversation 42 gets the route name "branch-crm/42".
    co_await navigator->push(rt::Route::page(branchCrmConversationPage(), std::move(properties),
                                             QStringLiteral("branch-crm/") + conversationId));
}

} // namespace vudar
