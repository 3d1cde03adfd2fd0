corvid_add_test_rom(bench_cpu bench/cpu_loop.s lorom.cfg)
corvid_add_test_rom(bench_scene bench/game_scene.s lorom.cfg)
