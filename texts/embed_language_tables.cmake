# Writes a C++ source that holds every language table file as a byte array.
#   cmake -DOUTPUT=<file.cpp> -DTABLES=<path|path|...> [-DFUNCTION=<name>] -P embed_language_tables.cmake
# The paths come joined with '|' because a ';' list does not survive a command line.
if(NOT DEFINED OUTPUT)
  message(FATAL_ERROR "OUTPUT is required")
endif()
if(NOT DEFINED FUNCTION)
  set(FUNCTION embeddedTables)
endif()
string(REPLACE "|" ";" tables "${TABLES}")
list(SORT tables)

# Sixteen bytes to a source line.
set(row_pattern "")
foreach(i RANGE 1 16)
  string(APPEND row_pattern "0x[0-9a-f][0-9a-f], ")
endforeach()

set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS tables)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    set(bytes "0x00")  # a C++ array cannot be empty; the size below stays 0
    set(size 0)
  else()
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
    string(REGEX REPLACE "(${row_pattern})" "\\1\n    " bytes "${bytes}")
  endif()
  string(APPEND arrays "// ${name}\nconst uint8_t table${index}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {\"${name}\", table${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
  set(body "std::span<const EmbeddedTable> ${FUNCTION}() { return {}; }\n")
else()
  string(CONCAT body "namespace {\n\n${arrays}const EmbeddedTable kTables[] = {\n${entries}};\n\n}  // namespace\n\n"
         "std::span<const EmbeddedTable> ${FUNCTION}() { return kTables; }\n")
endif()

set(text "// Generated from resources/lang/ at build time; edit the tables there, not this file.\n")
string(APPEND text "#include \"texts/embedded_tables.h\"\n\n" "${body}")

file(WRITE "${OUTPUT}" "${text}")
