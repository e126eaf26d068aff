# Compresses GIRDI with gzip into GZ and writes it as a C++ byte array into CIKTI.
file(ARCHIVE_CREATE OUTPUT "${GZ}" PATHS "${GIRDI}" FORMAT raw COMPRESSION GZip)
file(READ "${GZ}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _dizi "${_hex}")
file(WRITE "${CIKTI}" "// Generated from dist/index.html; do not edit.\n#include <cstddef>\nnamespace velmora {\nextern const unsigned char GOMULU_INDEX_GZ[] = {${_dizi}};\nextern const std::size_t GOMULU_INDEX_GZ_BOYUT = sizeof(GOMULU_INDEX_GZ);\n}\n")
