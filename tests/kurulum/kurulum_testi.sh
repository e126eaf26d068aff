#!/usr/bin/env bash
# The Windows installers under wine: built from the Windows build, then
# installed, updated and removed in a wine prefix of their own (a fresh copy
# of a clean prefix per scenario, so nothing a run leaves behind reaches the
# next one or the other Windows tests).
#
#   tests/kurulum/kurulum_testi.sh hazirla   keys, a throw-away certificate, the installers
#                                            and a signed release (CTest fixture)
#   tests/kurulum/kurulum_testi.sh nsis      the installer program: silent install and
#                                            uninstall, the update hand-off, a bad signature,
#                                            the wait for a running program
#   tests/kurulum/kurulum_testi.sh msi       the MSI package: passive install, upgrade,
#                                            downgrade refused, removal, the wait for a
#                                            running program, the update hand-off
#   tests/kurulum/kurulum_testi.sh imza      Authenticode on what the release tool signed
#
# CTest sets KURULUM_KOK (the sources), KURULUM_YAPI (the Windows build) and
# KURULUM_IS (a work folder shared by the fixture and the scenarios).
#
# The installed program in the update scenarios is tests/kurulum/program
# (velmora_deneme_0_5_0/0_5_1.exe): it runs the program's own update rules and
# updater; the headless velmora.exe itself cannot be asked to install.
set -euo pipefail
KOK=${KURULUM_KOK:?}
YAPI=${KURULUM_YAPI:?}
IS=${KURULUM_IS:?}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
TEMIZ=${VELMORA_WINDOWS_ONBELLEK:-$HOME/.cache/velmora-windows}/wine-kurulum
KAYIT='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
WEBVIEW2='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
YUKLEME_MESAJI="Güncelleme kurulamadı; internet bağlantısını kontrol edip yeniden deneyin."
BASLANGIC=$(date +%s)

adim() { echo "== $* ($(($(date +%s) - BASLANGIC)) s)"; }
dur() {
  echo "HATA: $*" >&2
  exit 1
}
esit() { [ "$1" = "$2" ] || dur "$3: \"$1\", beklenen \"$2\""; }

