corvid_add_test_rom(controls_joypads controls/joypads.s lorom.cfg)
corvid_add_test_rom(controls_mouse controls/mouse.s lorom.cfg)
corvid_add_test_rom(controls_superscope controls/superscope.s lorom.cfg)
