# Fails when EXE imports a DLL that Windows does not always take from its own
# directory (a KnownDLL), or one that it loads only when a step needs it: an
# import is looked for beside the program first, where a download folder may
# hold a planted copy, before any code of the program runs; and it would
# load the DLL (and what it brings) at every start again.
set(allowed kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
    comdlg32.dll shlwapi.dll ws2_32.dll msvcrt.dll)
set(on_demand ole32.dll oleaut32.dll msimg32.dll version.dll)
# comctl32 is no KnownDLL: only the manifest's dependency on the common
# controls assembly makes Windows take it from the side-by-side store.
file(STRINGS ${EXE} side_by_side REGEX "Microsoft\\.Windows\\.Common-Controls")
if(side_by_side)
  list(APPEND allowed comctl32.dll)
endif()
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the imports of ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no import table found in ${EXE}")
endif()
set(bad)
set(early)
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(FIND allowed "${dll}" i)
  if(i LESS 0)
    list(APPEND bad "${dll}")
  endif()
  list(FIND on_demand "${dll}" i)
  if(i GREATER_EQUAL 0)
    list(APPEND early "${dll}")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
if(bad)
  message(FATAL_ERROR "${EXE} imports DLLs that Windows may take from beside it: ${bad}")
endif()
if(early)
  message(FATAL_ERROR "${EXE} imports DLLs that it loads on the first call that needs them: ${early}")
endif()
