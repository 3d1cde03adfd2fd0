// Draws the emulated picture through a multi-pass slang preset on the
// Vulkan back-end: one pipeline per pass, the preset's look-up textures, a
// history of the last input pictures, and three frame slots of targets and
// uniforms. The last pass draws into the swapchain image; the canvas
// presents.
#pragma once
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <vulkan/vulkan.h>

#include "slang_pass_pipeline.h"
#include "video/slang/slang_chain_logic.h"
#include "video/slang/slang_preset.h"

class VulkanContext;
class VulkanTexture;

class VulkanShaderChain {
public:
    explicit VulkanShaderChain(VulkanContext &context);
    ~VulkanShaderChain();
    VulkanShaderChain(const VulkanShaderChain &) = delete;
    VulkanShaderChain &operator=(const VulkanShaderChain &) = delete;

    bool load_preset(const std::string &path);
    bool render_frame(const void *pixels, int width, int height, int stride, VkFormat format, int vx, int vy, int vw,
                      int vh);
    bool load_lookup_textures();
    void compute_pass_sizes(int width, int height, int viewport_width, int viewport_height);
    void push_original(VkCommandBuffer cmd, const void *pixels, int width, int height, int stride, VkFormat format);
    void write_pass_uniforms();
    void write_pass_descriptors(VkCommandBuffer cmd, size_t pass, int slot);

    static constexpr int frame_slots = SlangPassPipeline::kFrameSlots;
    std::unique_ptr<SlangPreset> preset;
    std::vector<std::unique_ptr<SlangPassPipeline>> pipelines;
    int32_t history_depth = kMinHistoryDepth;
    uint32_t frame_counter = 0;
    std::array<int32_t, 4> last_sizes{0, 0, 0, 0};
    std::vector<std::unique_ptr<VulkanTexture>> lookup_textures;
    std::deque<std::unique_ptr<VulkanTexture>> history;
    int current_slot = 0;
    int previous_slot = 2;
    // Times the pass sizes were worked out, for the tests.
    int size_computations = 0;

private:
    void ensure_targets(int slot);
    void remake_targets(int slot);
    bool targets_ready(int slot) const;
    void wait_for_slot(int slot);
    void copy_feedback(VkCommandBuffer cmd, int vx, int vy, int vw, int vh);
    void destroy_objects();

    VulkanContext &context;
    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
    VkBuffer vertex_buffer = VK_NULL_HANDLE;
    VmaAllocation vertex_allocation = nullptr;
    SlangFrameState frame_state;
    // The fence of the frame that last recorded each slot, and the
    // swapchain it came from (a rebuild replaces the fences after the
    // device went idle).
    struct SlotUse {
        VkFence fence = VK_NULL_HANDLE;
        int swapchain_generation = -1;
    };
    std::array<SlotUse, frame_slots> slot_uses;
};
