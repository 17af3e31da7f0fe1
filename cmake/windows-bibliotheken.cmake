# The core's libraries for the Windows cross-build, as static libraries from the prefix that
# scripts/test-windows builds (CMAKE_FIND_ROOT_PATH of cmake/mingw-w64.cmake). Each becomes an
# imported target carrying the definitions that its static use needs and the system libraries
# it calls. Digests come from Windows' own CNG (bcrypt), so no OpenSSL is needed.
function(kelvaro_windows_bibliothek ziel name)
  find_library(KELVARO_LIB_${ziel} NAMES ${name} REQUIRED)
  add_library(${ziel} STATIC IMPORTED GLOBAL)
  set_target_properties(${ziel} PROPERTIES IMPORTED_LOCATION ${KELVARO_LIB_${ziel}})
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEFINITIONEN;BIBLIOTHEKEN")
  if(ARG_DEFINITIONEN)
    set_target_properties(${ziel} PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINITIONEN}")
  endif()
  if(ARG_BIBLIOTHEKEN)
    set_target_properties(${ziel} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARG_BIBLIOTHEKEN}")
  endif()
endfunction()

# GCC 12 warns falsely (-Wrestrict, inside std::string) at -O3: release builds at -O2.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

find_path(KELVARO_WINDOWS_INCLUDE NAMES xlsxwriter.h REQUIRED)
# The headers of all of them lie in one folder; the tests include some directly (zip.h,
# sqlite3.h, expat.h).
include_directories(SYSTEM ${KELVARO_WINDOWS_INCLUDE})

# zlib: Debian's mingw build (libz-mingw-w64-dev), the static one.
kelvaro_windows_bibliothek(kelvaro_zlib libz.a)
kelvaro_windows_bibliothek(kelvaro_sqlite3 libsqlite3.a)
kelvaro_windows_bibliothek(kelvaro_utf8proc libutf8proc.a DEFINITIONEN UTF8PROC_STATIC)
kelvaro_windows_bibliothek(kelvaro_zip libzip.a DEFINITIONEN ZIP_STATIC
  BIBLIOTHEKEN kelvaro_zlib bcrypt advapi32)
kelvaro_windows_bibliothek(kelvaro_isal libisal.a)
kelvaro_windows_bibliothek(kelvaro_xlsxwriter libxlsxwriter.a BIBLIOTHEKEN kelvaro_zlib)
kelvaro_windows_bibliothek(SQLiteCpp libSQLiteCpp.a BIBLIOTHEKEN kelvaro_sqlite3)
kelvaro_windows_bibliothek(kelvaro_expat libexpat.a DEFINITIONEN XML_STATIC)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)

set(KELVARO_CORE_BIBLIOTHEKEN kelvaro_utf8proc kelvaro_zip kelvaro_isal kelvaro_xlsxwriter
  SQLiteCpp kelvaro_expat bcrypt)

# The server database needs libpq. A native build takes MSYS2's (mingw-w64-ucrt-x86_64-postgresql)
# when it is there; the cross-build here has none and leaves the server out (an address
# postgresql://… then gives a German message).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PostgreSQL)
  if(PostgreSQL_FOUND)
    list(APPEND KELVARO_CORE_BIBLIOTHEKEN PostgreSQL::PostgreSQL)
    set(KELVARO_MIT_POSTGRES ON)
  endif()
endif()
