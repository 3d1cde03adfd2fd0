corvid_add_test_rom(cpu_interrupts cpu/interrupts.s lorom.cfg)
corvid_add_test_rom(cpu_instructions cpu/instructions.s lorom.cfg)
corvid_add_test_rom(cpu_wraps_and_stop cpu/wraps_and_stop.s lorom.cfg)
corvid_add_test_rom(cpu_io_cases cpu/io_cases.s lorom.cfg)
