#pragma once

#include "core/repositories/personal_zalo_repository.h"
#include "runtime/provider.h"

#include <QString>

#include <optional>

namespace vudar {

namespace build {
std::optional<QString> personalZaloPrincipal(rt::Ref &ref);
PersonalZaloRepository personalZaloRepository(rt::Ref &ref, QString principal);
} // namespace build

// The active principal while its settled capabilities grant the personal Zalo threads, which
// only the company backend serves; none otherwise.
inline const rt::Provider<std::optional<QString>> personalZaloPrincipalProvider{build::personalZaloPrincipal};

// The personal Zalo threads of one expected principal, over the signed-in client.
inline const auto personalZaloRepositoryProvider =
    rt::Provider<PersonalZaloRepository>::family<QString>(build::personalZaloRepository).autoDispose();

} // namespace vudar
