# Time limits of the test programs whose tests fly long: whole missions flown and replayed hash by
# hash. Each is about three times the longest run seen on a loaded machine, so a slow machine
# passes and a hung flight still ends the run in minutes. Every other test has
# VESKA_TEST_TIMEOUT.
set(VESKA_TIMEOUT_test_program_strike_flight 900)
set(VESKA_TIMEOUT_test_program_air_combat_flight 900)
set(VESKA_TIMEOUT_test_program_training_routes 900)
set(VESKA_TIMEOUT_test_program_veska_fly 900)
set(VESKA_TIMEOUT_test_program_strike_effects 900)
set(VESKA_TIMEOUT_test_program_hands_off_flight 600)
set(VESKA_TIMEOUT_test_program_veska_shell 600)
set(VESKA_TIMEOUT_test_program_veska_sim 600)
set(VESKA_TIMEOUT_test_program_render_modes 600)
set(VESKA_TIMEOUT_test_program_mission_file_flight 600)
# Whole programs in real windows, and the campaign's missions flown hands off to their ends.
set(VESKA_TIMEOUT_test_program_attract_after_flight 600)
set(VESKA_TIMEOUT_test_program_network_window 600)
set(VESKA_TIMEOUT_test_program_world_views 900)
set(VESKA_TIMEOUT_test_program_hud_window 600)
set(VESKA_TIMEOUT_test_program_ai_pilots_flight 900)
set(VESKA_TIMEOUT_test_program_flight_sound 600)
set(VESKA_TIMEOUT_test_shell_display_size_sequence 600)
set(VESKA_TIMEOUT_test_program_views_in_both_modes 900)
