# Writes the file INPUT as a C++ header OUTPUT that defines the
# std::string_view NAME holding its text, as a raw string literal:
#   cmake -DINPUT=style.css -DOUTPUT=style.h -DNAME=style_sheet -P embed_text.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the end of the raw string: )text\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made from the style sheet at build time; edit that file, not this one.\n"
  "#include <string_view>\n"
  "constexpr std::string_view ${NAME} = R\"text(${text})text\";\n")
# Only a changed text touches the header, so that nothing rebuilds for less.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
