# The Windows build (cross-built with mingw-w64, see mingw-w64-x86_64.cmake):
# the system libraries each folder's *_windows.cpp files use, and settings
# that every file must share.

enable_language(RC)  # velmora.exe's resources

# Windows 10 APIs; no min/max macros that break std::numeric_limits<>::max();
# no <winsock.h> from <windows.h>, which would clash with asio's <winsock2.h>;
# the static libsodium's declarations without DLL imports.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
                        SODIUM_STATIC)

# Debug information as DWARF 4, not GCC 12's 5, which wine's debugger cannot
# read: the stacks scripts/wine-calistir.sh takes of a hung test program then
# name its functions and lines. After -g, and so in build folders made before.
add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Debug,RelWithDebInfo>>:-gdwarf-4>")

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
# The web view: the WebView2 SDK's headers (a system include: generated
# code, not ours to warn about), COM, windows, memory streams, the shell,
# curl's sockets as window messages.
add_library(velmora_webview2_sdk INTERFACE)
target_include_directories(velmora_webview2_sdk SYSTEM INTERFACE "${VELMORA_WINDOWS_ONEK}/include")
set(KABUK_PLATFORM velmora_webview2_sdk ole32 shlwapi user32 shell32 ws2_32)
set(WEBVIEW2_YUKLEYICI "${VELMORA_WINDOWS_ONEK}/bin/WebView2Loader.dll")

# velmora.exe as a windowed program with its resources (icon group,
# manifest, version), WebView2Loader.dll and its licence beside it.
function(velmora_windows_programi hedef)
  set(VELMORA_ICO "${CMAKE_SOURCE_DIR}/icons/velmora.ico")
  set(VELMORA_MANIFEST "${CMAKE_SOURCE_DIR}/src/uygulama/windows/velmora.manifest")
  configure_file("${CMAKE_SOURCE_DIR}/src/uygulama/windows/velmora.rc.in"
                 "${CMAKE_BINARY_DIR}/velmora.rc" @ONLY)
  target_sources(${hedef} PRIVATE "${CMAKE_BINARY_DIR}/velmora.rc")
  set_source_files_properties("${CMAKE_BINARY_DIR}/velmora.rc" PROPERTIES
    OBJECT_DEPENDS "${VELMORA_ICO};${VELMORA_MANIFEST}")
  target_link_options(${hedef} PRIVATE -mwindows -municode)
  add_custom_command(TARGET ${hedef} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${WEBVIEW2_YUKLEYICI}"
            "${VELMORA_WINDOWS_ONEK}/bin/WebView2Loader-LICENSE.txt" $<TARGET_FILE_DIR:${hedef}>
    VERBATIM)
endfunction()
