// BASIC programs as text that zmakebas turns back into the same bytes, and
// the character escapes that text shares with the other views.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace views {

// Lists the program (length bytes, variables not included) on standard
// output, one line of text a program line. name names it in messages.
void ListProgram(const uint8_t* program, std::size_t length, const char* name);

// Appends byte c as it stands in a string or a REM: printable ASCII as it
// is, the rest in zmakebas' escape forms. last: c ends its line.
void AppendLiteral(std::string& out, uint8_t c, bool last);

// The value of a number in the Spectrum's 5-byte form.
double NumberValue(const uint8_t* form);
// A number as the listing and the array view show it (ten digits).
constexpr int kListedDigits = 10;
std::string NumberText(double value, int digits = kListedDigits);

// Writes text to standard output and lets it reach the terminal before any
// message that follows.
void Put(const std::string& text);

}  // namespace views
