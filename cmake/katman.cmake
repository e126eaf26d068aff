# Fails when a file of src/${KLASOR} includes a header of another folder of
# src/ that is not in IZINLI (the folders it links), in either form
# ("folder/x.h" or <folder/x.h>); writes DAMGA otherwise. DAMGA's folder is
# made here: Ninja makes an output's folder itself, Make does not.
file(GLOB _adaylar LIST_DIRECTORIES true "${KAYNAK}/*")
set(_klasorler "")
foreach(a IN LISTS _adaylar)
  if(IS_DIRECTORY "${a}")
    get_filename_component(_ad "${a}" NAME)
    list(APPEND _klasorler "${_ad}")
  endif()
endforeach()

set(_hatalar "")
foreach(dosya IN LISTS DOSYALAR)
  file(STRINGS "${dosya}" _satirlar REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\"<>/]+/")
  foreach(satir IN LISTS _satirlar)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\"<>/]+)/.*$" "\\1" _hedef "${satir}")
    list(FIND _klasorler "${_hedef}" _bizim)
    list(FIND IZINLI "${_hedef}" _izinli)
    if(_bizim GREATER -1 AND NOT _hedef STREQUAL "${KLASOR}" AND _izinli EQUAL -1)
      string(APPEND _hatalar "  ${dosya}: ${satir}\n")
    endif()
  endforeach()
endforeach()

if(_hatalar)
  message(FATAL_ERROR "src/${KLASOR} may use only: ${IZINLI}\n${_hatalar}")
endif()
file(WRITE "${DAMGA}" "")
