# Every third-party library the core links, found once for the whole tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Concurrent DBus Widgets Svg Test)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample libswscale)
# Debian's sphinxbase.pc names an include folder that does not exist, which an imported
# target refuses; keep only the folders that are there.
pkg_check_modules(SPHINX REQUIRED pocketsphinx sphinxbase)
set(SPHINX_EXISTING_INCLUDE_DIRS "")
foreach(dir ${SPHINX_INCLUDE_DIRS})
    if(EXISTS ${dir})
        list(APPEND SPHINX_EXISTING_INCLUDE_DIRS ${dir})
    endif()
endforeach()
add_library(lumaro_sphinx INTERFACE)
target_include_directories(lumaro_sphinx SYSTEM INTERFACE ${SPHINX_EXISTING_INCLUDE_DIRS})
target_link_libraries(lumaro_sphinx INTERFACE ${SPHINX_LINK_LIBRARIES})
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)

# The application's own: its store, its journal and its coroutines on the Qt event loop.
find_package(SQLiteCpp REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
find_package(QCoro6 REQUIRED COMPONENTS Core DBus)

find_package(GTest REQUIRED)
find_package(benchmark QUIET)
