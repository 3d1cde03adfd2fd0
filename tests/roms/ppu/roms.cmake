corvid_add_test_rom(ppu_registers ppu/registers.s lorom.cfg)
