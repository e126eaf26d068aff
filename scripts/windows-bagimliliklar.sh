#!/usr/bin/env bash
# Installs the Windows cross toolchain and builds the libraries that have no
# mingw package (SQLite, libsodium, nghttp2, libcurl) from Debian's own source
# packages into one static prefix; googletest, asio and nlohmann-json join it,
# and the WebView2 SDK's headers and loader DLL (the one NuGet package).
#
# Standard output carries the prefix and nothing else: callers capture it.
# Every other line, apt's included, goes to standard error or the log.
# The prefix lives in a cache folder named by this script's hash, so a second
# run costs nothing and a changed script builds a fresh one beside the old.
#   scripts/windows-bagimliliklar.sh          build if needed, print the prefix
#   scripts/windows-bagimliliklar.sh --onek   print the prefix only
# VELMORA_WINDOWS_ONBELLEK moves the cache (default ~/.cache/velmora-windows);
# cmake/mingw-w64-x86_64.cmake finds the prefix by the same rule.
# VELMORA_WEBVIEW2_SDK=<folder of an unpacked Microsoft.Web.WebView2 package>
# takes the SDK from there instead of restoring it with dotnet.
set -euo pipefail
# From here on only the prefix line reaches the caller's standard output.
exec 4>&1 1>&2

KOK=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ANAHTAR=$(sha256sum "$KOK/scripts/windows-bagimliliklar.sh" | cut -c1-16)
ONBELLEK=${VELMORA_WINDOWS_ONBELLEK:-${HOME}/.cache/velmora-windows}
ONEK="$ONBELLEK/$ANAHTAR"

if [ "${1:-}" = "--onek" ]; then
  echo "$ONEK" >&4
  exit 0
fi
if [ -f "$ONEK/.tamam" ]; then
  echo "$ONEK" >&4
  exit 0
fi

# The WebView2 SDK: one pinned version, checked by the package file's hash.
WEBVIEW2_SURUM=1.0.2903.40
WEBVIEW2_SHA256=ef128016dd1e51c59178c827ed5b8aa3322c57afa8675d930f8109505542ad74
if [ -z "${VELMORA_WEBVIEW2_SDK:-}" ] && ! command -v dotnet >/dev/null; then
  echo "WebView2 SDK'si için dotnet gerekli (NuGet'ten Microsoft.Web.WebView2 $WEBVIEW2_SURUM)." >&2
  echo "dotnet yoksa paketi bir klasöre açıp onu verin: VELMORA_WEBVIEW2_SDK=<klasör> $0" >&2
  exit 1
fi

HOST=x86_64-w64-mingw32
CC_W="$HOST-gcc-posix"
CXX_W="$HOST-g++-posix"
MINGW_KOK=/usr/$HOST
# At most two jobs: the build machines have two cores shared by many.
IS=${VELMORA_WINDOWS_IS:-2}

PAKETLER=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev wine64
  autoconf automake libtool make pkg-config cmake ninja-build dpkg-dev tcl
  googletest libasio-dev nlohmann-json3-dev
  nsis msitools osslsigncode  # the installers and their Authenticode signing
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
eksik=()
for p in "${PAKETLER[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || eksik+=("$p")
done
if [ ${#eksik[@]} -gt 0 ]; then
  echo "kuruluyor: ${eksik[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${eksik[@]}"
fi

baslangic=$(date +%s)
rm -rf "$ONEK"
mkdir -p "$ONBELLEK"
# The builds talk a lot: everything goes to a log, its tail shows on failure.
GUNLUK="$ONBELLEK/$ANAHTAR.log"
exec 3>&2 >"$GUNLUK" 2>&1
# Written to the open descriptors, never reopened by path: reopening a
# caller's standard error that is a file would truncate it.
adim() {
  local satir
  satir="== $1 ($(($(date +%s) - baslangic)) s)"
  echo "$satir"
  echo "$satir" >&3
}
YAPIM=$(mktemp -d "${TMPDIR:-/tmp}/velmora-windows-yapim.XXXXXX")
KAYNAK_DEB822=/etc/apt/sources.list.d/velmora-windows-kaynak.sources
KAYNAK_LISTE=/etc/apt/sources.list.d/velmora-windows-kaynak.list

kaynaklari_kaldir() {
  if [ -e "$KAYNAK_DEB822" ] || [ -e "$KAYNAK_LISTE" ]; then
    $SUDO rm -f "$KAYNAK_DEB822" "$KAYNAK_LISTE"
    $SUDO apt-get update -qq || true
  fi
}
temizle() {
  local kod=$?
  kaynaklari_kaldir
  rm -rf "$YAPIM"
  if [ "$kod" -ne 0 ]; then
    tail -n 40 "$GUNLUK" >&3
    echo "başarısız; günlük: $GUNLUK" >&3
  fi
}
trap temizle EXIT

# Source entries: the machine's own binary entries with their type changed,
# so the sources come from wherever this machine's packages come from.
kaynaklari_ekle() {
  local deb822 liste
  deb822=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      [ "$f" = "$KAYNAK_DEB822" ] && continue
      awk 'BEGIN { RS = ""; FS = "\n" }
        {
          tur = ""; acik = 1
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^Types:/) tur = $i
            if ($i ~ /^Enabled:[ \t]*[Nn][Oo]/) acik = 0
          }
          if (!acik || tur !~ /[: \t]deb([ \t]|$)/) next
          for (i = 1; i <= NF; i++) print ($i ~ /^Types:/ ? "Types: deb-src" : $i)
          print ""
        }' "$f"
    done
  )
  liste=$(
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      [ "$f" = "$KAYNAK_LISTE" ] && continue
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done
  )
  if [ -z "$deb822" ] && [ -z "$liste" ]; then
    echo "apt kaynaklarında deb girdisi yok" >&2
    exit 1
  fi
  [ -n "$deb822" ] && printf '%s\n' "$deb822" | $SUDO tee "$KAYNAK_DEB822" >/dev/null
  [ -n "$liste" ] && printf '%s\n' "$liste" | $SUDO tee "$KAYNAK_LISTE" >/dev/null
  $SUDO apt-get update -qq
}

