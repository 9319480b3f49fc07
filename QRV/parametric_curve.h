#pragma once

// ICC parametric tone curves ('para'): the five function types, with the
// parameters g, a, b, c, d, e, f as far as each type has them. Header only,
// so that the engine and the program's own profile readers share the one
// evaluation without the program linking the engine's insides.

#include <cmath>
#include <cstdint>

namespace qrv {

inline constexpr uint32_t kParametricTypes = 5;
// Parameters of each function type, in the order the tag stores them.
inline constexpr uint32_t kParametricParameters[kParametricTypes] = {1, 3, 4, 5, 7};

// The curve at x (0 to 1); NaN for a type above 4. A power of a negative
// base counts as 0, as the segment below the break does.
inline double EvaluateParametricCurve(uint32_t type, const double* p, double x)
{
    const auto power = [&](double base) { return base > 0.0 ? std::pow(base, p[0]) : 0.0; };
    switch (type) {
    case 0: return power(x);
    case 1: return power(p[1] * x + p[2]);
    case 2: return power(p[1] * x + p[2]) + p[3];
    case 3: return x >= p[4] ? power(p[1] * x + p[2]) : p[3] * x;
    case 4: return x >= p[4] ? power(p[1] * x + p[2]) + p[5] : p[3] * x + p[6];
    default: return std::nan("");
    }
}

}  // namespace qrv
