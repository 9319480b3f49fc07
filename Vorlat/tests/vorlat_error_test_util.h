// The error-chain helper that every library's tests share: one definition, so
// that tests compiled together in a unit (their helper namespaces all in
// sight) still find one Deepest.
#pragma once

#include <cstdint>

#include "Vorlat/Vorlat.h"

namespace vorlat_test {

// The deepest value of a chain (0 for success); destroys the chain.
inline int32_t Deepest(IVorlatError* err)
{
    if (!err)
        return 0;
    const int32_t value = err->GetDeepestValue();
    err->Destroy();
    return value;
}

}  // namespace vorlat_test
