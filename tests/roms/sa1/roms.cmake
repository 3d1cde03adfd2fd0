corvid_add_test_rom(sa1_coprocessor sa1/sa1_coprocessor.s lorom.cfg)
