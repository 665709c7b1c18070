# Writes the manual page from the program's own --help text, so the two never disagree.
# -DEXE=path -DOUT=file -DVERSION=x.y.z -DHOME_DIR=folder (a HOME of its own for the run)
file(MAKE_DIRECTORY "${HOME_DIR}/.config")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${HOME_DIR} XDG_CONFIG_HOME=${HOME_DIR}/.config DISPLAY=
          WAYLAND_DISPLAY= ${EXE} --help
  RESULT_VARIABLE status
  OUTPUT_VARIABLE usage
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT usage MATCHES "^Usage: mysqlferrox")
  message(FATAL_ERROR "${EXE} --help gave status ${status}:\n${usage}${errors}")
endif()

# The usage text as it stands, in a no-fill block: backslashes and hyphens escaped, and a line
# that starts with a dot or an apostrophe guarded so troff does not read it as a request.
string(REGEX REPLACE "\n$" "" usage "${usage}")
string(REPLACE "\\" "\\e" usage "${usage}")
string(REPLACE "-" "\\-" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")

string(TIMESTAMP month "%B %Y" UTC)
file(WRITE "${OUT}"
  ".TH MYSQLFERROX 1 \"${month}\" \"mysqlferrox ${VERSION}\" \"User Commands\"\n"
  ".SH NAME\n"
  "mysqlferrox \\- copy table data from one MySQL or MariaDB database into another\n"
  ".SH SYNOPSIS\n"
  ".B mysqlferrox\n"
  "[\\fIname\\fR=\\fIvalue\\fR ...]\n"
  ".br\n"
  ".B mysqlferrox\n"
  "\\-\\-help | \\-\\-version\n"
  ".SH DESCRIPTION\n"
  "The text below is what\n"
  ".B mysqlferrox \\-\\-help\n"
  "prints.\n"
  ".PP\n"
  ".nf\n"
  "${usage}\n"
  ".fi\n")
