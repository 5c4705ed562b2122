# Fails when a Windows executable imports a DLL that is not part of Windows
# (a MinGW runtime DLL, say): the programs are copied alone into a folder.
#   cmake -DOBJDUMP=... -DFILES="a.exe;b.exe" -P CheckImports.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(system_dlls
    advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 uxtheme version ws2_32
    bcrypt ucrtbase)
foreach(file ${FILES})
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the imports of ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  if(NOT names)
    message(FATAL_ERROR "${file} shows no imported DLLs")
  endif()
  foreach(entry ${names})
    string(REGEX REPLACE "DLL Name: " "" dll "${entry}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    string(REGEX REPLACE "\\.dll$" "" base "${lower}")
    if(NOT base IN_LIST system_dlls AND NOT base MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${file} imports ${dll}, which is not a system DLL: link it statically")
    endif()
  endforeach()
  get_filename_component(name ${file} NAME)
  message(STATUS "${name} imports system DLLs only")
endforeach()
