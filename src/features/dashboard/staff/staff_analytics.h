#pragma once

// What the staff analytics page makes of a staff report: the employees kept by the local search in
// the chosen order, the summary chips, an employee's card and its conversations that need
// attention. The report is shared, never copied per row.

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

using StaffReportPtr = std::shared_ptr<const boost::json::object>;

// The maps of `staff` that the search keeps (name + " " + role, lower case, contains the trimmed,
// lower-cased text), in the order of the sort key; indexes into the staff array.
QList<int> staffAnalyticsOrder(const boost::json::object &report, const QString &search, const QString &sortKey);

// The sort keys and their labels, in menu order.
const QStringList &staffSortKeys();
QString staffSortLabel(const QString &key);

struct StaffPresence {
    QString label;
    QColor color;
};
// "Online", "Bận", "Đã ngừng hoạt động" (any account that is not active) or "Offline".
StaffPresence staffPresence(const boost::json::object &employee);

// A label and a value; the summary chips, an employee's figures, a filter's choices.
class LabelValueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by staff analytics")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };
    struct Row {
        QString label;
        QString value;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    // The row whose value this is; -1 for none.
    Q_INVOKABLE int indexOfValue(const QString &value) const;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

// The eight summary chips of a report.
QList<LabelValueModel::Row> staffSummaryChips(const boost::json::object &report);
// The sixteen figures of an employee's expanded card.
QList<LabelValueModel::Row> staffEmployeeFigures(const boost::json::object &employee);

// The employees of the report as the page lists them.
class StaffEmployeeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by staff analytics")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        InitialRole = Qt::UserRole + 1,
        NameRole,
        PresenceRole,
        PresenceColorRole,
        RankRole,
        RepliesRole,
        ExpandedRole,
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEmployees(StaffReportPtr report, QList<int> order);
    void setExpanded(int row);
    int expanded() const { return m_expanded; }
    // The employee of a row; null for none.
    const boost::json::object *employee(int row) const;

signals:
    void countChanged();

private:
    StaffReportPtr m_report;
    QList<int> m_order;
    int m_expanded = -1;
};

// The conversations of one employee that need attention.
class StaffAttentionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by staff analytics")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, OverSlaRole, ConversationIdRole, OpeningRole };
    struct Row {
        QString title;
        QString subtitle;
        bool overSla = false;
        QString conversationId;
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<Row> rows);
    void setOpening(const QString &conversationId);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
    QString m_opening;
};

QList<StaffAttentionModel::Row> staffAttentionRows(const boost::json::object &employee);

} // namespace vudar
