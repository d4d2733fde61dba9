# What the Debian package carries, checked without building it: the desktop
# entry against desktop-file-validate, and an installation into a scratch
# directory against the list of files the package is meant to hold.
add_test(NAME package_desktop_entry
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/validate_desktop_entry.sh
               ${CMAKE_SOURCE_DIR}/packaging/nv7update.desktop)
# 77: desktop-file-validate is not installed (scripts/setup installs it).
set_tests_properties(package_desktop_entry PROPERTIES LABELS package SKIP_RETURN_CODE 77)

add_test(NAME package_installed_files
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                             -DSTAGE_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-stage
                             -DVERSION=${PROJECT_VERSION}
                             -P ${CMAKE_CURRENT_SOURCE_DIR}/package/check_installed_files.cmake)
set_tests_properties(package_installed_files PROPERTIES LABELS package)

# The serial adapter rule against a table of devices: the named USB-serial
# chips are kept from ModemManager, real modems are not.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME package_udev_rule
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/package/udev_rule_matching.py
            ${CMAKE_SOURCE_DIR}/packaging/61-nv7update.rules)
set_tests_properties(package_udev_rule PROPERTIES LABELS package)

# The manual pages name every option, command and item that the programs'
# --help names, and render without a warning.
add_test(NAME package_manual_pages
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/check_manual_pages.sh ${CMAKE_BINARY_DIR}/packaging/man
               $<TARGET_FILE:nv7update-cli> $<TARGET_FILE:nv7sim> $<TARGET_FILE:nv7update>)
set_tests_properties(package_manual_pages PROPERTIES LABELS package ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The package itself, made by CPack from this build tree, checked by lintian.
# 77: lintian, cpack or dpkg-shlibdeps is not installed (scripts/setup
# installs them).
add_test(NAME package_lintian
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/lintian_package.sh ${CMAKE_BINARY_DIR}
               ${CMAKE_CURRENT_BINARY_DIR}/package-lintian)
set_tests_properties(package_lintian PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
