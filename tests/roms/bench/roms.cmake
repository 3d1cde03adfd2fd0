corvid_add_test_rom(bench_cpu bench/cpu_loop.s lorom.cfg)
corvid_add_test_rom(bench_scene bench/game_scene.s lorom.cfg)
corvid_add_test_rom(bench_hires_interlace bench/hires_interlace.s lorom.cfg)
corvid_add_test_rom(bench_mode7 bench/mode7_scroller.s lorom.cfg)
