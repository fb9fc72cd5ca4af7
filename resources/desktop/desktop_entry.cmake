# Included at install time (the prefix is known only then) with PREFIX, DESKTOP_IN and
# DESKTOP_OUT set: writes the desktop entry DESKTOP_OUT from DESKTOP_IN with its Exec line naming
# PREFIX/bin/palodrem, quoted and escaped as desktop entries require (a backslash, quote, backquote or dollar sign escaped inside the quotes, then every
# backslash doubled for the entry's string syntax, and "%" doubled as it is no field code).
set(exec "${PREFIX}/bin/palodrem")
foreach(c "\\" "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" exec "${exec}")
endforeach()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(PALODREM_EXEC "\"${exec}\"")
configure_file("${DESKTOP_IN}" "${DESKTOP_OUT}" @ONLY)
