#pragma once

// The administrator's branch picker and the one branch message a notification opens.

#include "core/internal/branch_room_reads.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "runtime/async_value.h"
#include "runtime/container_handle.h"
#include "runtime/provider_watcher.h"
#include "shared/widgets/screen_state.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::internal {

class InternalBranchesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the branch picker.")
public:
    enum Role { BranchIdRole = Qt::UserRole + 1, NameRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{BranchIdRole, "branchId"}, {NameRole, "name"}}; }
    void setRows(const QList<InternalBranch> &rows);

private:
    QList<InternalBranch> m_rows;
};

// The picker: the branches an administrator may open and the one he chose, honoured only while
// the identity he chose it under holds and the branch is still listed.
class BranchAdminState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY stateChanged)
    Q_PROPERTY(vudar::internal::InternalBranchesModel *branches READ branches CONSTANT)
    Q_PROPERTY(bool allowed READ allowed NOTIFY stateChanged)
    Q_PROPERTY(bool online READ online NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QVariant failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // The chosen room's scope and name; unset while the picker shows.
    Q_PROPERTY(QVariant roomScope READ roomScope NOTIFY stateChanged)
    Q_PROPERTY(QString roomName READ roomName NOTIFY stateChanged)
    // Moves with every new chosen scope, so the room is made anew.
    Q_PROPERTY(QString roomKey READ roomKey NOTIFY stateChanged)

public:
    explicit BranchAdminState(QObject *parent = nullptr) : ScreenState(parent), m_model(new InternalBranchesModel(this)) {}
    ~BranchAdminState() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    InternalBranchesModel *branches() const { return m_model; }
    bool allowed() const { return m_identity.has_value(); }
    bool online() const { return m_online; }
    bool loading() const { return m_watched && !m_list.hasValue() && !m_list.hasError(); }
    QVariant failure() const;
    bool empty() const { return m_watched && m_list.hasData() && m_list.valueOrNull()->isEmpty(); }
    QVariant roomScope() const;
    QString roomName() const { return m_room ? m_room->name : QString(); }
    QString roomKey() const;

    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void retry();

signals:
    void stateChanged();

private:
    struct Selection {
        qint64 branchId = 0;
        BranchRoomIdentity identity;
    };
    void rebuild(rt::ProviderWatcher &w) override;

    InternalBranchesModel *m_model;
    bool m_active = false;
    bool m_online = true;
    bool m_watched = false;
    std::optional<BranchRoomIdentity> m_identity;
    rt::AsyncValue<QList<InternalBranch>> m_list;
    std::optional<Selection> m_selection;
    std::optional<InternalBranch> m_room;
};

// One branch message opened from a notification, fetched fresh and shown only while the session
// that received it is still the signed-in one and still in that branch's room.
class BranchMessageDetailState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSessionValue)
    Q_PROPERTY(QVariant target READ targetValue WRITE setTargetValue)
    // "unavailable", "offline", "failed", "loading" or "loaded".
    Q_PROPERTY(QString mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(QVariant failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(QString author READ author NOTIFY stateChanged)
    Q_PROPERTY(QString sentAt READ sentAt NOTIFY stateChanged)
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)

public:
    explicit BranchMessageDetailState(QObject *parent = nullptr) : ScreenState(parent) {}
    ~BranchMessageDetailState() override;

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSessionValue(const QVariant &value);
    QVariant targetValue() const { return m_targetValue; }
    void setTargetValue(const QVariant &value);
    QString mode() const { return m_mode; }
    QVariant failure() const;
    QString author() const { return m_message ? m_message->authorName : QString(); }
    QString sentAt() const;
    QString body() const;
    BranchMessageKey key() const;

    Q_INVOKABLE void retry();

signals:
    void stateChanged();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    QVariant m_targetValue;
    std::optional<qint64> m_branchId;
    QString m_messageId;
    QString m_mode = QStringLiteral("loading");
    rt::AsyncValue<InternalMessage> m_state;
    std::optional<InternalMessage> m_message;
};

} // namespace vudar::internal
