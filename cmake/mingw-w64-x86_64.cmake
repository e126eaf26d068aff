# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread and std::mutex need), against the static prefix
# that scripts/windows-bagimliliklar.sh builds; the programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_uclu x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_uclu}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_uclu}-g++-posix)
set(CMAKE_RC_COMPILER ${_uclu}-windres)

# The prefix by the script's own rule: the cache folder, then the first 16
# hex digits of the script's SHA-256. VELMORA_WINDOWS_ONEK overrides it.
if(NOT VELMORA_WINDOWS_ONEK)
  if(DEFINED ENV{VELMORA_WINDOWS_ONEK})
    set(VELMORA_WINDOWS_ONEK "$ENV{VELMORA_WINDOWS_ONEK}")
  else()
    file(SHA256 "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-bagimliliklar.sh" _ozet)
    string(SUBSTRING "${_ozet}" 0 16 _anahtar)
    if(DEFINED ENV{VELMORA_WINDOWS_ONBELLEK})
      set(_onbellek "$ENV{VELMORA_WINDOWS_ONBELLEK}")
    else()
      set(_onbellek "$ENV{HOME}/.cache/velmora-windows")
    endif()
    set(VELMORA_WINDOWS_ONEK "${_onbellek}/${_anahtar}")
  endif()
endif()
if(NOT EXISTS "${VELMORA_WINDOWS_ONEK}/.tamam")
  message(FATAL_ERROR "No Windows dependencies at ${VELMORA_WINDOWS_ONEK}: "
                      "run scripts/windows-bagimliliklar.sh first")
endif()

# Headers and libraries from the prefix and the mingw sysroot only; never
# from the build machine's /usr/include or /usr/lib.
set(CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_ONEK}" /usr/${_uclu})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees the prefix alone, and static libraries bring their own
# dependencies (libcurl: nghttp2, zlib, the Windows TLS and socket libraries).
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WINDOWS_ONEK}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-calistir.sh")
