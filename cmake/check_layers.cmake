# Fails the build when a source file includes a header of a layer above it:
#   domain            nothing of data, services, ui, app, cli
#   data, services    nothing of each other, ui, app, cli
#   ui/theme, widgets nothing of data, services, the screens, app, cli
#   ui/<screen>       nothing of app or cli
#   cli               nothing of ui or app
# Run as: cmake -DSOURCE_DIR=<repo>/src -DSTAMP=<file> -P check_layers.cmake
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(violations "")
foreach(source ${sources})
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${source}")
  if(rel MATCHES "^domain/")
    set(forbidden "^(data|services|ui|app|cli)/")
  elseif(rel MATCHES "^data/")
    set(forbidden "^(services|ui|app|cli)/")
  elseif(rel MATCHES "^services/")
    set(forbidden "^(data|ui|app|cli)/")
  elseif(rel MATCHES "^ui/(theme|widgets)/")
    set(forbidden "^(data/|services/|app/|cli/|ui/[^/]+/)")
    set(allowed "^ui/(theme|widgets)/")
  elseif(rel MATCHES "^ui/")
    set(forbidden "^(app|cli)/")
  elseif(rel MATCHES "^cli/")
    set(forbidden "^(ui|app)/")
  else()
    continue()
  endif()
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "${forbidden}")
      if(DEFINED allowed AND header MATCHES "${allowed}")
        continue()
      endif()
      string(APPEND violations "  src/${rel} includes \"${header}\"\n")
    endif()
  endforeach()
  unset(allowed)
endforeach()
if(violations)
  message(FATAL_ERROR "Include against the layers (a lower layer may not include a higher one):\n"
                      "${violations}")
endif()
file(WRITE "${STAMP}" "ok\n")
