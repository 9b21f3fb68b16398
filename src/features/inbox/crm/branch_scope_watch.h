#pragma once

#include "core/branch_crm/branch_crm_scope.h"
#include "shared/widgets/screen_state.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vudar::inbox {

// Whether a view opened in a branch scope may still show it: true until the live scope first
// differs, then false for good.
class BranchScopeWatch : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap scope READ scopeMap WRITE setScopeMap NOTIFY changed)
    Q_PROPERTY(bool current READ current NOTIFY changed)

public:
    explicit BranchScopeWatch(QObject *parent = nullptr) : ScreenState(parent) {}
    QVariantMap scopeMap() const;
    void setScopeMap(const QVariantMap &scope);
    bool current() const { return watching() && !m_closed; }

signals:
    void changed();

private:
    void starting(rt::ProviderContainer &c) override;
    void rebuild(rt::ProviderWatcher &w) override;
    void containerGone() override;

    std::optional<BranchCrmScope> m_scope;
    bool m_closed = false;
};

} // namespace vudar::inbox
