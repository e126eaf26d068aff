#!/usr/bin/env bash
# The layer check (cmake/katman.cmake) on a small source tree: which includes
# of another folder it refuses, in both include forms, and that it makes its
# stamp's folder itself (Make, unlike Ninja, does not make it for it).
set -euo pipefail
kok="$(cd "$(dirname "$0")/../.." && pwd)"
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
hatalar=0

mkdir -p "$gecici/src/depo" "$gecici/src/temel" "$gecici/src/vekil"
# satır | geçmeli mi (1: the check passes)
durumlar=(
  '#include "temel/hata.h"|1'
  '#include <temel/hata.h>|1'
  '#include "depo/ayar.h"|1'
  '#include <asio/io_context.hpp>|1'
  '#include <nlohmann/json.hpp>|1'
  '#include "vekil/ilet.h"|0'
  '#include <vekil/ilet.h>|0'
  '  #  include   <vekil/ilet.h>|0'
)
i=0
for d in "${durumlar[@]}"; do
  satir="${d%|*}"
  gecmeli="${d##*|}"
  dosya="$gecici/src/depo/d$i.cpp"
  printf '%s\nint x%d;\n' "$satir" "$i" >"$dosya"
  damga="$gecici/yapi$i/katman/depo.tamam"  # its folder does not exist yet
  if cmake -DKLASOR=depo -DIZINLI=temel "-DKAYNAK=$gecici/src" "-DDOSYALAR=$dosya" \
    "-DDAMGA=$damga" -P "$kok/cmake/katman.cmake" >"$gecici/cikti" 2>&1; then
    gecti=1
  else
    gecti=0
  fi
  if [ "$gecti" != "$gecmeli" ]; then
    echo "HATA: '$satir': beklenen $gecmeli, olan $gecti" >&2
    sed 's/^/  /' "$gecici/cikti" >&2
    hatalar=$((hatalar + 1))
  elif [ "$gecti" = 1 ] && [ ! -f "$damga" ]; then
    echo "HATA: '$satir': damga yazılmadı: $damga" >&2
    sed 's/^/  /' "$gecici/cikti" >&2
    hatalar=$((hatalar + 1))
  elif [ "$gecti" = 0 ] && [ -e "$damga" ]; then
    echo "HATA: '$satir': reddedildi ama damga yazıldı" >&2
    hatalar=$((hatalar + 1))
  fi
  rm -f "$dosya"
  i=$((i + 1))
done
[ "$hatalar" -eq 0 ] || exit 1
echo "katman denetimi: ${#durumlar[@]} durum tamam"
