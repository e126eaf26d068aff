# Which files of src/ a build takes; the folder libraries and the fuzz
# build both ask here, so a file added to a folder reaches both.

# The .cpp files of src/<ad> for this OS: another OS's *_<os>.cpp and the
# program's main are left out.
function(velmora_klasor_kaynaklari ad cikti)
  file(GLOB _k CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${ad}/*.cpp")
  foreach(f IN LISTS _k)
    foreach(diger IN LISTS DIGER_SONEKLER)
      if(f MATCHES "${diger}\\.cpp$")
        list(REMOVE_ITEM _k "${f}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_ITEM _k "${CMAKE_SOURCE_DIR}/src/${ad}/main${PLATFORM_SONEKI}.cpp")
  set(${cikti} "${_k}" PARENT_SCOPE)
endfunction()

# The files of the folders named after `cikti` that build without the async
# runtime, the web view and the generated build settings: neither they nor
# any header of ours they include, however deep, include asio, <coroutine>,
# GTK, WebKit, GLib or X11 or yapi_ayarlari.h, or use co_await, co_return or
# co_yield (even in a comment). Clang 14 cannot build coroutines under the
# sanitizers, so the fuzz build takes these.
function(velmora_duz_kaynaklar cikti)
  set(_kirlilik "^[ \t]*#[ \t]*include[ \t]*[<\"](asio[/.]|coroutine>|gtk/|gdk/|webkit/|glib|gio/|X11/|yapi_ayarlari\\.h)|co_(await|return|yield)([^a-z_]|$)")
  set(_icerme "^[ \t]*#[ \t]*include[ \t]*[<\"][a-z_0-9]+/[^\">]+[\">]")
  file(GLOB_RECURSE _dosyalar CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*.h"
       "${CMAKE_SOURCE_DIR}/src/*.cpp")
  set(_kirli "")
  foreach(f IN LISTS _dosyalar)
    file(STRINGS "${f}" _satirlar REGEX "${_kirlilik}")
    if(_satirlar)
      list(APPEND _kirli "${f}")
    endif()
    file(STRINGS "${f}" _satirlar REGEX "${_icerme}")
    string(MAKE_C_IDENTIFIER "${f}" _ad)
    set(_icerir_${_ad} "")
    foreach(satir IN LISTS _satirlar)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]+)[\">].*$" "\\1" _h "${satir}")
      if(EXISTS "${CMAKE_SOURCE_DIR}/src/${_h}")
        list(APPEND _icerir_${_ad} "${CMAKE_SOURCE_DIR}/src/${_h}")
      endif()
    endforeach()
  endforeach()
  # A file that includes one of ours that cannot build cannot build either;
  # again until nothing changes.
  set(_degisti TRUE)
  while(_degisti)
    set(_degisti FALSE)
    foreach(f IN LISTS _dosyalar)
      if(f IN_LIST _kirli)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${f}" _ad)
      foreach(h IN LISTS _icerir_${_ad})
        if(h IN_LIST _kirli)
          list(APPEND _kirli "${f}")
          set(_degisti TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()

  set(_secilen "")
  foreach(klasor IN LISTS ARGN)
    velmora_klasor_kaynaklari(${klasor} _k)
    foreach(f IN LISTS _k)
      if(NOT f IN_LIST _kirli)
        list(APPEND _secilen "${f}")
      endif()
    endforeach()
  endforeach()
  set(${cikti} "${_secilen}" PARENT_SCOPE)
endfunction()
