/*
 * Lets QML read the filters and ranking of a summary through properties, while C++ creates the
 * object and feeds it with show(). The properties that can change share the one signal changed(),
 * so a single show() refreshes them together. The option fields and the ranking model are members
 * reached by constant pointers: QML binds to them once, and they live as long as this object.
 */
#pragma once

#include "features/dashboard/kpi/kpi_reward_live.h"
#include "features/dashboard/kpi/kpi_reward_models.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vudar {

// The filters and the ranking of one reward summary, shared by the dashboard card and the
// screen: a choice here hands the new query to the holder.
class KpiRewardView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by a KPI reward view")
    Q_PROPERTY(int periodIndex READ periodIndex NOTIFY changed)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)
    Q_PROPERTY(QString dateRange READ dateRange NOTIFY changed)
    Q_PROPERTY(QString date READ date NOTIFY changed)
    Q_PROPERTY(QString pickerFirst READ pickerFirst NOTIFY changed)
    Q_PROPERTY(QString pickerLast READ pickerLast NOTIFY changed)
    Q_PROPERTY(QString pickerInitial READ pickerInitial NOTIFY changed)
    Q_PROPERTY(bool companyShown READ companyShown NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *companyField READ companyField CONSTANT)
    Q_PROPERTY(bool employeeShown READ employeeShown NOTIFY changed)
    Q_PROPERTY(vudar::KpiOptionFieldState *employeeField READ employeeField CONSTANT)
    Q_PROPERTY(vudar::KpiLineModel *ranking READ ranking CONSTANT)
    Q_PROPERTY(bool rankingEmpty READ rankingEmpty NOTIFY changed)
    Q_PROPERTY(bool compact READ compact CONSTANT)

public:
    using QueryChosen = std::function<void(KpiRewardQuery)>;
    // The choices call onQuery without testing it, so it must hold a callable; an empty
    // std::function would throw.
    KpiRewardView(bool compact, QueryChosen onQuery, QObject *parent = nullptr);

    // Shows the summary's data for that query and owner.
    void show(const boost::json::object &data, const KpiRewardQuery &query, const KpiOwner &owner);

    int periodIndex() const { return int(m_query.period); }
    QStringList periodLabels() const;
    QString dateRange() const;
    QString date() const { return m_query.date; }
    QString pickerFirst() const;
    QString pickerLast() const;
    QString pickerInitial() const;
    // Follows from the options last set up, so no separate flag has to be kept in step.
    bool companyShown() const { return !m_companyField.options().isEmpty(); }
    KpiOptionFieldState *companyField() { return &m_companyField; }
    bool employeeShown() const { return m_employeesShown; }
    KpiOptionFieldState *employeeField() { return &m_employeeField; }
    KpiLineModel *ranking() { return &m_ranking; }
    bool rankingEmpty() const { return m_rows.empty(); }
    bool compact() const { return m_compact; }
    // In the same order and number as the lines of ranking(), after any compact cut.
    const std::vector<boost::json::object> &rows() const { return m_rows; }

    Q_INVOKABLE void choosePeriod(int index);
    Q_INVOKABLE void pickDate(const QString &day);
    // The employee of a ranking row, when it names one.
    std::optional<qint64> employeeOf(int row) const;

signals:
    // Emitted at the end of show(), when the rows, lines and fields already agree.
    void changed();

private:
    bool m_compact;
    // Receives a changed copy of m_query; this object does not store the copy itself.
    QueryChosen m_onQuery;
    KpiRewardQuery m_query;
    // Empty when the answer has no such text; dateRange() then falls back to the query's date.
    QString m_start;
    QString m_end;
    // Kept apart from the field's options because a personal summary hides the filter whatever
    // they hold.
    bool m_employeesShown = false;
    KpiOptionFieldState m_companyField;
    KpiOptionFieldState m_employeeField;
    std::vector<boost::json::object> m_rows;
    KpiLineModel m_ranking;
};

} // namespace vudar
