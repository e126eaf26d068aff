# Writes the text file GIRDI into CIKTI as a NUL-terminated C++ char array
# named AD in namespace AD_ALANI, so the text keeps no C++ escaping of its own.
file(READ "${GIRDI}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _dizi "${_hex}")
get_filename_component(_ad "${GIRDI}" NAME)
file(WRITE "${CIKTI}" "// Generated from ${_ad}; do not edit.\nnamespace ${AD_ALANI} {\nextern const unsigned char ${AD}[] = {${_dizi}0x00};\n}\n")
