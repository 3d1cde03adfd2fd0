// A sampled 2D image with its view, sampler and a host-visible staging
// buffer, and the one-barrier layout transition the back-end records.
#pragma once
#include <cstdint>
#include <vulkan/vulkan.h>

class VulkanContext;
struct VmaAllocation_T;
using VmaAllocation = VmaAllocation_T *;
struct VmaAllocator_T;
using VmaAllocator = VmaAllocator_T *;

// floor(log2(max(w, h))), at least 1, for a mipmapped image; 1 without.
uint32_t VulkanMipLevels(uint32_t width, uint32_t height, bool mipmap);
// Pipeline stage and access of a layout, on either side of a barrier.
void VulkanLayoutStage(VkImageLayout layout, VkPipelineStageFlags &stage, VkAccessFlags &access);

void record_layout_transition(const VulkanContext &context, VkCommandBuffer cmd, VkImage image,
                              VkImageLayout old_layout, VkImageLayout new_layout, const VkImageSubresourceRange &range);
void record_layout_transition_base_level(const VulkanContext &context, VkCommandBuffer cmd, VkImage image,
                                         VkImageLayout old_layout, VkImageLayout new_layout);
// The mip levels of an image whose level 0 is in the transfer-source
// layout: each level blitted from the one above; every level ends in the
// shader-read layout.
void record_mip_chain(const VulkanContext &context, VkCommandBuffer cmd, VkImage image, uint32_t width, uint32_t height,
                      uint32_t levels);

class VulkanTexture {
public:
    VulkanTexture() = default;
    ~VulkanTexture() { release(); }
    VulkanTexture(const VulkanTexture &) = delete;
    VulkanTexture &operator=(const VulkanTexture &) = delete;

    void attach(VulkanContext &context);
    void create(uint32_t width, uint32_t height, VkFormat format, VkSamplerAddressMode address_mode, bool linear,
                bool mipmap);
    void record_upload(VkCommandBuffer cmd, const void *pixels, uint32_t width, uint32_t height, uint32_t stride);
    void upload_now(const void *pixels, uint32_t width, uint32_t height, uint32_t stride);
    void drop_staging();
    void release();

    uint32_t level_count() const { return levels; }

    VkSampler sampler = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkSamplerAddressMode address_mode = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    VmaAllocation image_allocation = nullptr;
    uint32_t width = 0, height = 0;
    bool mipmap = false;
    bool linear = false;
    VkBuffer staging_buffer = VK_NULL_HANDLE;
    VmaAllocation staging_allocation = nullptr;
    uint64_t staging_size = 0;

private:
    VulkanContext *context = nullptr;
    uint32_t levels = 1;
};
