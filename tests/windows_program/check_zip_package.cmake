# The Windows zip package, made by CPack from this build and unpacked:
#   cmake -DBUILD_DIR=<build> -DSCRATCH=<dir> -DVERSION=<package version>
#         -DKEY_DIR=<key set> -DOBJDUMP=<objdump for the target> -P check_zip_package.cmake
# It holds both program files exactly as the build left them (their payloads
# behind the image), the README, licence and changelog with Windows line
# ends, and nothing of the key set's signing half. The program files import
# only Windows' own DLLs, carry their version and manifest, and are marked
# for ASLR and DEP.
cmake_minimum_required(VERSION 3.25)
set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
execute_process(COMMAND cpack -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(name "UpdateTool-${VERSION}-windows-x64")
if(NOT result EQUAL 0 OR NOT EXISTS "${SCRATCH}/${name}.zip")
  message(FATAL_ERROR "cpack made no ${name}.zip:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${SCRATCH}/${name}.zip" WORKING_DIRECTORY "${SCRATCH}/unpacked"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name}.zip does not unpack")
endif()

set(root "${SCRATCH}/unpacked/${name}")
file(GLOB_RECURSE packed LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
list(SORT packed)
set(expected CHANGELOG.txt LICENSE.txt README.txt UpdateTool-R05.exe UpdateTool.exe)
if(NOT packed STREQUAL expected)
  fail("the package holds '${packed}', not '${expected}'")
endif()

foreach(program UpdateTool UpdateTool-R05)
  file(SHA256 "${root}/${program}.exe" packed_hash)
  file(SHA256 "${BUILD_DIR}/app/${program}.exe" built_hash)
  if(NOT packed_hash STREQUAL built_hash)
    fail("${program}.exe differs from the build's (its payload must stay behind the image)")
  endif()
  execute_process(COMMAND "${OBJDUMP}" -p "${root}/${program}.exe" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    if(import MATCHES "DLL Name: lib")
      fail("${program}.exe needs a DLL that is not Windows' own: ${import}")
    endif()
  endforeach()
  foreach(flag HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
    if(NOT headers MATCHES "${flag}")
      fail("${program}.exe is not marked ${flag}")
    endif()
  endforeach()
  file(READ "${root}/${program}.exe" bytes HEX)
  # "asInvoker" in the manifest; no active code page; "ProductVersion" in UTF-16.
  string(HEX "asInvoker" as_invoker)
  string(HEX "activeCodePage" active_code_page)
  if(NOT bytes MATCHES "${as_invoker}")
    fail("${program}.exe has no manifest asking for the invoker's rights")
  endif()
  if(bytes MATCHES "${active_code_page}")
    fail("${program}.exe sets an active code page")
  endif()
  if(NOT bytes MATCHES "500072006f006400750063007400560065007200730069006f006e00")
    fail("${program}.exe has no version resource")
  endif()
endforeach()

foreach(text README.txt LICENSE.txt CHANGELOG.txt)
  file(READ "${root}/${text}" content)
  string(REPLACE "\r\n" "" without_crlf "${content}")
  if(NOT content MATCHES "\r\n" OR without_crlf MATCHES "\n")
    fail("${text} does not have Windows line ends")
  endif()
endforeach()

# The signing half of the key set: in no file, as text or as bytes.
file(READ "${KEY_DIR}/rsa-sign-exponent.hex" sign_hex)
string(REGEX REPLACE "[ \t\r\n]" "" sign_hex "${sign_hex}")
string(TOLOWER "${sign_hex}" sign_hex)
string(HEX "${sign_hex}" sign_hex_as_text)
foreach(file IN LISTS packed)
  file(READ "${root}/${file}" bytes HEX)
  if(bytes MATCHES "${sign_hex}" OR bytes MATCHES "${sign_hex_as_text}")
    fail("${file} holds the signing exponent")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The Windows package:\n${failures}")
endif()
message(STATUS "${name}.zip: ${packed}")
