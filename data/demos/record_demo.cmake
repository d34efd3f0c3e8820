# Records one demonstration replay: veska-fly flies SCRIPT on mission MISSION of type TYPE in the
# game folder GAME (with the player's stores STORES, or "-" for the mission's own) until the flight
# or the script ends it and writes the replay OUT; its output (a state hash a step, the exit, the
# points and the results) goes to LOG. A flight that cannot be flown fails the build.
set(arguments fly --game "${GAME}" --steps 1000000 --script "${SCRIPT}")
if(NOT STORES STREQUAL "-")
  list(APPEND arguments --loadout "${STORES}")
endif()
list(APPEND arguments --out "${OUT}" "${TYPE}" "${MISSION}")
execute_process(COMMAND "${FLY}" ${arguments} OUTPUT_FILE "${LOG}" ERROR_VARIABLE said
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "veska-fly could not record ${OUT} (${status}): ${said}")
endif()
