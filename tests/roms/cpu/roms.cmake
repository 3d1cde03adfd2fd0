corvid_add_test_rom(cpu_interrupts cpu/interrupts.s lorom.cfg)
corvid_add_test_rom(cpu_instructions cpu/instructions.s lorom.cfg)
