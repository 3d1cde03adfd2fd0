corvid_add_test_rom(demo demo/demo.s lorom.cfg)
