corvid_add_test_rom(ppu_registers ppu/registers.s lorom.cfg)
corvid_add_test_rom(ppu_scene ppu/scene.s lorom.cfg)
