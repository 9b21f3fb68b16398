#pragma once

// What every card of the overview that watches providers shares: a screen state that follows
// the container its host gives it, and one change signal for the card's fields.

#include "shared/widgets/screen_state.h"

#include <QtQml/qqmlregistration.h>

namespace vudar {

class DashboardCardState : public ScreenState {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit DashboardCardState(QObject *parent = nullptr) : ScreenState(Life{OnNewContainer::Restart}, parent) {}

signals:
    void changed();

protected:
    // A card reads through its container before it starts too.
    rt::ProviderContainer *providers() const { return container() ? &container()->container() : nullptr; }
};

} // namespace vudar
