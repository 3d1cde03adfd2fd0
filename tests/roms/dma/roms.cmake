corvid_add_test_rom(dma_hdma dma/dma_hdma.s lorom.cfg)
corvid_add_test_rom(dma_hdma_channel dma/dma_hdma_channel.s lorom.cfg)
