// Draws the emulated picture on the Vulkan back-end when no shader preset
// is in use: one texture per frame slot, one triangle over the viewport,
// inside the swapchain's present render pass. The canvas presents.
#pragma once
#include <memory>
#include <vector>
#include <vulkan/vulkan.h>

#include "vulkan_texture.h"

class VulkanContext;
class VulkanSwapchain;

class VulkanSimpleOutput {
public:
    VulkanSimpleOutput(VulkanContext &context, VkFormat format);
    ~VulkanSimpleOutput();
    VulkanSimpleOutput(const VulkanSimpleOutput &) = delete;
    VulkanSimpleOutput &operator=(const VulkanSimpleOutput &) = delete;

    void set_filter(bool linear) { filter_linear = linear; }
    bool do_frame_without_swap(const void *pixels, int width, int height, int bytes_per_line, int x, int y,
                               int viewport_width, int viewport_height);
    // Inside the render pass of the frame being recorded: draws a texture
    // into a rectangle of the swapchain image (the on-screen display's
    // image), with its own descriptor set.
    void draw_texture(VkCommandBuffer cmd, VkDescriptorSet set, float x, float y, float w, float h);
    // A set of its own for a texture that stays (written once, not while
    // a frame that uses it may be in flight).
    VkDescriptorSet register_texture(VulkanTexture &texture);
    VkDescriptorSet allocate_set();
    void free_set(VkDescriptorSet set);
    bool valid() const { return pipeline != VK_NULL_HANDLE; }

    int slot_count = 3;
    int current_slot = 0;

private:
    bool create_pipeline();
    void create_frame_resources();
    void write_set(VkDescriptorSet set, VkSampler sampler, VkImageView view);
    void add_slot();

    VulkanContext &context;
    VkDevice device;
    VulkanSwapchain &swapchain;
    VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkSampler linear_sampler = VK_NULL_HANDLE;
    VkSampler nearest_sampler = VK_NULL_HANDLE;
    VkFormat format;
    std::vector<std::unique_ptr<VulkanTexture>> textures;
    std::vector<VkDescriptorSet> descriptor_sets;
    bool filter_linear = true;
};
