corvid_add_test_rom(cheat_target cheats/cheat_target.s lorom.cfg)
