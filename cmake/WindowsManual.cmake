cmake_minimum_required(VERSION 3.25)

# The manual as the zip holds it: the man page rendered for Windows (its
# register W, which gives Windows' facts and cmd and PowerShell examples)
# as plain text in
# UTF-8, for a system with no man command, as Notepad shows it best: lines
# of 78 columns, none split by a hyphen, CR LF line ends, no bold or
# underline made of backspaces, and every hyphen and minus the ASCII one, so
# that an option copied from it is the option.
#   cmake -DGROFF=... -DPAGE=man/mirvo.1 -DOUT=mirvo.txt -P WindowsManual.cmake
set(prelude "${OUT}.tr")
file(WRITE "${prelude}" ".char - \\N'45'\n.char \\- \\N'45'\n")
execute_process(
  COMMAND "${GROFF}" -man -Tutf8 -ww -rLL=78n -rHY=0 -rW=1 -P-c -P-b -P-u -P-o "${prelude}" "${PAGE}"
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
file(REMOVE "${prelude}")
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} (${status}): ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
