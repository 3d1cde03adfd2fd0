corvid_add_test_rom(dsp1_bus dsp/dsp1_bus.s lorom.cfg)
