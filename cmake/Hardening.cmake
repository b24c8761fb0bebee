# The program that ships is built hardened: position-independent, stack
# protector, fortified libc calls, full RELRO with immediate binding and
# control-flow protection. Applied to the project's own targets through the
# updatetool_warnings interface every one of them links, so third-party code
# keeps its own flags. The sanitizer and fuzz builds are for tests only and
# never packaged; FORTIFY gets in their way, so they are left as they are.
#
# A Windows program file (PE) has no RELRO and no ELF stack note: there the
# linker marks it relocatable at a random base (ASLR, also above 4 GiB) and
# its data not executable (DEP), and the stack protector and FORTIFY stay.
option(UPDATETOOL_HARDEN "Build the release hardened (stack protector, FORTIFY, full RELRO, CET)" ON)
if(UPDATETOOL_HARDEN AND NOT UPDATETOOL_SANITIZE AND NOT UPDATETOOL_TSAN AND NOT UPDATETOOL_FUZZ)
  add_library(updatetool_hardening INTERFACE)
  target_compile_options(updatetool_hardening INTERFACE -fstack-protector-strong)
  # FORTIFY needs optimisation. Undefined first, so that a value from
  # CXXFLAGS cannot clash with ours.
  target_compile_options(updatetool_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  if(WIN32)
    # MinGW keeps the stack protector's and FORTIFY's checks in libssp, which
    # the compiler links when the link line names the protector too.
    target_link_options(updatetool_hardening INTERFACE -fstack-protector-strong
      -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  else()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    target_compile_options(updatetool_hardening INTERFACE -fstack-clash-protection -fcf-protection=full)
    target_link_options(updatetool_hardening INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  endif()
  target_link_libraries(updatetool_warnings INTERFACE updatetool_hardening)
endif()
