corvid_add_test_rom(superfx_plot superfx/superfx_plot.s lorom.cfg)
