# The program that ships is built hardened: position-independent, stack
# protector, fortified libc calls, full RELRO with immediate binding and
# control-flow protection. Applied to the project's own targets through the
# updatetool_warnings interface every one of them links, so third-party code
# keeps its own flags. The sanitizer and fuzz builds are for tests only and
# never packaged; FORTIFY gets in their way, so they are left as they are.
option(UPDATETOOL_HARDEN "Build the release hardened (stack protector, FORTIFY, full RELRO, CET)" ON)
if(UPDATETOOL_HARDEN AND NOT UPDATETOOL_SANITIZE AND NOT UPDATETOOL_TSAN AND NOT UPDATETOOL_FUZZ)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_library(updatetool_hardening INTERFACE)
  target_compile_options(updatetool_hardening INTERFACE
    -fstack-protector-strong -fstack-clash-protection -fcf-protection=full)
  # FORTIFY needs optimisation. Undefined first, so that a value from
  # CXXFLAGS cannot clash with ours.
  target_compile_options(updatetool_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(updatetool_hardening INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  target_link_libraries(updatetool_warnings INTERFACE updatetool_hardening)
endif()
