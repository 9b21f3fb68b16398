#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <vector>

namespace vudar {

// The staff who may receive a page's conversations, as the settings answer lists them, with the
// current selection. Rows keep the server's maps; each role reads one field of one map.
class AgentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        NameRole,
        AvatarRole,
        SelectedRole,
        ConnectionRole,
        ConnectedRole,
        OpenCountRole,
        AvailabilityRole,
        LastAssignedRole,
    };

    explicit AgentListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<boost::json::object> entries);
    void setSelection(const QSet<QString> &selection);
    const std::vector<boost::json::object> &entries() const { return m_entries; }

    // The user id as text, empty when absent.
    static QString userId(const boost::json::object &entry);
    // "busy", or "online" while the availability is busy.
    static bool isBusy(const boost::json::object &entry);
    static bool isOnline(const boost::json::object &entry);
    static QString availabilityLine(const boost::json::object &entry);

private:
    std::vector<boost::json::object> m_entries;
    QSet<QString> m_selection;
};

// The recent assignments of a page.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { TitleRole = Qt::UserRole + 1, EmployeeRole, TimeRole };

    explicit HistoryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<boost::json::object> entries);

    // The moment in the device's own zone: the locale's short date, a space, its short time;
    // empty for anything that is not a date with a time.
    static QString historyTime(const boost::json::value *value);

private:
    std::vector<boost::json::object> m_entries;
};

// The pages in scope, for the page picker.
class PageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { PageIdRole = Qt::UserRole + 1, LabelRole };

    explicit PageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `withBranch`: the labels name the page's branch as well.
    void setEntries(std::vector<boost::json::object> entries, bool withBranch);
    const std::vector<boost::json::object> &entries() const { return m_entries; }
    // The entry whose id reads as `pageId`; null when none.
    const boost::json::object *find(const QString &pageId) const;
    Q_INVOKABLE int indexOf(const QString &pageId) const;

private:
    std::vector<boost::json::object> m_entries;
    bool m_withBranch = false;
};

} // namespace vudar
