// The Vulkan objects that draw one pass of a slang preset: its render pass,
// pipeline and layouts, the sampler through which it reads its input, and
// per frame slot a descriptor set, a uniform buffer and a render target.
// The shader chain fills and records them every frame.
#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

#include "video/slang/slang_chain_logic.h"

class VulkanContext;
struct VmaAllocation_T;
using VmaAllocation = VmaAllocation_T *;

// One render target of a pass: an image the pass draws into (level 0) and
// later passes sample (every level).
class SlangPassTarget {
public:
    SlangPassTarget() = default;
    ~SlangPassTarget() { release(); }
    SlangPassTarget(const SlangPassTarget &) = delete;
    SlangPassTarget &operator=(const SlangPassTarget &) = delete;

    void attach(VulkanContext &context);
    bool create(uint32_t width, uint32_t height, VkFormat format, VkRenderPass render_pass, bool mipmap);
    void clear_to_black(VkCommandBuffer cmd);
    void build_mip_chain(VkCommandBuffer cmd);
    void release();

    uint32_t level_count() const { return levels; }

    VkImageView sampling_view = VK_NULL_HANDLE;
    VkImageView rendering_view = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    // Non-zero once the image holds a picture in the shader-read layout.
    uint32_t written = 0;
    uint32_t width = 0, height = 0;
    bool mipmap = false;

private:
    VulkanContext *context = nullptr;
    uint32_t levels = 1;
};

// Execution and memory dependency from a pass's writes (drawing, copies) to
// the fragment shaders of the passes after it.
void record_pass_barrier(const VulkanContext &context, VkCommandBuffer cmd);

class SlangPassPipeline {
public:
    static constexpr int kFrameSlots = 3;

    SlangPassPipeline() = default;
    ~SlangPassPipeline();
    SlangPassPipeline(const SlangPassPipeline &) = delete;
    SlangPassPipeline &operator=(const SlangPassPipeline &) = delete;

    void attach(VulkanContext &context, const SlangPass &pass);
    // final: the pass draws into the swapchain's present render pass.
    bool build_pipeline(bool final);
    bool build_frame_resources(VkDescriptorPool pool);
    void ensure_target(int slot, bool mipmap);

    struct FrameSlot {
        VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
        SlangPassTarget target;
        // One uniform buffer per slot: a frame still executing keeps the
        // values it was recorded with.
        VkBuffer uniform_buffer = VK_NULL_HANDLE;
        VmaAllocation uniform_allocation = nullptr;
    };

    VulkanContext *context = nullptr;
    VkDevice device = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    const SlangPass *pass = nullptr;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    std::array<FrameSlot, kFrameSlots> frame_slots;
    std::vector<uint8_t> push_constants;
    SlangSize input_size;
    SlangSize output_size;

private:
    bool create_layouts();
    void release_slot(FrameSlot &slot);

    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
};
