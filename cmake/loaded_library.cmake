# For a program that loads a shared library itself (dlopen) rather than
# linking it: the library's soname, and the Debian package that holds it,
# as a dependency on at least the version installed here, since the
# package's tools see only the libraries that a program links.
#
# loaded_library(PREFIX SONAME_VAR DEPENDS_VAR): PREFIX is that of a
# pkg_check_modules() call, whose first link library is the shared one.
function(loaded_library prefix soname_var depends_var)
  list(GET ${prefix}_LINK_LIBRARIES 0 library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(failed OR NOT found)
    message(FATAL_ERROR "No soname found in ${library}")
  endif()
  set(${soname_var} ${CMAKE_MATCH_1} PARENT_SCOPE)

  # With /usr merged into /, a package may hold the file by either path.
  file(REAL_PATH ${library} file)
  string(REGEX REPLACE "^/usr/" "/" file_without_usr ${file})
  foreach(path IN ITEMS ${file} ${file_without_usr})
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                    ERROR_QUIET)
    if(NOT failed)
      break()
    endif()
  endforeach()
  if(failed OR NOT owner MATCHES "^([^:,]+)")
    message(WARNING "No Debian package holds ${file}: the package will not depend on it")
    set(${depends_var} "" PARENT_SCOPE)
    return()
  endif()
  set(package ${CMAKE_MATCH_1})
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package} OUTPUT_VARIABLE version)
  # The upstream version, without the Debian revision.
  string(REGEX REPLACE "-[^-]*$" "" version "${version}")
  set(${depends_var} "${package} (>= ${version})" PARENT_SCOPE)
endfunction()
