#pragma once

#include "runtime/provider.h"

namespace vudar {

// A counter that an open support detail watches: each tick makes it load again. With no detail
// open nothing else happens.
class SupportDetailRefresh : public rt::ProviderNotifier<qint64> {
public:
    void tick() { setState(state() + 1); }

protected:
    qint64 build(rt::Ref &) override { return 0; }
};

inline const rt::NotifierProvider<SupportDetailRefresh> supportDetailRefreshProvider;

} // namespace vudar
