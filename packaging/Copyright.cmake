# The package's copyright file in Debian's machine-readable format, its licence text taken from
# LICENSE at the root: cmake -DIN=LICENSE -DOUT=... -P Copyright.cmake
file(READ ${IN} licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
# In the format every line of the text is indented by one blank, and an empty line is " .".
string(REPLACE "\n" ";" lines "${licence}")
set(text "")
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        string(APPEND text " .\n")
    else()
        string(APPEND text " ${line}\n")
    endif()
endforeach()
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")
file(WRITE ${OUT}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: nalosale\n"
    "\n"
    "Files: *\n"
    "Copyright: ${CMAKE_MATCH_1}\n"
    "License: Expat\n"
    "${text}")
