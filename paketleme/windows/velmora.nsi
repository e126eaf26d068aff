; Velmora's installer program: per user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Velmora. Built by scripts/paketle.sh windows:
;   makensis -DSURUM=0.5.0 -DKAYNAK=<staging folder> -DCIKTI=<setup.exe>
;            [-DIMZALA=<command that signs the file given as its last argument>]
;            paketleme/windows/velmora.nsi
; KAYNAK holds velmora.exe, WebView2Loader.dll, velmora-bekle.exe and the
; licence texts.
;
; Switches: /S silent; /P passive (no pages, only the progress, closes by
; itself; what the updater uses); /R start the program when done (the
; updater passes it); /BEKLE=<seconds> how long to wait for a running
; velmora.exe (30 by default); /D=<folder> the folder (last, unquoted).
Unicode true
; The 64-bit stub: a 64-bit-only Windows (or wine) cannot run the 32-bit one.
Target amd64-unicode

!include LogicLib.nsh
!include FileFunc.nsh

!ifndef SURUM | KAYNAK | CIKTI
  !error "SURUM, KAYNAK ve CIKTI tanımlanmalı"
!endif

!define KAYIT "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; WebView2 runtime's client key (per machine under WOW6432Node, or per user).
!define WEBVIEW2_ISTEMCI "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_ADRESI "https://developer.microsoft.com/microsoft-edge/webview2/"

!ifdef IMZALA
  ; The installer and the uninstaller are signed as they are written.
  !finalize '${IMZALA} "%1"' = 0
  !uninstfinalize '${IMZALA} "%1"' = 0
!endif

Name "Velmora"
OutFile "${CIKTI}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
; An update goes where the program already is.
InstallDirRegKey HKCU "${KAYIT}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "Quorin"

VIProductVersion "${SURUM}.0"
VIAddVersionKey /LANG=0 "ProductName" "Velmora"
VIAddVersionKey /LANG=0 "CompanyName" "Quorin"
VIAddVersionKey /LANG=0 "FileDescription" "Velmora kurulumu"
VIAddVersionKey /LANG=0 "FileVersion" "${SURUM}"
VIAddVersionKey /LANG=0 "ProductVersion" "${SURUM}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© Quorin"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Turkish.nlf"

Var Pasif
Var Yeniden
Var Bekleme

Page directory DizinSayfasi
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  StrCpy $Pasif 0
  StrCpy $Yeniden 0
  StrCpy $Bekleme 30
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Pasif 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/R" $R1
  ${IfNot} ${Errors}
    StrCpy $Yeniden 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/BEKLE=" $R1
  ${IfNot} ${Errors}
    StrCpy $Bekleme $R1
  ${EndIf}

  ; The program cannot show a page without the WebView2 runtime, and this
  ; installer downloads nothing: it says where to get it and stops.
  ReadRegStr $R2 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_ISTEMCI}" "pv"
  ${If} $R2 == ""
  ${OrIf} $R2 == "0.0.0.0"
    ReadRegStr $R2 HKCU "Software\${WEBVIEW2_ISTEMCI}" "pv"
  ${EndIf}
  ${If} $R2 == ""
  ${OrIf} $R2 == "0.0.0.0"
    MessageBox MB_OK|MB_ICONSTOP "Velmora, Microsoft Edge WebView2 çalışma ortamıyla çalışır; bu bilgisayarda bulunamadı.$\r$\n$\r$\nWebView2 çalışma ortamını ${WEBVIEW2_ADRESI} adresinden (Evergreen) kurun, sonra bu kurulumu yeniden başlatın." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
FunctionEnd

Function DizinSayfasi
  ${If} $Pasif == 1
    Abort  ; skips the page
  ${EndIf}
FunctionEnd

Section "Velmora"
  ; The updater starts this installer and then exits: wait (bounded) for the
  ; old program to end before anything is copied, so that a program still
  ; running leaves every file as it was.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\velmora-bekle.exe" "${KAYNAK}\velmora-bekle.exe"
  DetailPrint "Çalışan Velmora'nın kapanması bekleniyor"
  ExecWait '"$PLUGINSDIR\velmora-bekle.exe" "$INSTDIR\velmora.exe" $Bekleme' $0
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONSTOP "Velmora hâlâ çalışıyor; kapatıp kurulumu yeniden başlatın." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${KAYNAK}\velmora.exe"
  File "${KAYNAK}\WebView2Loader.dll"
  File "${KAYNAK}\LISANS.txt"
  File "${KAYNAK}\WebView2Loader-LICENSE.txt"
  ; How this copy was installed, read by the updater.
  FileOpen $1 "$INSTDIR\kurulum-turu.txt" w
  FileWrite $1 "nsis$\r$\n"
  FileClose $1
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

  WriteRegStr HKCU "${KAYIT}" "DisplayName" "Velmora"
  WriteRegStr HKCU "${KAYIT}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KAYIT}" "Publisher" "Quorin"
  WriteRegStr HKCU "${KAYIT}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
  WriteRegStr HKCU "${KAYIT}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KAYIT}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KAYIT}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KAYIT}" "NoModify" 1
  WriteRegDWORD HKCU "${KAYIT}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $2 $3 $4
  IntFmt $2 "0x%08X" $2
  WriteRegDWORD HKCU "${KAYIT}" "EstimatedSize" $2

  ${If} $Yeniden == 1
    Exec '"$INSTDIR\velmora.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  ; A running program cannot be deleted: wait for it as the installer does.
  StrCpy $1 0
  ${Do}
    Delete "$INSTDIR\velmora.exe"
    ${IfNot} ${FileExists} "$INSTDIR\velmora.exe"
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 > 150
      MessageBox MB_OK|MB_ICONSTOP "Velmora hâlâ çalışıyor; kapatıp kaldırmayı yeniden başlatın." /SD IDOK
      SetErrorLevel 3
      Abort
    ${EndIf}
    Sleep 200
  ${Loop}
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\LISANS.txt"
  Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
  Delete "$INSTDIR\kurulum-turu.txt"
  Delete "$SMPROGRAMS\Velmora.lnk"
  DeleteRegKey HKCU "${KAYIT}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the user's data lives elsewhere (%LOCALAPPDATA%\com.quorin.velmora)
  ; and stays; anything else someone put here stays too.
  RMDir "$INSTDIR"
SectionEnd
