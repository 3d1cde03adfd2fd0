corvid_add_test_rom(apu_sound apu/sound.s lorom.cfg)
