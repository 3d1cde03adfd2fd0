corvid_add_test_rom(superfx_plot superfx/superfx_plot.s lorom.cfg)
corvid_add_test_rom(superfx_frames superfx/superfx_frames.s lorom.cfg)
corvid_add_test_rom(superfx_cache superfx/superfx_cache.s lorom.cfg)
