# The Windows build (cross-built with mingw-w64, see mingw-w64-x86_64.cmake):
# the system libraries each folder's *_windows.cpp files use, and settings
# that every file must share.

# Windows 10 APIs; no min/max macros that break std::numeric_limits<>::max();
# no <winsock.h> from <windows.h>, which would clash with asio's <winsock2.h>;
# the static libsodium's declarations without DLL imports.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
                        SODIUM_STATIC)

# One file to copy: the C and C++ runtimes, winpthreads and zlib linked in.
# Static libraries only: where mingw has both (winpthreads, zlib), the import
# library would otherwise win and the program would need a DLL beside it.
# Set here, after the platform files, which would override a toolchain's
# choice; included before any library is looked up.
add_link_options(-static)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(TEMEL_PLATFORM
  shell32 ole32 uuid  # known folders
  ws2_32 mswsock  # asio's sockets
  bcrypt advapi32)
set(DEPO_PLATFORM crypt32)  # sealing (data protection)
set(YAZICI_PLATFORM winspool)
set(SERI_PLATFORM setupapi advapi32)  # the port list: setup classes, registry
set(GUNCELLEME_PLATFORM shell32)  # starting the installer, opening addresses
set(KABUK_PLATFORM "")
