corvid_add_test_rom(bsx_bios bsx/bsx_bios.s bsx/bsx_bios.cfg)
