#pragma once
// Text between UTF-8 (the program's) and UTF-16 (the Windows API's), and the
// system's text for an error code. For *_windows.cpp files only.
#include <string>
#include <string_view>

namespace velmora {

// Invalid sequences become U+FFFD.
std::wstring utf16(std::string_view s);
std::string utf8(std::wstring_view s);

// The system's message for a Win32 error code, without the trailing line
// break; "hata <kod>" when the system has none.
std::string sistem_metni(unsigned long kod);

}  // namespace velmora
