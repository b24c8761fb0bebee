# Makes the build tree's Wine prefix: cmake -DWINE=<wine64 command> -DPREFIX=<dir>
#   -DPORTS=<dir> -DSTAMP=<file> -P make_wine_prefix.cmake
#
# Wine takes COMn from HKLM\Software\Wine\Ports (value "COMn" = a Linux path)
# and lists those ports under Hardware\DeviceMap\SerialComm. COM1 to COM12 name
# fixed paths in PORTS, which the whole-program tests make links to their
# phones' pseudo-terminals; a path that is no link is a port without a device.
# With all twelve taken, the machine's own serial ports come after COM12 and
# no test can write to them.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${PORTS}")
separate_arguments(wine UNIX_COMMAND "${WINE}")

execute_process(COMMAND ${wine} wineboot --init RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${result})")
endif()

set(reg "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n")
foreach(n RANGE 1 12)
  string(APPEND reg "\"COM${n}\"=\"${PORTS}/COM${n}\"\r\n")
endforeach()
file(WRITE "${PREFIX}/ports.reg" "${reg}")
execute_process(COMMAND ${wine} reg import "${PREFIX}/ports.reg" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "reg import of the COM ports failed (${result})")
endif()

# The ports are read when the Wine server starts: stop this one, so that the
# first test starts one that lists them.
execute_process(COMMAND env "WINEPREFIX=${PREFIX}" sh -c "wineserver -k 2>/dev/null; wineserver -w")
file(TOUCH "${STAMP}")
