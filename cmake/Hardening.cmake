# The hardening Debian's own packages get (dpkg-buildflags with hardening=+all), for the
# programs that read macro text and options from anyone: stack protection, fortified library
# calls, stack-clash and control-flow protection, a position-independent executable, and
# relocations made read-only and bound at start. Only the code-generating flags are taken:
# optimisation, debug information and warnings stay the build type's and the project's.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(KARVELLON_HARDENING_COMPILE "")
set(KARVELLON_HARDENING_LINK "")
find_program(KARVELLON_DPKG_BUILDFLAGS dpkg-buildflags)
if(KARVELLON_DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        ${KARVELLON_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      continue()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag ${flags})
      if(flag MATCHES "^-Wl,")
        list(APPEND KARVELLON_HARDENING_LINK ${flag})
      elseif(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-|-fcf-protection|-mbranch-protection)")
        list(APPEND KARVELLON_HARDENING_COMPILE ${flag})
      endif()
    endforeach()
  endforeach()
endif()
# What hardening=+all brings on newer Debian releases, and without dpkg at all: added where
# the compiler takes it and the set above lacks it.
set(wanted -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  list(APPEND wanted -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND wanted -mbranch-protection=standard)
endif()
foreach(flag ${wanted})
  string(REGEX REPLACE "=.*" "" stem "${flag}")
  if(NOT KARVELLON_HARDENING_COMPILE MATCHES "(^|;)${stem}")
    string(MAKE_C_IDENTIFIER "KARVELLON_TAKES${flag}" takes)
    check_cxx_compiler_flag(${flag} ${takes})
    if(${takes})
      list(APPEND KARVELLON_HARDENING_COMPILE ${flag})
    endif()
  endif()
endforeach()
foreach(flag -Wl,-z,relro -Wl,-z,now)
  if(NOT flag IN_LIST KARVELLON_HARDENING_LINK)
    list(APPEND KARVELLON_HARDENING_LINK ${flag})
  endif()
endforeach()

# Fortified calls need the optimiser to see the sizes; a Debug build only warns about them.
foreach(flag ${KARVELLON_HARDENING_COMPILE})
  if(flag MATCHES "^-D_FORTIFY_SOURCE=")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${KARVELLON_HARDENING_LINK})
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
list(JOIN KARVELLON_HARDENING_COMPILE " " shown_compile)
list(JOIN KARVELLON_HARDENING_LINK " " shown_link)
message(STATUS "Hardened build: ${shown_compile} ${shown_link} (PIE)")
