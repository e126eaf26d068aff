# The Debian package: `cmake --build --preset release --target package`
# (scripts/paketle.sh) makes velmora-masaustu_<version>_amd64.deb. The program,
# desktop entry and icons are installed in CMakeLists.txt; the rest is here.
if(WIN32)
  return()
endif()

set(PAKET_ADI velmora-masaustu)  # the product record's package name; the updater asks dpkg for it
set(PAKET_KAYNAK "${CMAKE_SOURCE_DIR}/paketleme")
set(PAKET_YAPI "${CMAKE_BINARY_DIR}/paket")

# Manual page and changelog, compressed as Debian wants them: best
# compression, no name or time stamp in the gzip header.
set(_sikistirilanlar "")
foreach(ikili IN ITEMS "velmora.1|velmora.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" ikili "${ikili}")
  list(GET ikili 0 girdi)
  list(GET ikili 1 cikti)
  add_custom_command(
    OUTPUT "${PAKET_YAPI}/${cikti}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PAKET_YAPI}"
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${PAKET_KAYNAK}/${girdi}" "${PAKET_YAPI}/${cikti}"
    DEPENDS "${PAKET_KAYNAK}/${girdi}"
    VERBATIM)
  list(APPEND _sikistirilanlar "${PAKET_YAPI}/${cikti}")
endforeach()
add_custom_target(paket_dosyalari ALL DEPENDS ${_sikistirilanlar})

install(FILES "${PAKET_KAYNAK}/com.quorin.velmora.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${PAKET_YAPI}/velmora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${PAKET_YAPI}/changelog.gz" "${PAKET_KAYNAK}/copyright"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PAKET_ADI})
# Installed, never enabled: a till user enables the service (README, "Till
# terminals"), which pulls in the path unit that restarts it after an update.
install(FILES "${PAKET_KAYNAK}/velmora.service" "${PAKET_KAYNAK}/velmora-guncellendi.path"
        DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PAKET_ADI})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorin)
set(CPACK_PACKAGE_CONTACT "Quorin <destek@quorin.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/paketler")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point-of-sale desktop that keeps selling offline")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora masaüstü opens the checkout and the back office of the Velmora
point-of-sale web application in its own window. Every request goes
through a local proxy that keeps the session and caches pages and data,
so the checkout screens keep working while the shop is offline. It also
reads serial barcode scanners, prints raw receipts and updates itself
from signed releases.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://app.velmora.example/")
# Dependencies come from the binary's libraries (dpkg-shlibdeps), plus the
# system's CA roots, which every TLS connection is verified against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ca-certificates)
# xdg-open hands a downloaded update to the desktop's package installer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
