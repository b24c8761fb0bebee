# updatetool_sign_windows_program(<target>)
#
# A Windows release is signed (Authenticode) after its payload was appended,
# so that the signature covers the payload too: osslsigncode puts the
# certificate table behind it, and the program finds its payload before the
# table (host/payload_end.h). Unsigned unless both of these are given:
#   UPDATETOOL_SIGNING_CERT   the certificate (PEM, or an SPC file)
#   UPDATETOOL_SIGNING_KEY    its private key (PEM); kept outside the source tree
include_guard(GLOBAL)

set(UPDATETOOL_SIGNING_CERT "" CACHE FILEPATH "Certificate that signs the Windows program files (unsigned when empty)")
set(UPDATETOOL_SIGNING_KEY "" CACHE FILEPATH "Private key of UPDATETOOL_SIGNING_CERT")
if(UPDATETOOL_SIGNING_CERT OR UPDATETOOL_SIGNING_KEY)
  if(NOT UPDATETOOL_SIGNING_CERT OR NOT UPDATETOOL_SIGNING_KEY)
    message(FATAL_ERROR "Signing needs both UPDATETOOL_SIGNING_CERT and UPDATETOOL_SIGNING_KEY")
  endif()
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
endif()

function(updatetool_sign_windows_program target)
  if(NOT UPDATETOOL_SIGNING_CERT)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${UPDATETOOL_SIGNING_CERT}" "${UPDATETOOL_SIGNING_KEY}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${OSSLSIGNCODE}" sign -certs "${UPDATETOOL_SIGNING_CERT}" -key "${UPDATETOOL_SIGNING_KEY}"
            -n UpdateTool -h sha256 -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
