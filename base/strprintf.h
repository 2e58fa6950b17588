// printf-style formatting into std::string. Any thread.
#pragma once

#include <cstdarg>
#include <string>

std::string StrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrVPrintf(const char* format, va_list args);
