cmake_minimum_required(VERSION 3.25)

# The program's folders and the folders each may include from. Everything not
# listed for a folder is above it (or beside it: the window and the terminal
# front end know nothing of each other, nor do the two windows, Qt's and
# Win32's). The screens are the window's model,
# below every window toolkit: no toolkit header may appear in them.
set(allowed_platform "")
set(allowed_crypto "")
set(allowed_doralex "platform")
set(allowed_texts "platform")
set(allowed_host "platform;crypto;doralex;texts")
set(allowed_screens "platform;crypto;doralex;texts;host")
set(allowed_ui "platform;crypto;doralex;texts;host;screens")
set(allowed_winui "platform;crypto;doralex;texts;host;screens")
set(allowed_cli "platform;crypto;doralex;texts;host")
set(layers platform crypto doralex texts host screens ui winui cli app)

set(faults "")
foreach(layer IN LISTS layers)
  if(layer STREQUAL "app")
    continue()  # the program's entry joins everything
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    # The window toolkit's headers belong to the window alone.
    if(NOT layer STREQUAL "ui")
      file(STRINGS "${source}" toolkit REGEX "^[ \t]*#[ \t]*include[ \t]*<Q[A-Za-z]")
      foreach(line IN LISTS toolkit)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "  ${name} includes a window toolkit's header (${line})\n")
      endforeach()
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" target "${line}")
      # One system's implementation is the platform layer's own business: the
      # layers above see only its interfaces. The windows run on one system
      # each: Qt's on Linux, Win32's on Windows.
      if(line MATCHES "\"platform/linux/" AND NOT layer MATCHES "^(platform|ui)$")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "  ${name} includes one system's platform implementation (${line})\n")
      endif()
      if(line MATCHES "\"platform/windows/" AND NOT layer MATCHES "^(platform|winui)$")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "  ${name} includes one system's platform implementation (${line})\n")
      endif()
      if(target STREQUAL layer OR NOT target IN_LIST layers)
        continue()
      endif()
      if(NOT target IN_LIST allowed_${layer})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND faults "  ${name} includes ${target}/ (${line})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that look up:\n${faults}")
endif()
