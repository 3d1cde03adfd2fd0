corvid_add_test_rom(cpu_interrupts cpu/interrupts.s lorom.cfg)
