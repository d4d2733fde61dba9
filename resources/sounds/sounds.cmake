# The two result sounds are made at build time by a small script, so nothing
# binary is kept in the sources. They join the firmware image in nv7resources.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SOUNDS_DIR ${CMAKE_CURRENT_BINARY_DIR}/sounds)
set(sound_files ${SOUNDS_DIR}/Sound_ring5.wav ${SOUNDS_DIR}/Sound_alarm1.wav)
add_custom_command(OUTPUT ${sound_files}
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/sounds/make_sounds.py ${SOUNDS_DIR}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sounds/make_sounds.py
    COMMENT "Making the result sounds")

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/sounds/sounds.qrc.in ${SOUNDS_DIR}/sounds.qrc @ONLY)
set(sounds_rcc ${CMAKE_CURRENT_BINARY_DIR}/qrc_sounds.cpp)
add_custom_command(OUTPUT ${sounds_rcc}
    COMMAND Qt6::rcc --name sounds --output ${sounds_rcc} ${SOUNDS_DIR}/sounds.qrc
    DEPENDS ${sound_files} ${SOUNDS_DIR}/sounds.qrc
    COMMENT "Embedding the result sounds")
set_source_files_properties(${sounds_rcc} PROPERTIES SKIP_AUTOGEN ON)
target_sources(nv7resources PRIVATE ${sounds_rcc})