adim "kaynaklar"
kaynaklari_ekle
(cd "$YAPIM" && apt-get source -qq sqlite3 libsodium nghttp2 curl)
kaynaklari_kaldir
kaynak_klasoru() {
  find "$YAPIM" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n1
}

mkdir -p "$ONEK/include" "$ONEK/lib/pkgconfig" "$ONEK/lib/cmake"

# Cross builds with CMake: compilers and search roots given here, so the
# dependency build needs nothing from the project's own toolchain file.
CAPRAZ_CMAKE=(
  -G Ninja -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER="$CC_W" -DCMAKE_CXX_COMPILER="$CXX_W" -DCMAKE_RC_COMPILER="$HOST-windres"
  -DCMAKE_FIND_ROOT_PATH="$ONEK;$MINGW_KOK"
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_INSTALL_PREFIX="$ONEK" -DBUILD_SHARED_LIBS=OFF
)

adim "sqlite"
# The Debian source is the full tree; its host build generates the single
# file (needs tclsh), which is then compiled for Windows.
S=$(kaynak_klasoru sqlite3)
mkdir -p "$S/yapim"
(cd "$S/yapim" && ../configure -q && make -s sqlite3.c)
"$CC_W" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
  -DSQLITE_ENABLE_RTREE -DSQLITE_SECURE_DELETE -c "$S/yapim/sqlite3.c" -o "$S/yapim/sqlite3.o"
"$HOST-ar" rcs "$ONEK/lib/libsqlite3.a" "$S/yapim/sqlite3.o"
cp "$S/yapim/sqlite3.h" "$S/yapim/sqlite3ext.h" "$ONEK/include/"
SQLITE_SURUM=$(sed -n 's/^#define SQLITE_VERSION[[:space:]]*"\(.*\)"/\1/p' "$S/yapim/sqlite3.h")
cat >"$ONEK/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$ONEK
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $SQLITE_SURUM
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF

adim "libsodium"
# The Debian source is a git tree without a generated configure script.
S=$(kaynak_klasoru libsodium)
(
  cd "$S"
  ./autogen.sh -s
  ./configure -q --host="$HOST" --prefix="$ONEK" --disable-shared --enable-static \
    --disable-ssp CC="$CC_W"
  make -s -j"$IS"
  make -s install
)

adim "nghttp2"
# mingw offers clock_gettime in a header and a library that the link then
# does not find by default; the library's own fallback is used instead.
S=$(kaynak_klasoru nghttp2)
cmake -S "$S" -B "$S/yapim" "${CAPRAZ_CMAKE[@]}" -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON \
  -DENABLE_SHARED_LIB=OFF -DENABLE_DOC=OFF -DENABLE_PYTHON_BINDINGS=OFF -DWITH_LIBXML2=OFF \
  -DWITH_JEMALLOC=OFF -DHAVE_CLOCK_GETTIME=0
cmake --build "$S/yapim" -j"$IS"
cmake --install "$S/yapim"

adim "curl"
# Windows' own TLS (Schannel), HTTP only, HTTP/2 through the static nghttp2,
# the static zlib; no brotli or zstd on Windows.
S=$(kaynak_klasoru curl)
cmake -S "$S" -B "$S/yapim" "${CAPRAZ_CMAKE[@]}" \
  -DCMAKE_C_FLAGS="-DNGHTTP2_STATICLIB" \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_GSSAPI=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  -DUSE_NGHTTP2=ON -DNGHTTP2_INCLUDE_DIR="$ONEK/include" -DNGHTTP2_LIBRARY="$ONEK/lib/libnghttp2.a" \
  -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="$MINGW_KOK/include" -DZLIB_LIBRARY="$MINGW_KOK/lib/libz.a" \
 
