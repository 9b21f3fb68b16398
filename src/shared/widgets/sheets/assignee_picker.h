#pragma once

#include "runtime/navigator.h"
#include "runtime/provider_container.h"
#include "runtime/provider_watcher.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vudar::widgets {

struct AssigneeCandidate {
    QString id;
    QString name;
    // Presence and open conversations, " • " between them; empty when the map has neither.
    QString subtitle;
};

// The candidates by id, in their first position: ids that are not positive decimals without a
// leading zero are left out, and a repeated id takes the later map.
QList<AssigneeCandidate> assigneeTable(const std::vector<boost::json::object> &candidates);

class AssigneeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the assignee picker")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, SubtitleRole, CurrentRole };
    explicit AssigneeListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setRows(QList<AssigneeCandidate> rows, std::optional<QString> current);
    const QList<AssigneeCandidate> &rows() const { return m_rows; }

private:
    QList<AssigneeCandidate> m_rows;
    std::optional<QString> m_current;
};

// The picker sheet's logic: it only chooses. Once the caller's check fails the sheet is closed for
// good and offers nothing, whatever the check answers later.
class AssigneePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by pickConversationAssignee")
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown CONSTANT)
    Q_PROPERTY(bool revokeShown READ revokeShown NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(vudar::widgets::AssigneeListModel *model READ model CONSTANT)

public:
    AssigneePickerState(rt::ProviderContainer *container, std::optional<QString> current,
                        QList<AssigneeCandidate> table, std::function<bool()> isCurrent, bool canUnassign,
                        std::function<void(rt::ProviderWatcher &)> watchScope, QObject *parent = nullptr);
    ~AssigneePickerState() override;

    bool closed() const { return m_closed; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool searchShown() const { return !m_table.isEmpty(); }
    bool revokeShown() const { return m_canUnassign && m_query.trimmed().isEmpty(); }
    QString emptyText() const;
    AssigneeListModel *model() const { return m_model; }

    void setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator);
    // A candidate's id, or "0" for the queue; refused while the caller's check fails.
    Q_INVOKABLE void choose(const QString &id);
    // For the caller's rebuild: checks again.
    void recheck();

signals:
    void changed();

private:
    void refilter();

    std::unique_ptr<rt::ProviderWatcher> m_watcher;
    std::optional<QString> m_current;
    QList<AssigneeCandidate> m_table;
    std::function<bool()> m_isCurrent;
    bool m_canUnassign = true;
    std::function<void(rt::ProviderWatcher &)> m_watchScope;
    bool m_closed = false;
    QString m_query;
    AssigneeListModel *m_model;
    std::optional<rt::RouteId> m_route;
    QPointer<rt::Navigator> m_navigator;
};

// Shows the picker and completes with the chosen id, "0" for the queue, or nothing when the sheet
// was dismissed.
QCoro::Task<std::optional<QString>> pickConversationAssignee(QPointer<rt::Navigator> navigator,
                                                             rt::ProviderContainer *container,
                                                             std::optional<QString> currentAssigneeId,
                                                             std::vector<boost::json::object> candidates,
                                                             std::function<bool()> isCurrent, bool canUnassign = true,
                                                             std::function<void(rt::ProviderWatcher &)> watchScope = {});

} // namespace vudar::widgets
