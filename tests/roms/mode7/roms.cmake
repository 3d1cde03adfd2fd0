corvid_add_test_rom(mode7_tilted_plane mode7/mode7_tilted_plane.s lorom.cfg)
corvid_add_test_rom(mode7_fade_plane mode7/mode7_fade_plane.s lorom.cfg)
