// Postfix desk calculator over signed 32-bit integers.
#pragma once

namespace calc {

constexpr long kCalcError = -2147483648L;  // the result of any failed evaluation
constexpr unsigned kStackSize = 32;
constexpr unsigned kVarCount = 16;

// The NoVars extra arguments must be long values.
long strcalc(char* expression, unsigned NoVars, ...);
void MakeCalc();

}  // namespace calc
