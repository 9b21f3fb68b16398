/*
 * Declares the object the staff analytics page binds to: properties for what is shown and
 * invokable methods for the reader's choices. The list models are members handed out by pointer,
 * which is why their properties are constant while their rows change through the models' own
 * signals. The other changing properties share the one changed() signal. A choice either rebuilds
 * against the server's report or rearranges the report already held.
 */
#pragma once

// The staff analytics page: how each employee handled customer conversations over 7, 30 or 90
// days, narrowed on the server by fanpage, lead source and employee, searched and sorted locally.
// Without a scope it reads the user's own report; with a branch CRM scope the branch's, and only
// while that scope is still the live one.

#include "core/branch_crm/branch_crm_scope.h"
#include "core/providers/feed_providers.h"
#include "features/dashboard/cards/dashboard_card_state.h"
#include "features/dashboard/staff/staff_analytics.h"

#include <QCoroTask>
#include <QVariant>

#include <optional>

namespace vudar {

class StaffAnalyticsState : public DashboardCardState {
    Q_OBJECT
    QML_ELEMENT
    // A map of branchId, generation and principal; none for the unscoped report.
    Q_PROPERTY(QVariant scope READ scopeValue WRITE setScopeValue NOTIFY changed)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(int period READ period NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    Q_PROPERTY(int sortIndex READ sortIndex NOTIFY changed)
    Q_PROPERTY(QString channel READ channel NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString user READ user NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    Q_PROPERTY(vudar::LabelValueModel *channels READ channels CONSTANT)
    Q_PROPERTY(vudar::LabelValueModel *sources READ sources CONSTANT)
    Q_PROPERTY(vudar::LabelValueModel *users READ users CONSTANT)
    Q_PROPERTY(vudar::LabelValueModel *summary READ summary CONSTANT)
    Q_PROPERTY(vudar::StaffEmployeeModel *employees READ employees CONSTANT)
    Q_PROPERTY(int expanded READ expanded NOTIFY changed)
    Q_PROPERTY(vudar::LabelValueModel *figures READ figures CONSTANT)
    Q_PROPERTY(vudar::StaffAttentionModel *attention READ attention CONSTANT)
    Q_PROPERTY(QString opening READ opening NOTIFY changed)

public:
    // Loading also stands for a report that may not be read, so allowed has to be consulted to
    // tell the two apart.
    enum class Body { Loading, Failed, Ready };
    Q_ENUM(Body)

    using DashboardCardState::DashboardCardState;

    QVariant scopeValue() const;
    void setScopeValue(const QVariant &value);
    bool allowed() const { return m_allowed; }
    Body body() const { return m_body; }
    QVariant error() const { return m_error; }
    int period() const { return m_period; }
    QString title() const { return QStringLiteral("Hiệu suất %1 ngày").arg(m_period); }
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QString sortKey() const { return m_sortKey; }
    QStringList sortLabels() const;
    // The position of the key in the menu, matching what chooseSort() takes; -1 if the key were
    // not among them.
    int sortIndex() const { return int(staffSortKeys().indexOf(m_sortKey)); }
    // No filter reads as empty text, the value of the first row in the choices, so looking it up
    // selects the row for all.
    QString channel() const { return m_filters.channelId.value_or(QString()); }
    QString source() const { return m_filters.source.value_or(QString()); }
    QString user() const { return m_filters.userId.value_or(QString()); }
    // Period, search and sort do not count as filters, and clearFilters() leaves them as they are.
    bool filtered() const { return m_filters.channelId || m_filters.source || m_filters.userId; }
    LabelValueModel *channels() { return &m_channels; }
    LabelValueModel *sources() { return &m_sources; }
    LabelValueModel *users() { return &m_users; }
    LabelValueModel *summary() { return &m_summary; }
    StaffEmployeeModel *employees() { return &m_employees; }
    // Kept by the employee model alone; toggle() emits changed() so that this property follows it.
    int expanded() const { return m_employees.expanded(); }
    LabelValueModel *figures() { return &m_figures; }
    StaffAttentionModel *attention() { return &m_attention; }
    QString opening() const { return m_opening; }
    const StaffAnalyticsKey &filters() const { return m_filters; }

    // 7, 30 or 90 days.
    Q_INVOKABLE void choosePeriod(int days);
    Q_INVOKABLE void chooseSort(int index);
    // The empty value clears that filter.
    Q_INVOKABLE void chooseChannel(const QString &value);
    Q_INVOKABLE void chooseSource(const QString &value);
    Q_INVOKABLE void chooseUser(const QString &value);
    Q_INVOKABLE void clearFilters();
    // Invalidates only the report of the current period, filters and scope, and does nothing while
    // reading is not allowed.
    Q_INVOKABLE void refresh();
    // Expands a row of the list, or folds it when it is the expanded one.
    Q_INVOKABLE void toggle(int row);
    // Without a scope, further calls are ignored until the chat opened by the first one closes.
    Q_INVOKABLE void openConversation(const QString &conversationId);

protected:
    void rebuild(rt::ProviderWatcher &w) override;

private:
    // The report must not be null, as it is dereferenced for the choices and the chips.
    void showReport(const StaffReportPtr &report);
    // Applies search and sort to the held report and closes any open card; with no report yet it
    // lists nobody.
    void relist();
    void setFilter(std::optional<QString> StaffAnalyticsKey::*field, const QString &value);
    static QCoro::Task<> openNow(QPointer<StaffAnalyticsState> self, QString conversationId);

    // Empty for the user's own report.
    std::optional<BranchCrmScope> m_scope;
    bool m_allowed = false;
    Body m_body = Body::Loading;
    // An invalid value when there is no failure.
    QVariant m_error;
    int m_period = 30;
    QString m_search;
    QString m_sortKey = QStringLiteral("replies");
    // Its days are not read from here: the key sent is a copy whose days come from m_period.
    StaffAnalyticsKey m_filters;
    // Null until the first report arrives. It is replaced as a whole, never edited, since the
    // employee model shares it.
    StaffReportPtr m_report;
    LabelValueModel m_channels;
    LabelValueModel m_sources;
    LabelValueModel m_users;
    LabelValueModel m_summary;
    StaffEmployeeModel m_employees;
    LabelValueModel m_figures;
    StaffAttentionModel m_attention;
    // The conversation being opened without a scope, empty for none; it also serves as the guard
    // against opening a second one.
    QString m_opening;
};

} // namespace vudar
