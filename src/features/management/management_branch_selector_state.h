#pragma once

#include "runtime/container_handle.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vudar {

// The branch a branch director works in, as the selection above the branch CRM lists shows it:
// the selection of this session's owner only.
class ManagementBranchSelectorState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasBranch READ hasBranch NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)

public:
    explicit ManagementBranchSelectorState(QObject *parent = nullptr) : ScreenState(parent) {}

    bool hasBranch() const { return !m_name.isEmpty(); }
    QString branchName() const { return m_name; }

signals:
    void changed();

private:
    void rebuild(rt::ProviderWatcher &w) override;

    QString m_name;
};

} // namespace vudar
