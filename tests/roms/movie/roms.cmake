corvid_add_test_rom(movie_input_trail movie/input_trail.s lorom.cfg)
