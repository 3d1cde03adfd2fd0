corvid_add_test_rom(ppu_registers ppu/registers.s lorom.cfg)
corvid_add_test_rom(ppu_scene ppu/scene.s lorom.cfg)
corvid_add_test_rom(ppu_sprite_flags_fade ppu/sprite_flags_fade.s lorom.cfg)
foreach(name mode0 mode1 mode2 mode3 mode4 mode5 mode6 math_add math_sub mosaic interlace
    fade fade_direct fade_mosaic fade_hires)
  corvid_add_test_rom(ppu_compose_${name} ppu/compose_${name}.s lorom.cfg)
endforeach()
