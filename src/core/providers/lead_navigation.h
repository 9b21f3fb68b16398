#pragma once

#include "core/providers/active_principal.h"
#include "runtime/provider.h"

#include <QString>

#include <optional>

namespace vudar {

// A lead that another screen asked to open (from a push or a link), waiting for the leads screen.
// A change of principal drops it.
class LeadNavigationController : public rt::ProviderNotifier<std::optional<QString>> {
public:
    // An id that is blank once trimmed clears the request.
    void open(const QString &id)
    {
        const QString trimmed = id.trimmed();
        setState(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    }
    // The waiting id, which is cleared in the same step.
    std::optional<QString> take()
    {
        std::optional<QString> id = state();
        setState(std::nullopt);
        return id;
    }

protected:
    std::optional<QString> build(rt::Ref &ref) override
    {
        ref.watch(activePrincipalProvider);
        return std::nullopt;
    }
};

inline const rt::NotifierProvider<LeadNavigationController> leadNavigationProvider;

} // namespace vudar
