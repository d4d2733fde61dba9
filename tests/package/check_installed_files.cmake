# Installs the build into STAGE_DIR as the package does and checks what lands
# there: exactly the files below (no test, benchmark or fuzz program, no live
# access.ini), a desktop entry whose program and icon are installed, icons of
# the pixel size that their hicolor directory promises, a manual page for every
# program, compressed files that carry no name or time stamp, and a changelog
# whose latest entry is the version being installed.
#   cmake -DBUILD_DIR=<build> -DSTAGE_DIR=<scratch> -DVERSION=<version> -P check_installed_files.cmake
cmake_minimum_required(VERSION 3.25)

set(expected_files
    bin/nv7sim
    bin/nv7update
    bin/nv7update-cli
    lib/udev/rules.d/61-nv7update.rules
    share/applications/nv7update.desktop
    share/doc/nv7update/README.md
    share/doc/nv7update/docs/architecture.md
    share/doc/nv7update/docs/benchmarks.md
    share/doc/nv7update/docs/command-line.md
    share/doc/nv7update/docs/development.md
    share/doc/nv7update/docs/engineer.md
    share/doc/nv7update/docs/fault-matrix.md
    share/doc/nv7update/docs/installing.md
    share/doc/nv7update/docs/operator.md
    share/doc/nv7update/docs/station.md
    share/doc/nv7update/changelog.gz
    share/doc/nv7update/copyright
    share/doc/nv7update/examples/access.ini.example
    share/icons/hicolor/128x128/apps/nv7update.png
    share/icons/hicolor/16x16/apps/nv7update.png
    share/icons/hicolor/24x24/apps/nv7update.png
    share/icons/hicolor/256x256/apps/nv7update.png
    share/icons/hicolor/32x32/apps/nv7update.png
    share/icons/hicolor/48x48/apps/nv7update.png
    share/icons/hicolor/64x64/apps/nv7update.png
    share/icons/hicolor/scalable/apps/nv7update.svg
    share/man/man1/nv7sim.1.gz
    share/man/man1/nv7update-cli.1.gz
    share/man/man1/nv7update.1.gz)

set(faults "")
macro(fault text)
    string(APPEND faults "  ${text}\n")
endmacro()

file(REMOVE_RECURSE "${STAGE_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE_DIR}"
                RESULT_VARIABLE install_result OUTPUT_QUIET)
if(NOT install_result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed: ${install_result}")
endif()

file(GLOB_RECURSE installed_files LIST_DIRECTORIES false RELATIVE "${STAGE_DIR}" "${STAGE_DIR}/*")
list(SORT installed_files)
list(SORT expected_files)
foreach(path IN LISTS installed_files)
    if(NOT path IN_LIST expected_files)
        fault("installed, not meant to be: ${path}")
    endif()
endforeach()
foreach(path IN LISTS expected_files)
    if(NOT path IN_LIST installed_files)
        fault("missing: ${path}")
    endif()
endforeach()

# The menu starts Exec= from PATH and looks Icon= up in the icon theme.
set(desktop_file "${STAGE_DIR}/share/applications/nv7update.desktop")
if(EXISTS "${desktop_file}")
    file(STRINGS "${desktop_file}" exec_line REGEX "^Exec=")
    file(STRINGS "${desktop_file}" icon_line REGEX "^Icon=")
    string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec_program "${exec_line}")
    string(REGEX REPLACE "^Icon=" "" icon_name "${icon_line}")
    if(NOT exec_program OR NOT EXISTS "${STAGE_DIR}/bin/${exec_program}")
        fault("the desktop entry starts '${exec_program}', which is not installed in bin/")
    endif()
    file(GLOB themed_icons "${STAGE_DIR}/share/icons/hicolor/*/apps/${icon_name}.*")
    if(NOT icon_name OR NOT themed_icons)
        fault("the desktop entry's icon '${icon_name}' is not in the hicolor theme")
    endif()
endif()

# A PNG's width and height are the two big-endian words after its IHDR tag.
file(GLOB png_files "${STAGE_DIR}/share/icons/hicolor/*x*/apps/*.png")
foreach(png IN LISTS png_files)
    string(REGEX REPLACE ".*/hicolor/([0-9]+)x([0-9]+)/.*" "\\1;\\2" promised "${png}")
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 24 8 ihdr_tag)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT ihdr_tag STREQUAL "49484452")
        fault("not a PNG: ${png}")
    elseif(NOT "${width};${height}" STREQUAL "${promised}")
        fault("${png} is ${width}x${height}")
    endif()
endforeach()

file(GLOB programs RELATIVE "${STAGE_DIR}/bin" "${STAGE_DIR}/bin/*")
foreach(program IN LISTS programs)
    if(NOT EXISTS "${STAGE_DIR}/share/man/man1/${program}.1.gz")
        fault("bin/${program} has no manual page share/man/man1/${program}.1.gz")
    endif()
endforeach()

# gzip's header: magic 1f8b, method 08, flags without FNAME (0x08), then the
# four bytes of the modification time, which -n leaves zero.
file(GLOB_RECURSE gzip_files "${STAGE_DIR}/*.gz")
foreach(gz IN LISTS gzip_files)
    file(READ "${gz}" header LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 6 magic)
    string(SUBSTRING "${header}" 6 2 flags)
    string(SUBSTRING "${header}" 8 8 mtime)
    math(EXPR has_name "0x${flags} & 8")
    if(NOT magic STREQUAL "1f8b08")
        fault("not gzip: ${gz}")
    elseif(NOT has_name EQUAL 0 OR NOT mtime STREQUAL "00000000")
        fault("${gz} carries a file name or a time stamp (gzip -9n)")
    endif()
endforeach()

# dpkg and apt show the changelog's latest entry as what is installed.
set(changelog "${STAGE_DIR}/share/doc/nv7update/changelog.gz")
if(EXISTS "${changelog}")
    set(changelog_text "${STAGE_DIR}/changelog.txt")
    string(REPLACE "." "\\." version_pattern "${VERSION}")
    execute_process(COMMAND gzip -dc "${changelog}" OUTPUT_FILE "${changelog_text}" RESULT_VARIABLE gunzip_result)
    file(READ "${changelog_text}" first_line LIMIT 200)
    string(REGEX REPLACE "\n.*" "" first_line "${first_line}")
    file(REMOVE "${changelog_text}")
    if(NOT gunzip_result EQUAL 0)
        fault("changelog.gz does not decompress")
    elseif(NOT first_line MATCHES "^nv7update \\(${version_pattern}\\) [a-z-]+; urgency=[a-z]+$")
        fault("the changelog's latest entry is not version ${VERSION}: ${first_line}")
    endif()
endif()

if(faults)
    message(FATAL_ERROR "The installation in ${STAGE_DIR} is not what the package should hold:\n${faults}")
endif()
list(LENGTH installed_files installed_count)
message(STATUS "${installed_count} files installed as expected")
