# Runs `kelvaro --selbsttest` under xvfb-run and checks exit code and result file.
# FALL=ok: exit 0 and exactly "OK\n". FALL=fehler: the dealer is paid 0 %, exit 1, "FEHLER", an
# empty line and the export message.
file(REMOVE ${ERGEBNIS})
set(umgebung)
if(FALL STREQUAL "fehler")
  set(umgebung KELVARO_SELBSTTEST_NULL_PROZENT=1)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${umgebung} ${XVFB_RUN} -a ${PROGRAMM} --selbsttest ${ERGEBNIS}
  RESULT_VARIABLE code)
if(NOT EXISTS ${ERGEBNIS})
  message(FATAL_ERROR "Keine Ergebnisdatei ${ERGEBNIS} (Exit-Code ${code})")
endif()
file(READ ${ERGEBNIS} inhalt)
file(READ ${ERGEBNIS} hex HEX)
if(FALL STREQUAL "ok")
  if(NOT code EQUAL 0 OR NOT hex STREQUAL "4f4b0a")
    message(FATAL_ERROR "Selbsttest fehlgeschlagen (Exit-Code ${code}):\n${inhalt}")
  endif()
else()
  string(FIND "${inhalt}" "Export fehlerhaft: 2 Positionen, Dateien []" export)
  string(FIND "${inhalt}" "FEHLER\n\n[Assistent, Import, Export (Win95)] " kopf)
  if(NOT code EQUAL 1 OR NOT kopf EQUAL 0 OR export LESS 0)
    message(FATAL_ERROR "Absichtlicher Fehler nicht gemeldet (Exit-Code ${code}):\n${inhalt}")
  endif()
endif()
