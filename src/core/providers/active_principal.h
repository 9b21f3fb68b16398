#pragma once

#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QString>

#include <optional>

namespace vudar {

// The principal namespace of the signed-in session, none when signed out. Only the
// authentication controller binds it; everything that belongs to one principal watches it, so a
// new value discards and rebuilds all of that.
class ActivePrincipal : public rt::ProviderNotifier<std::optional<QString>> {
public:
    // Throws rt::FormatException for a session whose ids are not positive integers.
    void bind(const AuthSessionPtr &session);

protected:
    std::optional<QString> build(rt::Ref &) override { return std::nullopt; }
};

inline const rt::NotifierProvider<ActivePrincipal> activePrincipalProvider;

} // namespace vudar