# ------------------------------------------------------------------ fixture
hazirla() {
  mkdir -p "$IS"
  rm -rf "${IS:?}"/*
  # The clean prefix, once per machine (wineboot costs about a minute).
  mkdir -p "$(dirname "$TEMIZ")"
  (
    flock 9
    if [ ! -f "$TEMIZ/.velmora-hazir" ]; then
      rm -rf "$TEMIZ"
      adim "temiz wine öneki: $TEMIZ"
      WINEPREFIX="$TEMIZ" "$WINE" wineboot -i >"$TEMIZ.log" 2>&1
      WINEPREFIX="$TEMIZ" "$WINE" winecfg -v win10 >>"$TEMIZ.log" 2>&1
      # Windows without a display: the passive installers show their progress.
      WINEPREFIX="$TEMIZ" "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ \
        /d null /f >>"$TEMIZ.log" 2>&1
      WINEPREFIX="$TEMIZ" "$WINESERVER" -w
      touch "$TEMIZ/.velmora-hazir"
    fi
  ) 9>"$TEMIZ.kilit"

  adim "anahtarlar"
  minisign -G -W -q -p "$IS/anahtar.pub" -s "$IS/anahtar.key" >/dev/null
  # A throw-away code-signing certificate with a password, as a shop's would be.
  VELMORA_IMZA_PAROLASI="$(openssl rand -hex 16)"
  export VELMORA_IMZA_PAROLASI
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velmora deneme" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$IS/imza.key" -out "$IS/imza.pem" 2>/dev/null
  openssl pkcs12 -export -inkey "$IS/imza.key" -in "$IS/imza.pem" -out "$IS/imza.pfx" \
    -passout env:VELMORA_IMZA_PAROLASI
  rm -f "$IS/imza.key"

  adim "kurulum dosyaları"
  # The real program, 0.5.0; the stand-in as 0.5.0; the release of the stand-in as 0.5.1.
  bash "$KOK/scripts/paketle.sh" windows --yapi "$YAPI" --cikti "$IS/gercek" >/dev/null
  bash "$KOK/scripts/paketle.sh" windows --yapi "$YAPI" --cikti "$IS/eski" \
    --program "$YAPI/tests/velmora_deneme_0_5_0.exe" --surum 0.5.0 >/dev/null
  adim "yayın"
  bash "$KOK/scripts/yayinla.sh" --platform windows --windows-yapi "$YAPI" \
    --program "$YAPI/tests/velmora_deneme_0_5_1.exe" --imza-sertifikasi "$IS/imza.pfx" \
    --acik-anahtar "$IS/anahtar.pub" --adres "http://127.0.0.1:1/api/indir" \
    --cikti "$IS/yayin" 0.5.1 "$IS/anahtar.key"
  # The same release with installers that are not the signed bytes.
  cp -r "$IS/yayin" "$IS/bozuk"
  for f in "$IS/bozuk"/*.exe "$IS/bozuk"/*.msi; do printf 'x' >>"$f"; done
  adim "hazır"
}

# ------------------------------------------------------------------ helpers
# A fresh copy of the clean prefix for one scenario, with its own wineserver.
onek_ac() {
  [ -f "$TEMIZ/.velmora-hazir" ] || dur "temiz önek yok (hazirla çalışmadı)"
  export WINEPREFIX="$IS/$1/wine"
  rm -rf "$IS/$1"
  mkdir -p "$IS/$1"
  cp -a "$TEMIZ" "$WINEPREFIX"
  "$WINESERVER" -p
  trap 'kapat' EXIT
  KULLANICI="$WINEPREFIX/drive_c/users/$(id -un)"
  YEREL="$KULLANICI/AppData/Local"
  KURULU="$YEREL/Programs/Velmora"
  KISAYOL="$KULLANICI/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmora.lnk"
  SUNUCULAR=()
  ARKADAKILER=()
}
kapat() {
  local p
  for p in "${ARKADAKILER[@]}" "${SUNUCULAR[@]}"; do kill "$p" 2>/dev/null || true; done
  "$WINESERVER" -k 2>/dev/null || true
}
w() { timeout -k 5 180 "$WINE" "$@"; }
# A host path as Windows names it.
wyol() { printf 'Z:%s' "${1//\//\\}"; }
# The values of a registry key as "name<TAB>data" lines; nothing when it is absent.
reg_degerleri() {
  w reg query "$1" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ \{4\}\([^ ]*\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1\t\2/p' || true
}
deger() { printf '%s\n' "$1" | awk -F'\t' -v ad="$2" '$1 == ad { print $2 }'; }
surumu() { w "$KURULU/velmora.exe" --version | tr -d '\r'; }
webview2_ekle() { w reg add "$WEBVIEW2" /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null; }
# Every uninstall entry named Velmora (HKCU and HKLM: wine puts a per-user
# MSI package's entry in HKLM), as "DisplayVersion" lines.
msi_girdileri() {
  local kok
  for kok in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    w reg query "$kok" /s 2>/dev/null | tr -d '\r' | awk '
      /^HK/ { ad = ""; surum = "" }
      /^ +DisplayName +REG_SZ +Velmora$/ { ad = 1 }
      /^ +DisplayVersion +REG_SZ / { surum = $3 }
      /^$/ { if (ad) print surum; ad = "" }
      END { if (ad) print surum }'
  done
}
# A release folder served by the sample application; prints the feed address.
sunucu_baslat() {
  local klasor="$1" port_dosyasi
  port_dosyasi="$(mktemp)"
  node "$KOK/tools/ornek-sunucu/sunucu.js" --port 0 --yayin "$klasor" >"$port_dosyasi" 2>&1 &
  SUNUCULAR+=($!)
  for _ in $(seq 100); do grep -q '^hazir' "$port_dosyasi" && break; sleep 0.1; done
  local port
  port="$(sed -n 's/^port=//p' "$port_dosyasi")"
  [ -n "$port" ] || dur "örnek sunucu başlamadı: $(cat "$port_dosyasi")"
  # The release was written for a placeholder address.
  sed -i "s#http://127.0.0.1:1/#http://127.0.0.1:$port/#g" "$klasor/guncelleme.json"
  echo "http://127.0.0.1:$port/api/indir/guncelleme?surum={{current_version}}&tur={{bundle_type}}"
}
anahtar() { base64 -w0 "$IS/anahtar.pub"; }
# velmora.exe --uyu N started beside the test; waits until it holds its file.
calisir_birak() {
  # Not through w(): the background process must be the one that is killed.
  timeout -k 5 180 "$WINE" "$KURULU/velmora.exe" --uyu "$1" >/dev/null 2>&1 &
  ARKADAKILER+=($!)
  # The host can always open the file; ask Windows whether it is in use.
  for _ in $(seq 50); do
    w "$YAPI/velmora-bekle.exe" "$(wyol "$KURULU/velmora.exe")" 0 >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  dur "velmora.exe --uyu başlamadı"
}
isaret() { tr -d '\r\n' <"$KURULU/kurulum-turu.txt"; }
dosyalar_yerinde() {
  local f
  for f in velmora.exe WebView2Loader.dll LISANS.txt WebView2Loader-LICENSE.txt; do
    [ -f "$KURULU/$f" ] || dur "kurulu dosya yok: $f"
  done
  [ -f "$KISAYOL" ] || dur "Başlat menüsü kısayolu yok"
  esit "$(isaret)" "$1" "kurulum işareti"
}
veri_klasoru_koy() {
  mkdir -p "$YEREL/com.quorin.velmora"
  echo "satışlar" >"$YEREL/com.quorin.velmora/velmora.db"
}
veri_klasoru_yerinde() {
  esit "$(cat "$YEREL/com.quorin.velmora/velmora.db" 2>/dev/null)" "satışlar" "kullanıcının veri klasörü"
}
# Waits (bounded) until the installed program reports `surum`.
surumu_bekle() {
  for _ in $(seq 90); do
    [ "$(surumu 2>/dev/null)" = "velmora $1" ] && return 0
    sleep 1
  done
  dur "kurulu program $1 olmadı: $(surumu 2>&1)"
}

# ------------------------------------------------------------------ scenarios
nsis() {
  onek_ac nsis
  local setup="$IS/gercek/Velmora_0.5.0_x64-setup.exe"
  local eski="$IS/eski/Velmora_0.5.0_x64-setup.exe"
  local yeni="$IS/yayin/Velmora_0.5.1_x64-setup.exe"

  adim "WebView2 yokken kurulmaz"
  local kod=0
  w "$setup" /S || kod=$?
  esit "$kod" 2 "WebView2 yokken çıkış kodu"
  [ ! -e "$KURULU" ] || dur "WebView2 yokken dosya kuruldu"
  webview2_ekle

  adim "/S kurulum"
  w "$setup" /S
  dosyalar_yerinde nsis
  [ -f "$KURULU/uninstall.exe" ] || dur "kaldırma programı yok"
  local g
  g="$(reg_degerleri "$KAYIT")"
  esit "$(deger "$g" DisplayName)" Velmora DisplayName
  esit "$(deger "$g" DisplayVersion)" 0.5.0 DisplayVersion
  esit "$(deger "$g" Publisher)" Quorin Publisher
  local yer='C:\users\'"$(id -un)"'\AppData\Local\Programs\Velmora'
  esit "$(deger "$g" InstallLocation)" "$yer" InstallLocation
  esit "$(deger "$g" DisplayIcon)" "$yer\\velmora.exe,0" DisplayIcon
  esit "$(deger "$g" UninstallString)" "\"$yer\\uninstall.exe\"" UninstallString
  esit "$(deger "$g" QuietUninstallString)" "\"$yer\\uninstall.exe\" /S" QuietUninstallString
  esit "$(deger "$g" NoModify)" 0x1 NoModify
  esit "$(deger "$g" NoRepair)" 0x1 NoRepair
  esit "$(surumu)" "velmora 0.5.0" "kurulu programın sürümü"

  adim "/S kaldırma"
  veri_klasoru_koy
  w "$KURULU/uninstall.exe" /S
  # The uninstaller runs on from a copy of itself; its last step is the folder.
  for _ in $(seq 120); do [ -e "$KURULU" ] || break; sleep 0.5; done
  [ ! -e "$KURULU" ] || dur "kurulum klasörü kaldırılmadı: $(ls "$KURULU")"
  [ ! -e "$KISAYOL" ] || dur "kısayol kaldırılmadı"
  [ -z "$(reg_degerleri "$KAYIT")" ] || dur "kaldırma girdisi kaldı"
  veri_klasoru_yerinde

  adim "güncelleme: kötü imza"
  w "$eski" /S
  local cikti
  kod=0
  cikti="$(w "$KURULU/velmora.exe" --guncelle "$(sunucu_baslat "$IS/bozuk")" "$(anahtar)")" || kod=$?
  cikti="$(printf '%s' "$cikti" | tr -d '\r')"
  esit "$kod" 5 "kötü imzada çıkış kodu ($cikti)"
  grep -qx "tur=nsis" <<<"$cikti" || dur "kurulum türü: $cikti"
  grep -qx "yeni=0.5.1" <<<"$cikti" || dur "güncelleme bulunmadı: $cikti"
  grep -qxF "hata=$YUKLEME_MESAJI" <<<"$cikti" || dur "durumda hata yok: $cikti"
  # Nothing was saved, so nothing was started.
  [ -z "$(find "$WINEPREFIX/drive_c" -maxdepth 5 -name 'velmora-guncelleme-*')" ] ||
    dur "doğrulanmamış kurulum dosyası kaydedildi"
  esit "$(surumu)" "velmora 0.5.0" "kötü imzadan sonra sürüm"

  adim "güncelleme: 0.5.0 → 0.5.1, /P /R"
  kod=0
  cikti="$(w "$KURULU/velmora.exe" --guncelle "$(sunucu_baslat "$IS/yayin")" "$(anahtar)")" || kod=$?
  cikti="$(printf '%s' "$cikti" | tr -d '\r')"
  esit "$kod" 0 "güncelleyicinin çıkış kodu ($cikti)"
  grep -qx "tur=nsis" <<<"$cikti" || dur "kurulum türü: $cikti"
  # The installer waits for the old program, replaces it and (/R) starts the new one.
  local baslatildi="$YEREL/velmora-deneme-baslatildi.txt"
  baslatildi_mi() { tr -d '\r' <"$baslatildi" 2>/dev/null | grep -qx 0.5.1; }
  for _ in $(seq 120); do baslatildi_mi && break; sleep 0.5; done
  baslatildi_mi || dur "yeni sürüm başlatılmadı"
  esit "$(surumu)" "velmora 0.5.1" "güncellemeden sonra sürüm"
  esit "$(deger "$(reg_degerleri "$KAYIT")" DisplayVersion)" 0.5.1 "güncellemeden sonra DisplayVersion"
  esit "$(isaret)" nsis "güncellemeden sonra kurulum işareti"
  # What the release signed with Authenticode: the programs and the uninstaller.
  local f
  for f in velmora.exe uninstall.exe; do
    osslsigncode verify -CAfile "$IS/imza.pem" -in "$KURULU/$f" >/dev/null ||
      dur "Authenticode doğrulanmadı: $f"
  done

  adim "çalışan program 3 s sonra kapanır: kurulum bekler"
  calisir_birak 3
  w "$eski" /S
  esit "$(surumu)" "velmora 0.5.0" "bekleyen kurulumdan sonra sürüm"

  adim "çalışan program kapanmaz: kurulum bir şey değiştirmeden durur"
  calisir_birak 120
  local once
  once="$(cd "$KURULU" && sha256sum ./* | sort)"
  kod=0
  w "$yeni" /S /BEKLE=2 || kod=$?
  esit "$kod" 3 "süre dolunca çıkış kodu"
  esit "$(cd "$KURULU" && sha256sum ./* | sort)" "$once" "süre dolunca kurulu dosyalar"
  esit "$(deger "$(reg_degerleri "$KAYIT")" DisplayVersion)" 0.5.0 "süre dolunca DisplayVersion"
  adim "tamam"
}

msi() {
  onek_ac msi
  local msi="$IS/gercek/Velmora_0.5.0_x64_tr-TR.msi"
  local eski="$IS/eski/Velmora_0.5.0_x64_tr-TR.msi"
  local yeni="$IS/yayin/Velmora_0.5.1_x64_tr-TR.msi"

  adim "WebView2 yokken kurulmaz"
  local kod=0
  w msiexec /i "$(wyol "$msi")" /qn || kod=$?
  [ "$kod" -ne 0 ] || dur "WebView2 yokken kuruldu"
  [ ! -e "$KURULU" ] || dur "WebView2 yokken dosya kuruldu"
  webview2_ekle

  adim "/passive kurulum"
  w msiexec /i "$(wyol "$msi")" /passive
  dosyalar_yerinde msi
  esit "$(msi_girdileri)" 0.5.0 "kaldırma girdileri"
  esit "$(surumu)" "velmora 0.5.0" "kurulu programın sürümü"

  adim "0.5.1, 0.5.0'ın üstüne: tek ürün"
  w msiexec /i "$(wyol "$yeni")" /passive
  esit "$(msi_girdileri)" 0.5.1 "yükseltmeden sonra kaldırma girdileri"
  esit "$(surumu)" "velmora 0.5.1" "yükseltmeden sonra sürüm"

  adim "0.5.0, 0.5.1'in üstüne: reddedilir"
  local once
  once="$(cd "$KURULU" && sha256sum ./* | sort)"
  kod=0
  w msiexec /i "$(wyol "$msi")" /passive || kod=$?
  [ "$kod" -ne 0 ] || dur "eski sürüm kuruldu"
  esit "$(msi_girdileri)" 0.5.1 "reddedilen eski sürümden sonra kaldırma girdileri"
  esit "$(cd "$KURULU" && sha256sum ./* | sort)" "$once" "reddedilen eski sürümden sonra dosyalar"
  esit "$(surumu)" "velmora 0.5.1" "reddedilen eski sürümden sonra sürüm"

  adim "/x kaldırma"
  veri_klasoru_koy
  w msiexec /x "$(wyol "$yeni")" /passive
  [ ! -e "$KURULU/velmora.exe" ] || dur "dosyalar kaldırılmadı: $(ls "$KURULU")"
  [ ! -e "$KISAYOL" ] || dur "kısayol kaldırılmadı"
  esit "$(msi_girdileri)" "" "kaldırmadan sonra kaldırma girdileri"
  veri_klasoru_yerinde

  adim "çalışan program kapanmaz: paket bir şey değiştirmeden durur"
  w msiexec /i "$(wyol "$eski")" /passive
  calisir_birak 120
  once="$(cd "$KURULU" && sha256sum ./* | sort)"
  kod=0
  w msiexec /i "$(wyol "$yeni")" /passive BEKLEME=2 || kod=$?
  [ "$kod" -ne 0 ] || dur "çalışan programın üstüne kuruldu"
  esit "$(cd "$KURULU" && sha256sum ./* | sort)" "$once" "süre dolunca kurulu dosyalar"
  esit "$(msi_girdileri)" 0.5.0 "süre dolunca kaldırma girdileri"
  kill "${ARKADAKILER[@]}" 2>/dev/null || true
  wait "${ARKADAKILER[@]}" 2>/dev/null || true
  ARKADAKILER=()

  adim "güncelleme: 0.5.0 → 0.5.1, msiexec /passive; bir kopya daha birkaç saniye çalışır"
  # Besides the updater, which exits right after starting msiexec, another
  # copy runs on for a few seconds: the package must wait for both.
  calisir_birak 6
  local cikti
  kod=0
  cikti="$(w "$KURULU/velmora.exe" --guncelle "$(sunucu_baslat "$IS/yayin")" "$(anahtar)")" || kod=$?
  cikti="$(printf '%s' "$cikti" | tr -d '\r')"
  esit "$kod" 0 "güncelleyicinin çıkış kodu ($cikti)"
  grep -qx "tur=msi" <<<"$cikti" || dur "kurulum türü: $cikti"
  surumu_bekle 0.5.1
  # msiexec may still be finishing; the entry is written before it ends.
  for _ in $(seq 30); do [ "$(msi_girdileri)" = 0.5.1 ] && break; sleep 1; done
  esit "$(msi_girdileri)" 0.5.1 "güncellemeden sonra kaldırma girdileri"
  esit "$(isaret)" msi "güncellemeden sonra kurulum işareti"
  adim "tamam"
}

imza() {
  adim "Authenticode"
  local f
  BOZUK="$(mktemp)"
  trap 'rm -f "$BOZUK"' EXIT
  local bozuk="$BOZUK"
  for f in "$IS/yayin/Velmora_0.5.1_x64-setup.exe" "$IS/yayin/Velmora_0.5.1_x64_tr-TR.msi"; do
    osslsigncode verify -CAfile "$IS/imza.pem" -in "$f" >/dev/null ||
      dur "Authenticode doğrulanmadı: $f"
    # One byte changed in the middle of the signed content.
    cp "$f" "$bozuk"
    perl -e 'open(my $f, "+<", $ARGV[0]) or die; binmode $f; seek($f, $ARGV[1], 0);
      read($f, my $b, 1); seek($f, $ARGV[1], 0); print $f chr(ord($b) ^ 1); close($f) or die' \
      "$bozuk" "$(($(stat -c %s "$f") / 3))"
    cmp -s "$f" "$bozuk" && dur "bayt değişmedi"
    if osslsigncode verify -CAfile "$IS/imza.pem" -in "$bozuk" >/dev/null 2>&1; then
      dur "değiştirilmiş dosya doğrulandı: $f"
    fi
  done
  # Nothing made without a certificate is signed.
  if osslsigncode verify -CAfile "$IS/imza.pem" -in "$IS/gercek/Velmora_0.5.0_x64-setup.exe" \
    >/dev/null 2>&1; then
    dur "imzasız kurulum dosyası imzalı görünüyor"
  fi
  adim "tamam"
}

case "${1:-}" in
  hazirla | nsis | msi | imza) "$1" ;;
  *)
    echo "kullanım: $0 hazirla|nsis|msi|imza" >&2
    exit 2
    ;;
esac