cmake --build "$S/yapim" -j"$IS"
cmake --install "$S/yapim"
# A static libcurl's users must say so, or its functions are declared as
# imports from a DLL. Its libraries by name, not by path: CMake's pkg-config
# module would pass a path as a link option, ahead of libcurl itself.
if ! grep -q CURL_STATICLIB "$ONEK/lib/pkgconfig/libcurl.pc"; then
  sed -i 's/^Cflags: .*/& -DCURL_STATICLIB/' "$ONEK/lib/pkgconfig/libcurl.pc"
fi
sed -i -e "s|$ONEK/lib/libnghttp2.a|-lnghttp2|g" -e "s|$MINGW_KOK/lib/libz.a|-lz|g" \
  "$ONEK/lib/pkgconfig/libcurl.pc"

adim "googletest"
# With pthreads found (mingw's posix model has them), googletest compiles
# itself with GTEST_HAS_PTHREAD=1 but does not pass that on to the tests, so
# the library and the tests would disagree; Windows' own threads for both.
cmake -S /usr/src/googletest -B "$YAPIM/googletest" "${CAPRAZ_CMAKE[@]}" -Dgtest_disable_pthreads=ON \
 
cmake --build "$YAPIM/googletest" -j"$IS"
cmake --install "$YAPIM/googletest"

adim "başlık kitaplıkları"
# Header-only libraries from Debian's packages, linked one by one so that
# /usr/include itself never reaches a Windows build.
ln -s /usr/include/asio /usr/include/asio.hpp "$ONEK/include/"
ln -s /usr/include/nlohmann "$ONEK/include/"
JSON_SURUM=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed 's/-.*//')
mkdir -p "$ONEK/lib/cmake/nlohmann_json"
cat >"$ONEK/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<EOF
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "$ONEK/include")
endif()
EOF
cat >"$ONEK/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$JSON_SURUM")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
EOF

adim "webview2"
# Restored by a throw-away project into a private package folder, so the
# machine's NuGet cache is neither read nor written; nothing but this
# package may come from the registry.
if [ -n "${VELMORA_WEBVIEW2_SDK:-}" ]; then
  W="$VELMORA_WEBVIEW2_SDK"
  PAKET=$(find "$W" -maxdepth 1 -name '*.nupkg' | head -n1)
  if [ -n "$PAKET" ]; then
    echo "$WEBVIEW2_SHA256  $PAKET" | sha256sum -c -
  else
    echo "uyarı: $W içinde .nupkg yok, SHA-256 denetlenemedi" >&3
  fi
else
  mkdir -p "$YAPIM/webview2"
  TFM="net$(dotnet --version | cut -d. -f1).0"
  cat >"$YAPIM/webview2/webview2.csproj" <<PROJE
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>$TFM</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="$WEBVIEW2_SURUM" /></ItemGroup>
</Project>
PROJE
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$YAPIM/webview2/webview2.csproj" --packages "$YAPIM/webview2/paketler"
  gelen=$(ls "$YAPIM/webview2/paketler")
  if [ "$gelen" != "microsoft.web.webview2" ]; then
    echo "NuGet'ten beklenmeyen paketler geldi: $gelen" >&3
    exit 1
  fi
  W="$YAPIM/webview2/paketler/microsoft.web.webview2/$WEBVIEW2_SURUM"
  echo "$WEBVIEW2_SHA256  $W/microsoft.web.webview2.$WEBVIEW2_SURUM.nupkg" | sha256sum -c -
fi
mkdir -p "$ONEK/bin" "$ONEK/share/webview2"
cp "$W"/build/native/include/*.h "$ONEK/include/"
cp "$W/build/native/x64/WebView2Loader.dll" "$ONEK/bin/"
cp "$W/LICENSE.txt" "$ONEK/include/WebView2-LICENSE.txt"
cp "$W/LICENSE.txt" "$ONEK/bin/WebView2Loader-LICENSE.txt"
if [ -f "$W/NOTICE.txt" ]; then cp "$W/NOTICE.txt" "$ONEK/share/webview2/"; fi
echo "$WEBVIEW2_SURUM" >"$ONEK/share/webview2/surum"
# The SDK's header includes "EventToken.h"; Debian's mingw ships it lower-case.
printf '#pragma once\n#include <eventtoken.h>\n' >"$ONEK/include/EventToken.h"

touch "$ONEK/.tamam"
adim "bitti"
# The caller's standard output gets the prefix alone.
echo "$ONEK" >&4
