# Windows only: the program's icon as a multi-size .ico, made from the PNGs of packaging/icons, and a
# version resource for each program, both from the project's one version. Explorer, the Start menu
# and the installed programs list show them. PENNARO_ICON_PNGS comes from CMakeLists.txt.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PENNARO_ICO ${PENNARO_GENERATED_DIR}/pennaro.ico)
list(TRANSFORM PENNARO_ICON_PNGS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE _pngs)
add_custom_command(OUTPUT ${PENNARO_ICO}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows/make-ico.py ${PENNARO_ICO} ${_pngs}
  DEPENDS ${_pngs} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows/make-ico.py
  COMMENT "Making pennaro.ico" VERBATIM)

function(pennaro_windows_resources target description)
  set(PENNARO_RC_NAME ${target})
  set(PENNARO_RC_FILE ${target}.exe)
  set(PENNARO_RC_DESCRIPTION "${description}")
  set(rc ${PENNARO_GENERATED_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  # windres does not report the icon it reads: the dependency is stated here.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${PENNARO_ICO})
  target_sources(${target} PRIVATE ${rc} ${PENNARO_ICO})
endfunction()

pennaro_windows_resources(pennaro "交易紀錄")
pennaro_windows_resources(pennaro-cli "交易紀錄 命令列")
