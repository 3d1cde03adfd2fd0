corvid_add_test_rom(cx4_window cx4/cx4_window.s lorom.cfg)
