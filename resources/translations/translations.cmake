# The English translation: translations/*.ts in the sources (scripts/
# update-translations refreshes them), compiled here into .qm files that join
# nv7resources under :/i18n.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(translation_sources ${CMAKE_SOURCE_DIR}/translations/nv7update_en.ts)
set(TRANSLATIONS_DIR ${CMAKE_CURRENT_BINARY_DIR}/i18n)
set_source_files_properties(${translation_sources} PROPERTIES OUTPUT_LOCATION ${TRANSLATIONS_DIR})
qt_add_lrelease(nv7resources TS_FILES ${translation_sources}
    QM_FILES_OUTPUT_VARIABLE translation_files)
qt_add_resources(nv7resources translations PREFIX /i18n BASE ${TRANSLATIONS_DIR}
    FILES ${translation_files})
