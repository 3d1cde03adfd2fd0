corvid_add_test_rom(mode7_perspective mode7/mode7_perspective.s lorom.cfg)
