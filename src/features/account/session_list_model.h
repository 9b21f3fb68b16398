#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <boost/json/object.hpp>

#include <vector>

namespace vudar {

// One signed-in device as the account page shows it.
struct DeviceSession {
    // Empty when the server gave none: such a row cannot be signed out.
    QString id;
    QString deviceName;
    QString lastSeen;
    bool current = false;
    bool operator==(const DeviceSession &) const = default;

    static DeviceSession fromJson(const boost::json::object &entry);
};

// A value's text form (the number 42 gives "42"); absent and null read as empty.
QString jsonText(const boost::json::value *value);
// True for the boolean true, the number 1 and the texts "1" and "true"; false for anything else.
bool truthy(const boost::json::value *value);
// hh:mm dd/MM/yyyy in Vietnam time; the text as it is when it does not parse, "Chưa xác định"
// when it is empty.
QString formatSessionTime(const QString &text);

// The devices in the order the device list shows them: the first current one, then every other
// one in the server's order.
class SessionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, DeviceNameRole, LastSeenRole, CurrentRole, RevokingRole };

    explicit SessionListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The server's entries as they came; the rows put the current one first.
    void setEntries(const std::vector<DeviceSession> &entries);
    void setRevokingId(const QString &id);

    const std::vector<DeviceSession> &rows() const { return m_rows; }
    const DeviceSession *current() const;
    // The ids of the other devices, once each, in the server's order.
    QStringList otherIds() const;

private:
    std::vector<DeviceSession> m_rows;
    QString m_revokingId;
};

} // namespace vudar
