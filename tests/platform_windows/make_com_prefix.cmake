# Makes the Wine prefix of the COM port tests: COM1 to COM12 taken from fixed
# paths in PORTS (the peer links COM1 and COM2 to its pseudo-terminals for
# each run), so that the machine's own first serial port becomes COM13 and is
# never written. Wine makes the COM devices from the Ports key when its
# server starts; a link under dosdevices/ alone would be reset then.
#
#   cmake -DWINE64=... -DWINESERVER=... -DPREFIX=... -DPORTS=... -DSTAMP=... -P make_com_prefix.cmake
foreach(variable WINE64 WINESERVER PREFIX PORTS STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_com_prefix.cmake needs ${variable}")
  endif()
endforeach()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
file(MAKE_DIRECTORY "${PORTS}")

set(ports "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n")
foreach(port RANGE 1 12)
  string(APPEND ports "\"COM${port}\"=\"${PORTS}/COM${port}\"\n")
endforeach()
file(WRITE "${PORTS}/ports.reg" "${ports}")

execute_process(COMMAND "${WINE64}" wineboot --init RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "wineboot failed in ${PREFIX}")
endif()
execute_process(COMMAND "${WINE64}" reg import "${PORTS}/ports.reg" RESULT_VARIABLE imported OUTPUT_QUIET ERROR_QUIET)
if(NOT imported EQUAL 0)
  message(FATAL_ERROR "the Ports key could not be written in ${PREFIX}")
endif()
# The next server start makes the COM devices from the key.
execute_process(COMMAND "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND "${WINESERVER}" -w)
file(TOUCH "${STAMP}")
