corvid_add_test_rom(dma_hdma dma/dma_hdma.s lorom.cfg)
