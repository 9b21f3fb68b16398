#pragma once

#include "core/management/management_branch_selection.h"
#include "core/management/management_catalog_provider.h"
#include "core/models/auth_session.h"
#include "runtime/container_handle.h"
#include "runtime/provider.h"
#include "shared/widgets/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vudar {

namespace build {
QCoro::Task<QList<ManagementBranchChoice>> managementDirectorBranches(rt::Ref ref, ManagementSessionKey key);
}

// A branch director's branches, asked for once per session and never again by itself; a 403 or
// 404 means none.
inline const auto managementDirectorBranchesProvider
    = rt::FutureProvider<QList<ManagementBranchChoice>>::family<ManagementSessionKey>(build::managementDirectorBranches);

// The drop-down with which a branch director of two or more branches chooses the one the
// management screens work in. It shows nothing for anyone else, offline, or while the branches are
// unknown.
class ManagementBranchSelectorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // The session of the hosting screen; the signed-in one at the start when the host gives none.
    Q_PROPERTY(QVariant session READ sessionValue WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The branch names, in the server's order.
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    // -1 when the stored selection is no longer among the branches.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)

public:
    explicit ManagementBranchSelectorState(QObject *parent = nullptr) : ScreenState(parent) {}

    QVariant sessionValue() const { return QVariant::fromValue(m_session); }
    void setSession(const QVariant &session);
    bool shown() const { return m_shown; }
    QStringList names() const;
    int currentIndex() const { return m_current; }
    const QList<ManagementBranchChoice> &branches() const { return m_branches; }

    // A choice of the list; anything else is ignored.
    Q_INVOKABLE void choose(int index);

signals:
    void sessionChanged();
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;

    AuthSessionPtr m_session;
    bool m_shown = false;
    QList<ManagementBranchChoice> m_branches;
    int m_current = -1;
};

} // namespace vudar
