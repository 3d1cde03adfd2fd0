// A save-state block that is a chip's RAM as raw bytes.
#pragma once
#include <cstdint>
#include <cstring>

template <uint8_t *(*Base)(), uint32_t Size>
struct CrvRawRAMBlock {
    static uint32_t size(int) { return Size; }
    static void save(uint8_t *data) { std::memcpy(data, Base(), Size); }
    static bool check(const uint8_t *, uint32_t size, int, const char **reason)
    {
        if (size == Size)
            return true;
        *reason = "a chip RAM block has the wrong size";
        return false;
    }
    static void load(const uint8_t *data, uint32_t, int) { std::memcpy(Base(), data, Size); }
};
